/*
 * Checks the sound source that CreateMetronomeSource builds from the stored settings and a folder
 * of click files. The fixture writes three constant-valued WAVs into a fresh temporary folder, a
 * test stores its settings and then builds the source, and single frames are sampled where beats
 * should fall. Because a click holds one value throughout, a single sample tells accent, beat,
 * custom click and silence apart. Settings outlive the source, so they are written before the
 * build and deleted again in TearDown. One test reads the installed clicks instead.
 */
#include "playback/metronome/metronome_builder.h"

#include "audio/stream/tone_source.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A mono 16-bit PCM WAV holding `value` for `frames` frames.
void WriteClick(const std::string& path, int16_t value, int frames, int rate = 44100)
{
    // Appends the low n bytes of v, lowest byte first, as WAV fields need: 44100 (0xAC44) in four
    // bytes becomes 44 AC 00 00.
    auto put = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    std::string data;
    // The cast to uint16_t keeps the bit pattern of a negative sample: -16384 is written as
    // 0xC000, bytes 00 C0.
    for (int i = 0; i < frames; ++i)
        put(data, uint16_t(value), 2);
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // header, then the samples. 500 frames give 36 + 1000 = 1036.
    put(wav, uint32_t(36 + data.size()), 4);
    wav += "WAVEfmt ";
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 1, 2);
    put(wav, uint32_t(rate), 4);
    // Bytes per second: a mono 16-bit frame takes 2 bytes, so 44100 frames make 88200.
    put(wav, uint32_t(rate * 2), 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    wav += "data";
    put(wav, uint32_t(data.size()), 4);
    wav += data;
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only, not from the calling test, and it needs the
    // helper to return void.
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
}

class MetronomeBuilder : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this is a writable array and not a pointer to a
        // literal.
        char pattern[] = "/tmp/klangor-sounds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The sounds folder lies over 300 bytes deep: it is read whole.
        top_ = pattern;
        // The depth is split over two levels because common Linux file systems limit a single name
        // to 255 bytes.
        const std::string middle = top_ + "/" + std::string(150, 'm');
        folder_ = middle + "/" + std::string(150, 's');
        ASSERT_EQ(mkdir(middle.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        ASSERT_GT(folder_.size(), 300u);
        WriteClick(folder_ + "/beat.wav", 8192, 500);    // 0.25
        WriteClick(folder_ + "/accent.wav", 24576, 500); // 0.75
        WriteClick(folder_ + "/custom.wav", -16384, 300);
    }
    void TearDown() override
    {
        for (const char* key : {kMetronomeTempoKey, kMetronomeBeatsPerBarKey, kMetronomeCustomBeatKey,
                                kMetronomeCustomBeatPathKey})
            DeleteSetting(kMetronomeSection, key);
        // rmdir removes only empty folders, so the files go first and then the folders from the
        // innermost outwards. A file that a test has already removed just makes unlink fail, and
        // the result is ignored.
        for (const char* name : {"/beat.wav", "/accent.wav", "/custom.wav"})
            unlink((folder_ + name).c_str());
        rmdir(folder_.c_str());
        rmdir(GetFolderOfPath(folder_.c_str()).c_str());
        rmdir(top_.c_str());
    }

    // The first sample of each frame listed.
    static std::vector<float> At(LSoundSourceBase& s, const std::vector<LSoundTime>& frames)
    {
        // Seeks before every one-frame read, so the frames can be listed in any order. A frame is
        // one float per channel, which is why the buffer has room for all channels although only
        // the first is kept.
        std::vector<float> out;
        const int ch = s.GetChannels();
        for (LSoundTime f : frames) {
            s.Seek(f);
            std::vector<float> one(static_cast<size_t>(ch));
            s.Read(one.data(), 1);
            out.push_back(one[0]);
        }
        return out;
    }

    std::string top_, folder_;
};

// The WAV reader scales 16-bit samples by 1/32767.
MATCHER_P(SamplesNear, want, "")
{
    // The sizes are compared first so that want[i] stays in range. The tolerance below absorbs the
    // scaling: 8192 / 32767 is 0.2500076, not 0.25.
    if (arg.size() != want.size())
        return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (std::fabs(arg[i] - want[i]) > 1e-4f)
            return false;
    return true;
}

