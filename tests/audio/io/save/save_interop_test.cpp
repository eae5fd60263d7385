// Files written here are read back by sox and ffprobe: other programs, not
// our own reader, decide whether the headers and samples are right.
#include "audio/io/save/save_registry.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/io/wave_test_helper.h"
#include "core/files/app_folders.h"
#include "core/files/process.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs argv and returns its standard output; status receives the exit code.
std::string RunTool(std::vector<std::string> args, int* status)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int pid = -1;
    int readEnd = -1;
    int writeEnd = 0; // keep ours
    *status = -1;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, argv.data()))
        return std::string();
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = read(readEnd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(readEnd);
    int raw = 0;
    waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

struct InteropCase
{
    const char* name;
    const char* file;
    const char* soxEncoding; // what soxi -e says
    const char* ffCodec;     // what ffprobe calls the codec
    bool companded;
};

class SaveInterop : public testing::TestWithParam<InteropCase>
{
protected:
    void SetUp() override
    {
        for (const char* s : {"WavSettings", "AuEncoder", "AIFFEncode"})
            DeleteSettingsSection(kSettingsCurrentUser, s);
        std::string folder;
        GetAppSupportFolder(folder);
        wff_ = std::string(folder) + "/WavCodec.wff";
        unlink(wff_.c_str());
        for (const char* tool : {"sox", "soxi", "ffprobe"}) {
            std::string path;
            ASSERT_TRUE(FindProgramOnPath(tool, &path)) << tool << " is missing (scripts/install-deps.sh)";
        }
    }
    void TearDown() override
    {
        unlink(wff_.c_str());
        for (const char* s : {"WavSettings", "AuEncoder", "AIFFEncode"})
            DeleteSettingsSection(kSettingsCurrentUser, s);
    }

    std::string wff_;
    IoTestFolder dir_;
};

TEST_P(SaveInterop, SoxAndFfprobeReadBackTheSamples)
{
    const InteropCase& c = GetParam();
    const int64_t frames = 20000;
    const int32_t rate = 44100;
    std::string name = c.file;
    if (name == "alaw.wav" || name == "ulaw.wav") {
        WaveSaveFormat format;
        format.formatTag = name == "alaw.wav" ? 6 : 7;
        ASSERT_TRUE(WriteWaveSaveFormat(format, wff_.c_str()));
        WriteSettingString(kSettingsCurrentUser, "WavSettings", "ChansAuto", "1");
        WriteSettingString(kSettingsCurrentUser, "WavSettings", "SampleRateAuto", "1");
    }
    if (name == "sowt.aifc")
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Format", "1");
    std::string path = dir_.File(c.file);
    std::vector<float> signal = TestSignal(frames, 2, rate, 0.6f);
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), rate, 2);
        ASSERT_FALSE(sink->HasFailed());
        ASSERT_EQ(sink->GetRate(), rate);
        ASSERT_EQ(sink->GetChannels(), 2);
        WriteFramesInBlocks(sink, signal, 1000);
        ASSERT_FALSE(sink->HasFailed());
    }

    int status;
    EXPECT_EQ(RunTool({"soxi", "-s", path}, &status), std::to_string(frames) + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunTool({"soxi", "-r", path}, &status), "44100\n");
    EXPECT_EQ(RunTool({"soxi", "-c", path}, &status), "2\n");
    EXPECT_EQ(RunTool({"soxi", "-e", path}, &status), std::string(c.soxEncoding) + "\n");

    std::string probe = RunTool({"ffprobe", "-v", "error", "-show_entries",
                                 "stream=codec_name,sample_rate,channels", "-of", "default=nw=1", path},
                                &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(probe, "codec_name=" + std::string(c.ffCodec) + "\nsample_rate=44100\nchannels=2\n");

    // sox decodes to 16-bit little-endian raw on its standard output.
    std::string raw =
        RunTool({"sox", "-V1", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(raw.size(), size_t(frames * 2 * 2));
    for (size_t i = 0; i < size_t(frames * 2); ++i) {
        int got = int16_t(LoadLE16At(raw, 2 * i));
        double want = signal[i] * 32767.0;
        // 16-bit within the shaped dither; G.711 within its quantisation step.
        double tolerance = c.companded ? std::fabs(want) / 16 + 64 : 3;
        ASSERT_LE(std::fabs(got - want), tolerance) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveInterop,
    testing::Values(InteropCase{"wav", "a.wav", "Signed Integer PCM", "pcm_s16le", false},
                    InteropCase{"aiff", "a.aiff", "Signed Integer PCM", "pcm_s16be", false},
                    InteropCase{"aifc", "a.aifc", "Signed Integer PCM", "pcm_s16be", false},
                    InteropCase{"sowt", "sowt.aifc", "Signed Integer PCM", "pcm_s16le", false},
                    InteropCase{"au", "a.au", "Signed Integer PCM", "pcm_s16be", false},
                    InteropCase{"alaw", "alaw.wav", "A-law", "pcm_alaw", true},
                    InteropCase{"ulaw", "ulaw.wav", "u-law", "pcm_mulaw", true}),
    [](const testing::TestParamInfo<InteropCase>& info) { return info.param.name; });

} // namespace
