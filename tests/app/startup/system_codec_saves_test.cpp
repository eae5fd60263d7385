// Saving through the installed writers of the system's codecs: a sox-made
// sound saved as Opus, AAC, Apple Lossless, IMA 4:1 and movie files, checked
// with ffprobe, opusinfo and ffmpeg; refusals and a full disk keep the old file.

#include "app/startup/save_writers.h"

#include "app/media_tools_helper.h"
#include "audio/io/save/save_to_file.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::string& folder)
{
    // A folder that cannot be opened gives an empty list. The names are sorted below because
    // readdir promises no order and the tests compare whole lists.
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

struct Setting
{
    const char* section;
    const char* name;
    const char* value;
};

// Installs the writers for the length of one test and puts the former ones back. Settings go
// through Set, which notes them in set_, so TearDown deletes them even when a failed ASSERT leaves
// the test early.
class SystemCodecSaves : public testing::Test
{
protected:
    void SetUp() override
    {
        // Read before installing, or TearDown would restore the installed writers instead of the
        // former ones.
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        source_ = dir_.File("source.wav");
        // Two seconds of 44100 Hz stereo, a different tone per channel.
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source_, "synth", "2",
                                  "sine", "440", "sine", "660", "gain", "-6"}));
        original_ = DecodeToFloats(source_);
        ASSERT_EQ(original_.size(), 2u * 88200);
    }
    void TearDown() override
    {
        for (const Setting& s : set_)
            DeleteSetting(s.section, s.name);
        SetSaveWriterFactories(saved_);
        SetWaveGsmSinkFactory(nullptr);
    }
    void Set(std::vector<Setting> settings)
    {
        for (const Setting& s : settings) {
            WriteSettingString(kSettingsCurrentUser, s.section, s.name, s.value);
            set_.push_back(s);
        }
    }
    LSaveResult Save(const std::string& path)
    {
        LSoundSource source;
        OpenWaveFile(source, source_.c_str());
        // EXPECT, since a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(source->GetStatus(), 0);
        LNullTaskContext task;
        return SaveSourceToFile(&task, source.Get(), path.c_str());
    }
    // The old file a failed save must leave alone.
    std::string Original(const std::string& name)
    {
        const std::string path = dir_.File(name);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the caller reads or overwrites it.
        std::ofstream(path, std::ios::binary) << "the old file, which must survive\n";
        return path;
    }

    MediaTestFolder dir_;
    std::string source_;
    std::vector<float> original_;
    std::vector<Setting> set_;
    LSaveWriterFactories saved_;
};

// Energy of the difference over energy of the original, taken over samples 17640 to 158759 of
// 176400. Samples are compared index by index, so a decoder delay counts as error. The decoded
// sound must cover that range, which the caller makes sure of first, and a silent original would
// divide by zero.
double ErrorRatio(const std::vector<float>& decoded, const std::vector<float>& original)
{
    // Over the middle, away from the codecs' edges.
    double error = 0;
    double power = 0;
    for (size_t i = original.size() / 10; i < original.size() * 9 / 10; i++) {
        error += (double(decoded[i]) - original[i]) * (double(decoded[i]) - original[i]);
        power += double(original[i]) * original[i];
    }
    return error / power;
}