TEST_F(MetronomeBuilder, DefaultsAre120BeatsPerMinuteInFour)
{
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 2, folder_.c_str());
    auto* track = dynamic_cast<LMetronomeSource*>(m.Get());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(m->GetChannels(), 2);
    // 60 s x 44100 / 120 beats = 22050 frames from one beat to the next, so a bar of four lasts
    // 88200.
    EXPECT_EQ(track->Period(), 22050);
    EXPECT_EQ(track->ClickFrames(), 500);
    // Frame 500 is the first one after the 500-frame click and has to be silent; 176400 starts the
    // third bar.
    std::vector<float> got = At(*m, {0, 22050, 44100, 66150, 88200, 500, 176400});
    const float beat = 8192 / 32768.0f, accent = 24576 / 32768.0f;
    EXPECT_THAT(got, SamplesNear(std::vector<float>{accent, beat, beat, beat, accent, 0.0f, accent}));
}

TEST_F(MetronomeBuilder, TempoAndBarComeFromTheSettings)
{
    WriteSettingInt(kMetronomeSection, kMetronomeTempoKey, 60);
    WriteSettingInt(kMetronomeSection, kMetronomeBeatsPerBarKey, 3);
    LSoundSource m;
    CreateMetronomeSource(m, 48000, 1, folder_.c_str());
    auto* track = dynamic_cast<LMetronomeSource*>(m.Get());
    ASSERT_NE(track, nullptr);
    // One beat a second at 48000 Hz. The click files are at 44100 Hz, so they are resampled and
    // the values below are checked as ranges.
    EXPECT_EQ(track->Period(), 48000);
    // Resampled clicks: looked at a little after each onset, past the filter's ramp.
    std::vector<float> got = At(*m, {50, 48050, 96050, 144050});
    EXPECT_GT(got[0], 0.7f); // accent
    EXPECT_LT(got[1], 0.3f);
    EXPECT_GT(got[1], 0.2f);
    EXPECT_LT(got[2], 0.3f);
    EXPECT_GT(got[3], 0.7f); // next bar
}

TEST_F(MetronomeBuilder, CustomClickServesForBothUnlessSwitchedOff)
{
    const std::string custom = folder_ + "/custom.wav";
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey, custom.c_str());
    struct Case
    {
        const char* enabled;
        bool custom;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, c.enabled);
        LSoundSource m;
        CreateMetronomeSource(m, 44100, 1, folder_.c_str());
        std::vector<float> got = At(*m, {0, 22050});
        // The custom file holds -16384, about -0.5, and replaces accent and beat alike; the
        // shipped pair differs between the two onsets.
        const std::vector<float> want =
            c.custom ? std::vector<float>{-0.5f, -0.5f} : std::vector<float>{0.75f, 0.25f};
        EXPECT_THAT(got, SamplesNear(want)) << c.enabled;
    }
    // A custom file that is gone falls back to the shipped clicks.
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, "1");
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey,
                       (folder_ + "/gone.wav").c_str());
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 1, folder_.c_str());
    EXPECT_THAT(At(*m, {0}), SamplesNear(std::vector<float>{0.75f}));
}

