// Decoder programs: the real Debian programs decode files made at test time by
// their encoders; small scripts stand in for them to show what a program is
// given and what becomes of what it leaves.

#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/open/open_sound_file.h"

#include "audio/io/reference_tools_helper.h"
#include "child_process_probe.h"
#include "audio/io/wave_test_helper.h"
#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// A stand-in for the Musepack decoder, when set.
std::string gMpcStandIn;

bool TestFinder(LTaskContext*, const char* component, std::string& out)
{
    const std::string name = component;
    std::string path;
    if (name == kComponentMusepackDecoder)
        path = gMpcStandIn.empty() ? "/usr/bin/mpcdec" : gMpcStandIn;
    else if (name == kComponentSpeexDecoder)
        path = "/usr/bin/speexdec";
    if (path.empty())
        return false;
    out = path;
    return true;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

double Rms(const std::vector<float>& v, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < v.size(); i++)
        sum += double(v[i]) * v[i];
    return v.size() > from ? std::sqrt(sum / double(v.size() - from)) : 0.0;
}

class DecoderProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDecoderProgramFinder(TestFinder);
        saved_ = GetOpenStages();
    }
    void TearDown() override
    {
        SetDecoderProgramFinder(nullptr);
        SetOpenStages(saved_);
        gMpcStandIn.clear();
    }
    // Opens reach the decoder programs through the open's third stage.
    static void OpenThroughDecoderPrograms()
    {
        LOpenStages stages = DefaultOpenStages();
        stages.codecProgram = DecodeWithCodecComponent;
        SetOpenStages(stages);
    }
    LOpenStages saved_;
};

// The rows left are the formats neither our readers nor FFmpeg read; what
// FFmpeg reads (Ogg, WMA, AAC, CAF, FLAC) has no program.
TEST(DecoderProgramArguments, EachRowGivesItsProgramTheInputThenTheOutput)
{
    const std::string in = "/m/in", out = "/t/Temp1.wav";
    for (const char* extension : {".spx", ".mpc", ".SD2"})
        EXPECT_EQ(BuildDecoderProgramArguments(extension, "p", in, out),
                  (std::vector<std::string>{"p", in, out}))
            << extension;
    for (const char* extension :
         {".ogg", ".oga", ".wma", ".wmv", ".m4a", ".mp4", ".aac", ".flac", ".caf", ".mp3"})
        EXPECT_TRUE(BuildDecoderProgramArguments(extension, "p", in, out).empty()) << extension;

    // A relative name that starts with '-' is never taken for an option.
    EXPECT_EQ(BuildDecoderProgramArguments(".mpc", "p", "-x.mpc", "-o.wav"),
              (std::vector<std::string>{"p", "./-x.mpc", "./-o.wav"}));
}

TEST_F(DecoderProgramsTest, MusepackNamedWithShellCharactersDecodesThroughItsProgramAlone)
{
    IoTestFolder dir;
    std::string source = dir.File("source.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth",
                                  "1", "sine", "440", "sine", "660", "vol", "0.5"}));
    mkdir(dir.File("media").c_str(), 0755);
    mkdir(dir.File("cwd").c_str(), 0755);
    std::string mpc = dir.File("media/a\"b$(touch x)`touch y`;c.mpc");
    ASSERT_TRUE(RunReferenceTool({"mpcenc", "--silent", source, mpc}));
    std::string output = dir.File("media/Temp1.wav");

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.File("cwd").c_str()), 0);
    RecordingContext ctx;
    int r = DecodeWithCodecComponent(&ctx, mpc.c_str(), output.c_str());
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(r, 0);
    EXPECT_TRUE(ctx.messages.empty());
    // Nothing ran but the decoder: no "x" or "y" anywhere, only the two files.
    EXPECT_TRUE(ListFolder(dir.File("cwd")).empty());
    EXPECT_EQ(ListFolder(dir.File("media")),
              (std::vector<std::string>{"Temp1.wav", "a\"b$(touch x)`touch y`;c.mpc"}));
    // What the program wrote is the second of sound, at the source's level.
    const std::vector<float> ours = DecodeWithSox(output), theirs = DecodeWithSox(source);
    EXPECT_NEAR(double(ours.size()), double(theirs.size()), 2.0 * 1152 * 2);
    EXPECT_NEAR(Rms(ours, 4410), Rms(theirs, 4410), 0.01);
}

TEST_F(DecoderProgramsTest, MusepackAndSpeexOpenThroughTheirPrograms)
{
    IoTestFolder dir;
    struct
    {
        const char* name;
        int rate;
        std::vector<std::string> encoder; // input and output follow
    } cases[] = {
        {"tone.mpc", 44100, {"mpcenc", "--silent", "--overwrite"}},
        {"tone.spx", 16000, {"speexenc", "--quiet"}},
    };
    OpenThroughDecoderPrograms();
    for (const auto& c : cases) {
        std::string source = dir.File(std::string(c.name) + ".wav");
        ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", std::to_string(c.rate), "-c", "1", "-b", "16",
                                      source, "synth", "1", "sine", "440", "vol", "0.5"}));
        std::vector<std::string> argv = c.encoder;
        argv.push_back(source);
        argv.push_back(dir.File(c.name));
        ASSERT_TRUE(RunReferenceTool(argv)) << c.name;

        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        ASSERT_EQ(OpenSoundFile(s, dir.File(c.name).c_str(), &ctx, true, dir.File("hint").c_str()), kOpenDone)
            << c.name;
        EXPECT_EQ(s->GetRate(), c.rate) << c.name;
        EXPECT_EQ(s->GetChannels(), 1) << c.name;
        std::vector<float> decoded = ReadWholeStream(s);
        // One second, give or take the codecs' frames and look-ahead.
        EXPECT_NEAR(double(decoded.size()), double(c.rate), c.rate * 0.1) << c.name;
        // A sine of amplitude 0.5 has an RMS of 0.354; the lossy codecs keep it.
        EXPECT_NEAR(Rms(decoded, size_t(c.rate) / 10), 0.5 / std::sqrt(2.0), 0.04) << c.name;
    }
}

