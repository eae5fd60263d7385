// Automatic gain control: the settings record, the level and table rules,
// the level follower, and whole runs over generated input with their
// temporary files in a caches folder of the test's own.

#include "audio/stream/peak_limiter.h"
#include "audio/stream/test_sources.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "effect_files_helper.h"
#include "effects/processors/auto_gain.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class AutoGain : public EffectFiles
{
protected:
    void SetUp() override
    {
        EffectFiles::SetUp();
        setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
    }

    std::string Caches() const { return Path("xdg") + "/klangor"; }

    // Names in the caches folder that look like the engine's files.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> out;
        if (DIR* d = opendir(Caches().c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.size() == 7 && name[0] == '0')
                    out.push_back(name);
            }
            closedir(d);
        }
        return out;
    }
};

LSoundSource Input(int32_t rate, uint8_t channels, std::vector<float> x)
{
    return LSoundSource(new TestBufferSource(rate, channels, std::move(x), 1.0f));
}

// Settings that let the detector see the signal as it is: with both corners
// at 0 Hz the detector sample is twice the input sample.
AgcSettings Plain(bool drc, bool trim = false)
{
    AgcSettings s;
    s.lowCut = 0;
    s.deEss = 0;
    s.drcEnabled = drc;
    s.trim = trim;
    return s;
}

std::vector<float> ReadResult(LSoundSource& s)
{
    return ReadAll(*s, s->GetLength());
}

TEST_F(AutoGain, SettingsReadAndWrite)
{
    AgcSettings d;
    d.Read("");
    EXPECT_EQ(d.section, "LDPAutoGainSettings");
    EXPECT_FALSE(d.trim);
    EXPECT_TRUE(d.drcEnabled);
    EXPECT_EQ(d.lowCut, 450);
    EXPECT_EQ(d.deEss, 2200);
    EXPECT_EQ(d.agcMax.value, 2);
    EXPECT_EQ(d.agcMin.value, -8);
    EXPECT_EQ(d.drcThreshold.value, -9);
    EXPECT_EQ(d.drcLimit.value, 2);
    EXPECT_EQ(d.drcRatio, 1u);

    struct Flag
    {
        const char* stored;
        bool trim, drc;
    };
    for (Flag f : {Flag{"", false, true}, {"0", false, false}, {"1", true, true}, {"yes", true, true},
                   {"0x", false, false}}) {
        WriteSettingString(kSettingsCurrentUser, "Agc", "bTrim", f.stored);
        WriteSettingString(kSettingsCurrentUser, "Agc", "bDRCEnable", f.stored);
        AgcSettings s;
        s.Read("Agc");
        EXPECT_EQ(s.section, "Agc");
        EXPECT_EQ(s.trim, f.trim) << f.stored;
        EXPECT_EQ(s.drcEnabled, f.drc) << f.stored;
    }
    WriteSettingString(kSettingsCurrentUser, "Agc", "dbAGCMax", "200");
    WriteSettingString(kSettingsCurrentUser, "Agc", "dbAGCMin", "-130");
    WriteSettingString(kSettingsCurrentUser, "Agc", "dbDRCThreshold", "-127");
    AgcSettings c;
    c.Read("Agc");
    EXPECT_EQ(c.agcMax.value, 127);
    EXPECT_EQ(c.agcMin.value, -127);
    EXPECT_EQ(c.drcThreshold.value, -127);

    AgcSettings off;
    off.drcEnabled = false;
    off.trim = true;
    off.Write("Off");
    char key[kSettingKeySize];
    for (const char* name : {"dbDRCThreshold", "dbDRCLimit", "eDRCRatio"}) {
        MakeSettingKey(key, "Off", name);
        EXPECT_FALSE(SettingExists(kSettingsCurrentUser, key)) << name;
    }
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Off", "bTrim", "", text);
    EXPECT_STREQ(text, "1");
    ReadSettingString(kSettingsCurrentUser, "Off", "bDRCEnable", "", text);
    EXPECT_STREQ(text, "0");
    AgcSettings on;
    on.drcRatio = 4;
    on.agcMin = LdB<signed char>(-5);
    on.Write("On");
    AgcSettings back;
    back.Read("On");
    EXPECT_EQ(back.drcRatio, 4u);
    EXPECT_EQ(back.agcMin.value, -5);
    EXPECT_TRUE(back.drcEnabled);

    AgcSettings copy = on;
    EXPECT_EQ(copy.section, "On");
}