TEST_F(SystemCodecSaves, EachRowWritesItsCodecAndDecodesBack)
{
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        const char* probed;
        // The sign picks the check. Above zero, the lengths must match and no sample may differ by
        // more than the value, here just over one 16-bit step; below zero, the error energy must
        // stay under 1 percent; zero checks only the length, within 2048 frames either way.
        double tolerance;       // largest sample difference, or (< 0) the error energy ratio allowed
        size_t extraFrames = 0; // what the decoder may give beyond the sound (AAC's last frame)
    } cases[] = {
        {"t.opus", {}, "opus,48000,2", -0.01},
        {"t.m4a", {}, "aac,44100,2", -0.01, 1024},
        {"t.caf", {}, "alac,44100,2", 1.01 / 32768},
        {"t.mov",
         {{"MovEncoder", "CodecType", "0"},
          {"MovEncoder", "SampleSize", "16"},
          {"MovEncoder", "MatchSourceChannels", "1"},
          {"MovEncoder", "MatchSourceSampleRate", "1"}},
         "pcm_s16le,44100,2",
         1.01 / 32768},
        {"t.m4b",
         {{"M4AEncoder", "CodecType", "1"},
          {"M4AEncoder", "MatchSourceSampleRate", "1"},
          {"M4AEncoder", "MatchSourceChannels", "1"}},
         "alac,44100,2",
         1.01 / 32768},
        {"t.aac", {}, "aac,44100,2", 0},
        {"t.aifc", {{"AIFFEncode", "Format", "6"}}, "adpcm_ima_qt,44100,2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.settings);
        const std::string path = Original(c.name);
        ASSERT_EQ(Save(path), kSaveDone);
        EXPECT_EQ(ProbeAudioStream(path), c.probed);
        // Decoding at 44100 brings Opus, which is probed at 48000, back to the source's rate, so
        // counts and samples line up.
        const std::vector<float> decoded = DecodeToFloats(path, 44100);
        if (c.tolerance > 0) {
            ASSERT_EQ(decoded.size(), original_.size());
            double worst = 0;
            for (size_t i = 0; i < decoded.size(); i++)
                worst = std::max(worst, std::fabs(double(decoded[i]) - original_[i]));
            EXPECT_LE(worst, c.tolerance);
        } else if (c.tolerance < 0) {
            ASSERT_GE(decoded.size(), original_.size());
            // extraFrames counts frames but the vectors count samples: 1024 frames of stereo AAC
            // allow 2048 floats more.
            ASSERT_LE(decoded.size(), original_.size() + 2 * c.extraFrames);
            EXPECT_LT(ErrorRatio(decoded, original_), -c.tolerance);
        } else {
            // Raw AAC and IMA 4:1 keep the encoder's start or pad their last block.
            EXPECT_NEAR(double(decoded.size()), double(original_.size()), 2 * 2048.0);
        }
        // Deleted here as well as in TearDown, so the next row runs without this row's settings.
        for (const Setting& s : c.settings)
            DeleteSetting(s.section, s.name);
    }
    EXPECT_TRUE(RunMediaTool({"opusinfo", dir_.File("t.opus")}));
}

TEST_F(SystemCodecSaves, HeAacRequestFailsAndKeepsTheOldFile)
{
    for (const char* profile : {"1", "2"}) {
        SCOPED_TRACE(profile);
        Set({{"AACEncoder", "Profile", profile}});
        const std::string path = Original("he.m4a");
        const std::string before = ReadBytes(path);
        EXPECT_EQ(Save(path), kSaveCannotCreate);
        EXPECT_EQ(ReadBytes(path), before);
    }
    // The listing shows that the refused saves left no partial file beside the old one.
    EXPECT_EQ(Entries(dir_.File("")), (std::vector<std::string>{"he.m4a", "source.wav"}));
}

TEST_F(SystemCodecSaves, FileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    Set({{"MovEncoder", "CodecType", "0"},
         {"MovEncoder", "MatchSourceChannels", "1"},
         {"MovEncoder", "MatchSourceSampleRate", "1"}});
    for (const char* name : {"full.opus", "full.m4a", "full.caf", "full.mov"}) {
        SCOPED_TRACE(name);
        const std::string path = Original(name);
        const std::string before = ReadBytes(path);
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with it
        // ignored, the write fails with an error the saver can report.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit drops, so it can be raised again without privilege. Two seconds of
        // 16-bit stereo are 352800 bytes, far beyond 8192.
        small.rlim_cur = 8 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so the result is kept and judged only after the
        // limit is lifted.
        const LSaveResult result = Save(path);
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(result, kSaveWriteFailed);
        EXPECT_EQ(ReadBytes(path), before);
        // With the old file removed, the last listing can show only what a failed save left
        // behind.
        unlink(path.c_str());
    }
    EXPECT_EQ(Entries(dir_.File("")), std::vector<std::string>{"source.wav"});
}

} // namespace