TEST_F(DecoderProgramsTest, MissingProgramsNameThePluginEvenOnQuietOpens)
{
    IoTestFolder dir;
    const std::string noPlugin =
        "could not locate a plugin for the file with extension \"%\". No plugin appears "
        "to be available, therefore this format may be unsupported.";
    const std::string install = "could not locate a plugin for the file with extension \"%\".\r\n\r\nPlease "
                                "download and install";
    struct
    {
        const char* extension;
        const std::string& text;
    } cases[] = {
        {".m4b", noPlugin}, // no row at all
        {".wma", noPlugin},
        {".sd2", install}, // a named program that is not there
    };
    for (const auto& c : cases) {
        std::string path = dir.Write(std::string("in") + c.extension, "data");
        RecordingContext ctx;
        EXPECT_EQ(DecodeWithCodecComponent(&ctx, path.c_str(), dir.File("Temp1.wav").c_str()), 2);
        ASSERT_EQ(ctx.messages.size(), 1u) << c.extension;
        std::string expected = c.text;
        expected.replace(expected.find('%'), 1, c.extension);
        EXPECT_EQ(ctx.messages[0].rfind("Klangor Audio Editor " + expected, 0), 0u) << ctx.messages[0];
        EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    }

    // The open dispatch is quiet, the runner is not.
    OpenThroughDecoderPrograms();
    std::string sd2 = dir.Write("old.sd2", "not a sound");
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, sd2.c_str(), &ctx, true, dir.File("hint").c_str()), kOpenFailed);
    ASSERT_EQ(inner.messages.size(), 1u);
    EXPECT_NE(inner.messages[0].find("extension \".sd2\".\r\n\r\n"), std::string::npos);
}

TEST_F(DecoderProgramsTest, OutputAProgramLeftEmptyOrBrokenFailsTheOpenWithItsMessage)
{
    IoTestFolder dir;
    OpenThroughDecoderPrograms();
    std::string mpc = dir.Write("noise.mpc", std::string(2000, '\x33'));
    struct
    {
        const char* script; // run as: program input output
        bool kept;          // the runner leaves the output for the open to judge
    } cases[] = {
        {": > \"$2\"; exit 0", true},                       // an empty WAV
        {"printf 'RIFF\\377\\377' > \"$2\"; exit 0", true}, // a WAV cut after six bytes
        {"printf 'RIFF' > \"$2\"; exit 1", false},          // a failure that left a file
    };
    int n = 0;
    for (const auto& c : cases) {
        gMpcStandIn = dir.File("standin" + std::to_string(n++) + ".sh");
        std::ofstream(gMpcStandIn) << "#!/bin/sh\n" << c.script << "\n";
        chmod(gMpcStandIn.c_str(), 0755);
        RecordingContext direct;
        // The program ran: 0 whatever its exit status.
        EXPECT_EQ(DecodeWithCodecComponent(&direct, mpc.c_str(), dir.File("direct.wav").c_str()), 0)
            << c.script;
        EXPECT_EQ(access(dir.File("direct.wav").c_str(), F_OK) == 0, c.kept) << c.script;
        unlink(dir.File("direct.wav").c_str());

        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, mpc.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenFailed)
            << c.script;
        ASSERT_EQ(inner.messages.size(), 2u) << c.script;
        EXPECT_EQ(
            inner.messages[0].rfind("The decoder process failed when decompressing the file \"" + mpc, 0), 0u)
            << inner.messages[0];
        EXPECT_EQ(inner.messages[1], "Unable to open file of type '.mpc'.");
    }
}

// A cancelled open ends the decoder it started: nothing goes on writing into
// the caches after the open has let go of its WAV, and the WAV is deleted.
TEST_F(DecoderProgramsTest, CancelledOpenStopsTheDecoderAndDeletesItsPartialOutput)
{
    IoTestFolder dir;
    OpenThroughDecoderPrograms();
    std::string mpc = dir.Write("long.mpc", std::string(2000, '\x33'));
    mkdir(dir.File("caches").c_str(), 0700);
    gMpcStandIn = dir.File("slow.sh");
    // Run as: program input output. Half a header, its pid, then five
    // seconds; the cancel comes 100 ms after the pid is there.
    std::ofstream(gMpcStandIn) << "#!/bin/sh\n"
                               << "printf 'RIFF\\377\\377' > \"$2\"\n"
                               << "echo $$ > '" << dir.File("pid.new") << "'\n"
                               << "mv '" << dir.File("pid.new") << "' '" << dir.File("pid") << "'\n"
                               << "sleep 5\n"
                               << "printf 'WAVEfmt ' >> \"$2\"\n";
    chmod(gMpcStandIn.c_str(), 0755);

    CancelAfterContext inner(100, dir.File("pid"));
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, mpc.c_str(), &ctx, true, dir.File("caches/hint").c_str()), kOpenCancelled);
    const pid_t pid = ReadPidFile(dir.File("pid"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessEndsWithin(pid, 1000));
    EXPECT_EQ(ListFolder(dir.File("caches")), std::vector<std::string>{});
}

} // namespace