TEST(AgcRules, RatioSlopesLevelsAndClamps)
{
    const double slopes[] = {0.0, -0.5, -0.666666, -0.333333, -0.75, -0.8, -1.0, -0.5, -0.5, -0.5};
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(AgcDrcSlope(i), slopes[i]) << i;

    struct Level
    {
        double meanSquare;
        int level;
    };
    // 10 log10(2 m) toward zero; silence for nothing.
    for (Level l : {Level{0.5, 0}, {0.05, -10}, {0.0316, -11}, {0.0, -127}, {1e-30, -127}, {4.0, 9}, {1e30, 127}})
        EXPECT_EQ(AgcBlockLevel(l.meanSquare), l.level) << l.meanSquare;

    EXPECT_EQ(AgcClamp(128), 127);
    EXPECT_EQ(AgcClamp(-127), -127);
    EXPECT_EQ(AgcClamp(-300), -127);
    EXPECT_EQ(AgcClamp(-126), -126);
}

TEST(AgcRules, DrcTable)
{
    signed char t[256];
    AgcBuildDrcTable(-9, 2, -0.5, t);
    struct Entry
    {
        int level, gain;
    };
    for (Entry e : {Entry{-128, 5}, {-40, 5}, {-10, 5}, {-9, 5}, {-8, 4}, {-1, 1}, {0, 0}, {1, -1}, {2, -1},
                    {3, -2}, {10, -9}, {127, -126}})
        EXPECT_EQ(t[e.level + 128], e.gain) << e.level;
    // DRC off: nothing up to 0 dB, then 1 dB down per dB.
    AgcBuildDrcTable(0, 0, 0.0, t);
    for (Entry e : {Entry{-100, 0}, {0, 0}, {1, -1}, {12, -12}, {127, -127}})
        EXPECT_EQ(t[e.level + 128], e.gain) << e.level;
}

TEST(AgcRules, ReferenceLevelIsTheMedianBelowTheLoudEighth)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, uint32_t>> counts;
        int reference;
    };
    std::vector<std::pair<int, uint32_t>> spread;
    for (int level = -20; level <= -1; ++level)
        spread.push_back({level, 5});
    const Case cases[] = {
        {"one level", {{-12, 40}}, -12},
        {"speech over a quiet floor", {{-40, 80}, {-10, 20}}, -10},
        {"an even spread of -20..-1", spread, -10},
        {"silence only", {{-127, 30}}, -127},
        {"a loud burst above a far floor", {{-60, 90}, {-20, 10}}, -60},
    };
    for (const Case& k : cases) {
        uint32_t h[256] = {};
        for (auto [level, count] : k.counts)
            h[level + 128] = count;
        EXPECT_EQ(AgcReferenceLevel(h), k.reference) << k.what;
    }
}

TEST(AgcRules, FollowerRisesAndFallsWithinItsBounds)
{
    // Defaults: rises only while below +8, falls only while above -2.
    AgcLevelFollower f(LdB<signed char>(2), LdB<signed char>(-8));
    EXPECT_EQ(f.Output(), 0);
    EXPECT_EQ(f.Pivot(), 0);
    std::vector<int> outputs;
    for (int i = 0; i < 60; ++i) {
        f.Push(20);
        outputs.push_back(f.Output());
    }
    EXPECT_EQ(f.Pivot(), 20);
    // A = -2 then A += (20 - A) / 12 from the push that meets the first 20
    // again (the 50th): -0.17, 1.51, 3.05, 4.47, 5.76, 6.95, 8.04.
    const std::vector<int> rise = {0, 1, 3, 4, 5, 6, 8, 8, 8, 8, 8};
    EXPECT_EQ(std::vector<int>(outputs.begin() + 49, outputs.end()), rise);
    for (int i = 0; i < 100; ++i)
        f.Push(20);
    EXPECT_EQ(f.Output(), 8);
    for (int i = 0; i < 400; ++i)
        f.Push(-30);
    EXPECT_EQ(f.Pivot(), -30);
    EXPECT_EQ(f.Output(), -2);
    // Advancing moves through the ring without changing the pivot.
    for (int i = 0; i < 50; ++i)
        f.Advance();
    EXPECT_EQ(f.Pivot(), -30);
    EXPECT_EQ(f.Current(), -30);
}

