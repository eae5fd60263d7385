// The real program under X, started as a new user would start it:
// `klangor in.wav -saveas out.EXT -exit` with settings, data and caches in a
// new folder; then a second sound saved the same way in that folder. ffprobe
// reads what was written; the expected formats are those of the save table.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/startup/save_format_table_helper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class SaveAsFromTheCommandLineGui : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        for (const savetable::Source& s : savetable::Sources())
            ASSERT_TRUE(savetable::MakeSource(s, sources_.File(s.name))) << s.name;
    }

    MediaTestFolder sources_, rows_, out_;
};

} // namespace

TEST_F(SaveAsFromTheCommandLineGui, EachSaveKeepsItsOwnSoundsFormat)
{
    struct Row
    {
        const char* first;
        const char* second;
        const char* extension;
    } rows[] = {
        {"stereo48x24.wav", "mono22.wav", ".wav"},
        {"three48.wav", "stereo96x24.wav", ".wav"},
        {"stereo96x24.wav", "three48.wav", ".au"},
        {"mono22.wav", "float32.wav", ".aiff"},
        {"float32.wav", "stereo48x24.wav", ".mp3"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second + " as " + row.extension);
        // One new user's folder for both saves.
        const std::string root = rows_.File("user" + std::to_string(n++));
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        for (const char* name : {row.first, row.second}) {
            const savetable::Source* source = savetable::FindSource(name);
            ASSERT_NE(source, nullptr);
            const std::string target = out_.File(std::to_string(n) + "-" + name + row.extension);
            EXPECT_EQ(savetable::RunProgramIn(root, {sources_.File(name), "-saveas", target, "-exit"}), 0) << name;
            EXPECT_EQ(ProbeAudioStream(target),
                      savetable::ExpectedSave(row.extension, *source).probe)
                << name;
        }
    }
}

namespace {

// The file's samples as ffmpeg decodes them, each widened to 32 bits.
std::string RawSamples(const std::string& path)
{
    std::string raw;
    if (!RunMediaTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s32le", "-"}, &raw))
        return {};
    return raw;
}

} // namespace

// Opening an integer file and saving it in its own format changes no sample:
// loud noise reaches codes above half scale, where a floored 24-bit shift or a
// truncated 8-bit step would land one code low. A square wave on the most
// negative code must not wake the limiter. (An 8-bit -128 lies beyond full
// scale once read, so the 8-bit noise stays below it.)
TEST_F(SaveAsFromTheCommandLineGui, AnUneditedSoundSavedInItsOwnFormatKeepsEverySample)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> sox; // output options, the file as sox writes it
        bool viaFlacTool;             // encoded by `flac` from sox's WAV
        bool fullScale = false;       // a square wave on the top and bottom codes
    } rows[] = {
        {"n24.wav", {"-b", "24"}, false},
        {"n24.aiff", {"-b", "24"}, false},
        {"n24.au", {"-b", "24"}, false},
        {"n24.flac", {"-b", "24"}, true},
        {"n16.flac", {"-b", "16"}, true},
        {"n8.aiff", {"-b", "8", "-e", "signed-integer"}, false},
        {"n8.au", {"-b", "8", "-e", "signed-integer"}, false},
        {"full16.wav", {"-b", "16"}, false, true},
        {"full16.flac", {"-b", "16"}, true, true},
        {"full24.wav", {"-b", "24"}, false, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        const std::string source = sources_.File(name);
        const std::string made = row.viaFlacTool ? sources_.File(name + ".wav") : source;
        std::vector<std::string> sox = {"sox", "-n", "-r", "48000", "-c", "2"};
        sox.insert(sox.end(), row.sox.begin(), row.sox.end());
        if (row.fullScale)
            sox.insert(sox.end(), {made, "synth", "0.5", "square", "441", "vol", "1"});
        else
            sox.insert(sox.end(), {made, "synth", "0.5", "whitenoise", "vol", "0.9"});
        ASSERT_TRUE(RunMediaTool(sox));
        if (row.viaFlacTool)
            ASSERT_TRUE(RunMediaTool({"flac", "-s", "-f", "-o", source, made}));
        const std::string root = rows_.File("same" + std::to_string(n++));
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        const std::string target = out_.File("same-" + name);
        ASSERT_EQ(savetable::RunProgramIn(root, {source, "-saveas", target, "-exit"}), 0);
        EXPECT_EQ(ProbeAudioStream(target, "bits_per_raw_sample,bits_per_sample"),
                  ProbeAudioStream(source, "bits_per_raw_sample,bits_per_sample"));
        const std::string want = RawSamples(source), got = RawSamples(target);
        ASSERT_EQ(want.size(), 24000u * 2 * 4); // 0.5 s of stereo at 48 kHz
        ASSERT_EQ(got.size(), want.size());
        size_t differing = 0, first = want.size();
        for (size_t i = 0; i + 4 <= want.size(); i += 4)
            if (want.compare(i, 4, got, i, 4) != 0) {
                first = std::min(first, i / 4);
                ++differing;
            }
        EXPECT_EQ(differing, 0u) << "first at sample " << first;
    }
}