// Keeps every message as its own string, so a test can count and compare them after the call has
// returned.
class MessageRecorder : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// A custom click the WAV reader cannot open is reported, and the shipped
// clicks play instead of silence.
TEST_F(MetronomeBuilder, CustomClickThatIsNotAWaveIsReported)
{
    const std::string custom = folder_ + "/custom.mp3";
    FILE* f = std::fopen(custom.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ID3 not a wave file", f);
    std::fclose(f);
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatKey, "1");
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey, custom.c_str());
    MessageRecorder messages;
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 1, folder_.c_str(), &messages);
    // TearDown does not list this file, and its rmdir would fail on a folder that still holds it.
    unlink(custom.c_str());
    EXPECT_THAT(At(*m, {0, 22050}), SamplesNear(std::vector<float>{0.75f, 0.25f}));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "The metronome click \"" + custom +
                                        "\" cannot be played: it is not a WAV file. The standard clicks "
                                        "play instead.");

    // A custom WAV that opens says nothing.
    MessageRecorder quiet;
    WriteSettingString(kSettingsCurrentUser, kMetronomeSection, kMetronomeCustomBeatPathKey,
                       (folder_ + "/custom.wav").c_str());
    // The switch is still "1" from above, so the custom click is really tried here and not
    // skipped.
    CreateMetronomeSource(m, 44100, 1, folder_.c_str(), &quiet);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(MetronomeBuilder, MissingClicksGiveASilentTrack)
{
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 1, (folder_ + "/nowhere").c_str());
    // A missing folder is no error: the source still reports kStreamOk and delivers exact zeros.
    ASSERT_EQ(m->GetStatus(), kStreamOk);
    EXPECT_EQ(At(*m, {0, 22050}), (std::vector<float>{0.0f, 0.0f}));
}

// Works without the fixture, on the installed files and the default tempo and bar: 22050 frames a
// beat, four beats.
TEST(MetronomeShippedSounds, TheInstallCarriesTwoClicks)
{
    const std::string folder = GetMetronomeSoundsFolder();
    ASSERT_FALSE(folder.empty()) << "no resources folder beside the program";
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 1);
    auto* track = dynamic_cast<LMetronomeSource*>(m.Get());
    ASSERT_NE(track, nullptr);
    ASSERT_GT(track->ClickFrames(), 100);
    std::vector<float> bar(88200);
    // Reads one bar in blocks of 8192. The last block is cut to 88200 - 81920 = 6280 frames so
    // that it stays inside the buffer.
    for (LSoundTime done = 0; done < 88200; done += 8192)
        m->Read(bar.data() + done, std::min<LSoundTime>(8192, 88200 - done));
    // Largest absolute sample for from <= i < to.
    auto peak = [&](LSoundTime from, LSoundTime to) {
        float p = 0;
        for (LSoundTime i = from; i < to; ++i)
            p = std::max(p, std::fabs(bar[size_t(i)]));
        return p;
    };
    const LSoundTime n = track->ClickFrames();
    EXPECT_GT(peak(0, n), peak(22050, 22050 + n)); // the accent is the louder click
    EXPECT_GT(peak(22050, 22050 + n), 0.2f);
    // The gap between the end of the first click and the next onset has to be exactly zero, so a
    // click that rings on would show here.
    EXPECT_EQ(peak(n, 22050), 0.0f);
}

} // namespace

TEST_F(MetronomeBuilder, AMissingClickIsSilenceWhileTheOtherSounds)
{
    unlink((folder_ + "/beat.wav").c_str());
    LSoundSource m;
    CreateMetronomeSource(m, 44100, 1, folder_.c_str());
    auto* track = dynamic_cast<LMetronomeSource*>(m.Get());
    ASSERT_NE(track, nullptr);
    // The accent alone still sets the click length; the missing beat does not shorten it to
    // nothing.
    EXPECT_EQ(track->ClickFrames(), 500);
    EXPECT_THAT(At(*m, {0, 22050, 88200}), SamplesNear(std::vector<float>{0.75f, 0.0f, 0.75f}));
}

TEST_F(MetronomeBuilder, ATempoWithoutAWholeFramePerBeatPlaysTheDefault)
{
    struct Case
    {
        int32_t tempo;
        LSoundTime period;
    } cases[] = {{0, 22050}, {-5, 22050}, {44100 * 60 + 1, 22050}, {44100 * 60, 1}, {1, 44100 * 60}};
    for (const Case& c : cases) {
        WriteSettingInt(kMetronomeSection, kMetronomeTempoKey, c.tempo);
        LSoundSource m;
        CreateMetronomeSource(m, 44100, 1, folder_.c_str());
        auto* track = dynamic_cast<LMetronomeSource*>(m.Get());
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->Period(), c.period) << c.tempo;
    }
}