TEST_F(AutoGain, BlockLengthFollowsTheRate)
{
    struct Case
    {
        int32_t rate;
        size_t frames;
        int32_t block;
    };
    for (Case k : {Case{44100, 44100, 882}, {8000, 8000, 160}, {500, 500, 20}, {1000000, 20000, 8192},
                   {44100, 100, 100}, {44100, 10, 20}}) {
        AgcEngine e(Input(k.rate, 1, std::vector<float>(k.frames, 0.1f)), AgcSettings());
        EXPECT_EQ(e.State(), 1);
        EXPECT_EQ(e.BlockFrames(), k.block) << k.rate << " " << k.frames;
    }
}

TEST_F(AutoGain, TemporaryFilesArePrivateLockedAndGoAway)
{
    {
        AgcEngine e(Input(8000, 1, std::vector<float>(8000, 0.25f)), Plain(false));
        const std::vector<std::string> files = TempFiles();
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& name : files) {
            const std::string path = Caches() + "/" + name;
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_NE(flock(fd, LOCK_SH | LOCK_NB), 0) << "held exclusively by the engine";
            close(fd);
        }
        // The engine's own descriptors do not pass to child programs.
        for (int fd = 3; fd < 1024; ++fd) {
            char link[64], target[512];
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t n = readlink(link, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            if (std::string(target).rfind(Caches() + "/0", 0) == 0) {
                EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
            }
        }
    }
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AutoGain, FinishedRunLevelsADcStepAndFadesOut)
{
    // 5 s at 8000 Hz (B = 160). The detector sees 2 x 0.25: level -3 dB,
    // stored as 9; the reference is -3, the correction +3.
    const float x = 0.25f;
    struct Case
    {
        bool drc;
        int gainDb; // steady gain: see below
    };
    // Every block pushes 9 + 3 = 12 into the follower, whose output O
    // settles at +8. Gain = 3 - O + DRC[12 - O]: DRC off -x gives -9; the
    // default curve gives 1 - x at 4, so -8.
    for (Case k : {Case{false, -9}, Case{true, -8}}) {
        LSoundSource result;
        {
            AgcEngine e(Input(8000, 1, std::vector<float>(40000, x)), Plain(k.drc));
            TestCancelContext task;
            result = e.Run(task);
            EXPECT_EQ(e.Correction(0), 3);
            EXPECT_EQ(task.status0, "Performing Automatic Gain Control");
            EXPECT_EQ(task.status1, "Please wait...");
            ASSERT_FALSE(task.progress.empty());
            EXPECT_NEAR(task.progress.back(), 1.0, 0.01);
            EXPECT_EQ(TempFiles().size(), 3u);
        }
        ASSERT_EQ(result->GetStatus(), kStreamOk);
        ASSERT_EQ(result->GetLength(), 40000);
        ASSERT_NE(dynamic_cast<LPeakLimiterSource*>(result.Get()), nullptr);
        const std::vector<float> y = ReadResult(result);
        const float steady = x * static_cast<float>(std::pow(10.0, k.gainDb / 20.0));
        EXPECT_NEAR(y[20000], steady, 1e-4) << k.drc;
        // The last block ramps from the steady gain to silence.
        EXPECT_NEAR(y[40000 - 160], steady, 1e-3);
        EXPECT_NEAR(y[40000 - 80], steady / 2, 1e-3);
        EXPECT_LT(std::fabs(y[39999]), steady / 100);
        // Past the end: silence.
        std::vector<float> past(100, 1.0f);
        result->Read(past.data(), 100);
        EXPECT_EQ(past, std::vector<float>(100, 0.0f));
        result.Release();
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(AutoGain, TrimKeepsOneQuietBlockEachSide)
{
    // 8000 Hz, B = 160: 1 s silence, 1 s DC, 1 s silence = 150 blocks. The
    // DC blocks are 50..99; block 49 and block 100 stay: 52 blocks.
    std::vector<float> x(24000, 0.0f);
    std::fill(x.begin() + 8000, x.begin() + 16000, 0.25f);
    LSoundSource result;
    {
        AgcEngine e(Input(8000, 1, x), Plain(false, true));
        TestCancelContext task;
        result = e.Run(task);
    }
    ASSERT_EQ(result->GetLength(), 52 * 160);
    const std::vector<float> y = ReadResult(result);
    EXPECT_EQ(y[159], 0.0f);     // the quiet block before
    EXPECT_GT(y[160], 0.0f);     // the DC, fading in from silence
    EXPECT_LT(y[160], y[320]);
    EXPECT_EQ(y[52 * 160 - 1], 0.0f); // the quiet block after

    // All silence trims to nothing.
    AgcEngine silent(Input(8000, 2, std::vector<float>(48000, 0.0f)), Plain(false, true));
    TestCancelContext task;
    LSoundSource none = silent.Run(task);
    EXPECT_EQ(none->GetStatus(), kStreamOk);
    EXPECT_EQ(none->GetLength(), 0);
}

TEST_F(AutoGain, StereoChannelsGetTheirOwnCorrection)
{
    std::vector<float> x;
    for (int i = 0; i < 16000; ++i) {
        x.push_back(0.25f);  // -3 dB in the detector
        x.push_back(0.025f); // -23 dB
    }
    AgcEngine e(Input(8000, 2, x), Plain(false));
    TestCancelContext task;
    LSoundSource result = e.Run(task);
    EXPECT_EQ(e.Correction(0), 3);
    EXPECT_EQ(e.Correction(1), 23);
    const std::vector<float> y = ReadResult(result);
    // Both come out at the same level.
    EXPECT_NEAR(y[2 * 8000], y[2 * 8000 + 1], 1e-4);
}

TEST_F(AutoGain, SuddenLoudBlockIsHeldBelowFullScale)
{
    // A quiet DC (detector -50 dB, corrected by +50) with one loud block:
    // the gain ramps down from about +38 dB over a block and a half, so the
    // loud block would leave full scale far behind without the limiter.
    std::vector<float> x(40000, 0.001f);
    std::fill(x.begin() + 20000, x.begin() + 20160, 0.5f);
    LSoundSource result;
    {
        AgcEngine e(Input(8000, 1, x), Plain(false));
        TestCancelContext task;
        result = e.Run(task);
        EXPECT_EQ(e.Correction(0), 50);
    }
    const std::vector<float> y = ReadResult(result);
    float peak = 0.0f;
    for (float v : y)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 32767.0f / 32768.0f);
    EXPECT_GT(peak, 0.9f);
    // Far from the burst the quiet DC comes out at 50 - 8 - 4 = +38 dB.
    EXPECT_NEAR(y[5000], 0.001 * std::pow(10.0, 38 / 20.0), 1e-4);
}

TEST_F(AutoGain, CancelledAndAbandonedRunsLeaveNoFiles)
{
    LSoundSource input = Input(8000, 1, std::vector<float>(40000, 0.25f));
    {
        AgcEngine e(input, Plain(true));
        TestCancelContext task(10);
        LSoundSource out = e.Run(task);
        EXPECT_EQ(out.Get(), input.Get()); // still analysing: the input comes back
    }
    EXPECT_TRUE(TempFiles().empty());
    {
        // Destroyed in the middle of rendering, before the result exists.
        AgcEngine e(input, Plain(true));
        while (e.State() == 1)
            ASSERT_TRUE(e.Step());
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(e.Step());
        EXPECT_EQ(TempFiles().size(), 3u);
    }
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AutoGain, InputThatCannotBeUsedGivesTheNullStream)
{
    LSoundSource error;
    error = LSoundSource(new TestBufferSource(8000, 1, {}, 1.0f)); // no frames
    AgcEngine e(error, AgcSettings());
    TestCancelContext task;
    LSoundSource out = e.Run(task);
    EXPECT_EQ(e.State(), 0);
    EXPECT_EQ(out.Get(), GetNullSoundSource());
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AutoGain, FullDiskEndsWithAFailedStream)
{
    // 2 s of stereo at 44100 Hz: 705600 bytes of samples, more than the
    // limit lets any one file grow to.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    LSoundSource input = Input(44100, 2, std::vector<float>(176400, 0.1f));
    AgcEngine e(input, AgcSettings());
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TestCancelContext task;
    LSoundSource out = e.Run(task);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(out->GetStatus(), 2);
    EXPECT_NE(out.Get(), input.Get());
    EXPECT_NE(out.Get(), GetNullSoundSource());
}

TEST_F(AutoGain, TemporaryFileThatCannotBeMadeEndsWithAFailedStream)
{
    // No descriptor left to open: the lowest free one becomes the limit.
    LSoundSource input = Input(8000, 1, std::vector<float>(8000, 0.1f));
    std::string folder;
    ASSERT_TRUE(GetCachesFolder(folder)); // made before the limit
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    AgcEngine e(input, AgcSettings());
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(e.State(), 0);
    TestCancelContext task;
    LSoundSource out = e.Run(task);
    EXPECT_EQ(out->GetStatus(), 2);
    EXPECT_NE(out.Get(), GetNullSoundSource());
    EXPECT_TRUE(TempFiles().empty());
}

} // namespace
