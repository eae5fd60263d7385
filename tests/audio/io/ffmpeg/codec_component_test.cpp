// Compressed files made by ffmpeg at test time open through OpenSoundFile's
// codec-component stage and read as ffmpeg itself decodes them.

#include "audio/io/ffmpeg/codec_component_stage.h"
#include "audio/io/open/open_sound_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    bool IsCancelled() override { return cancelAfter >= 0 && checks++ >= cancelAfter; }
    std::vector<std::string> messages;
    int cancelAfter = -1;
    int checks = 0;
};

// Two channels that differ: a tone on the left, a quieter tone on the right,
// with headroom so lossy codecs never overshoot the 16-bit range.
std::string MakeSourceWave(const IoTestFolder& dir, int rate = 44100)
{
    std::string path = dir.File("source.wav");
    RunReferenceTool({"sox",   "-V1",   "-n",   "-r",    std::to_string(rate),
                      "-c",    "2",     "-b",   "16",    path,
                      "synth", "0.6",   "sine", "440",   "sine",
                      "1250",  "remix", "1",    "2v0.5", "vol",
                      "0.6"});
    return path;
}

std::string Encode(const IoTestFolder& dir, const std::string& source, const std::string& name,
                   const std::vector<std::string>& codec)
{
    std::string path = dir.File(name);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path);
    return RunReferenceTool(argv) ? path : std::string();
}

// Our output passed through a 16-bit WAV, so a sample may differ by a little
// over one 16-bit step.
void ExpectCloseTo(const std::vector<float>& ours, const std::vector<float>& reference, size_t skip = 0)
{
    ASSERT_GT(reference.size(), skip);
    ASSERT_EQ(ours.size(), reference.size() - skip);
    size_t bad = 0;
    for (size_t i = 0; i < ours.size(); i++)
        if (std::fabs(ours[i] - reference[i + skip]) > 1e-4f && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << ours[i] << " vs " << reference[i + skip];
    EXPECT_EQ(bad, 0u);
}

struct CodecCase
{
    const char* name;
    const char* file;
    std::vector<std::string> codec;
};

const CodecCase kCodecCases[] = {
    {"mp3", "song.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
    {"flac", "song.flac", {"-c:a", "flac"}},
    {"ogg_vorbis", "song.ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    {"aac", "song.m4a", {"-c:a", "aac", "-b:a", "160k"}},
    {"wma", "song.wma", {"-c:a", "wmav2", "-b:a", "128k"}},
    {"aiff", "song.aiff", {"-c:a", "pcm_s16be"}},
    {"ima_adpcm_wav", "song.wav", {"-c:a", "adpcm_ima_wav"}},
};

class CodecComponentOpen : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(CodecComponentOpen, DecodesAsFfmpegDoes)
{
    const CodecCase& c = GetParam();
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), c.file, c.codec);
    ASSERT_FALSE(encoded.empty());
    std::vector<float> reference = DecodeWithFfmpeg(encoded);
    ASSERT_FALSE(reference.empty());

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    std::string hint = dir.File("hint");
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, hint.c_str()), kOpenDone);
    EXPECT_TRUE(inner.messages.empty());
    EXPECT_EQ(s->GetRate(), 44100);
    EXPECT_EQ(s->GetChannels(), 2);
    if (std::string(c.name) == "wma") {
        // FFmpeg keeps WMA's priming; the fixed trim drops it.
        ExpectCloseTo(ReadWholeStream(s), reference, size_t(kWmaV2StartTrimSamples));
    } else {
        ExpectCloseTo(ReadWholeStream(s), reference);
    }

    // The decoded WAV lives exactly as long as the stream; the lock is gone already.
    EXPECT_EQ(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0);
    s.Reset();
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecComponentOpen, ::testing::ValuesIn(kCodecCases),
                         [](const ::testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

TEST(CodecComponentStage, Mp3WithoutLameTagLosesTheFixedPriming)
{
    // Without a Xing/LAME header FFmpeg cannot know the encoder delay and keeps
    // it; the stage drops the usual 1105 frames instead.
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "bare.mp3",
                                 {"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0"});
    ASSERT_FALSE(encoded.empty());
    std::vector<float> reference = DecodeWithFfmpeg(encoded);

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, true, dir.File("hint").c_str()), kOpenDone);
    ExpectCloseTo(ReadWholeStream(s), reference, size_t(kMp3StartTrimFrames) * 2);
}

TEST(CodecComponentStage, ChosenAudioStreamFollowsTheSetting)
{
    IoTestFolder dir;
    std::string low = dir.File("low.wav");
    std::string high = dir.File("high.wav");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", low, "synth", "0.3", "sine", "200"}));
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", high, "synth", "0.3", "sine", "3000"}));
    std::string both = dir.File("both.mka");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", low, "-i", high, "-map", "0:a",
                                  "-map", "1:a", "-c:a", "flac", both}));
    std::vector<float> second = DecodeWithSox(high);

    WriteSettingString(kSettingsCurrentUser, "FFMPEGAUDIO", "SoundStreamIndex", "1");
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    int r = OpenSoundFile(s, both.c_str(), &ctx, true, dir.File("hint").c_str());
    WriteSettingString(kSettingsCurrentUser, "FFMPEGAUDIO", "SoundStreamIndex", "-1");
    ASSERT_EQ(r, kOpenDone);
    ExpectCloseTo(ReadWholeStream(s), second);
}

// Another process holds "Temp1.wav.lck" until told to let go.
class LockHoldingChild
{
public:
    explicit LockHoldingChild(const std::string& lockPath)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(release[1]); // so the parent's close reaches our read as the end
            close(ready[0]);
            int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            char c = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char c = 0;
        locked_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }

    ~LockHoldingChild()
    {
        if (release_ >= 0)
            close(release_); // the child's read returns and it exits
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST(CodecComponentStage, DecodesIntoTheNextNameWhileAnotherProcessHoldsTheFirst)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(encoded.empty());
    LockHoldingChild child(dir.File("Temp1.wav.lck"));
    ASSERT_TRUE(child.Locked());

    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    ASSERT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenDone);
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("Temp2.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp2.wav.lck").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0); // the other holder's lock stays
    ExpectCloseTo(ReadWholeStream(s), DecodeWithFfmpeg(encoded));
    s.Reset();
    EXPECT_NE(access(dir.File("Temp2.wav").c_str(), F_OK), 0);
}

TEST(CodecComponentStage, NameThatLooksLikeAProtocolIsAFile)
{
    // "concat:song.flac" would be FFmpeg's concat protocol over "song.flac";
    // it must open the file of that name.
    IoTestFolder dir;
    std::string song = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    std::string other = dir.File("other.wav");
    ASSERT_TRUE(RunReferenceTool(
        {"sox", "-V1", "-n", "-r", "8000", "-c", "1", "-b", "16", other, "synth", "0.2", "sine", "700"}));
    std::string named = Encode(dir, other, "concat:song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(song.empty());
    ASSERT_FALSE(named.empty());

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    RecordingContext inner;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    int r = OpenSoundFile(s, "concat:song.flac", &ctx, true, dir.File("hint").c_str());
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(r, kOpenDone);
    EXPECT_EQ(s->GetRate(), 8000);
    ExpectCloseTo(ReadWholeStream(s), DecodeWithSox(other));
}

TEST(CodecComponentStage, CancelledDecodeLeavesNoTemporaryWave)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.flac", {"-c:a", "flac"});
    ASSERT_FALSE(encoded.empty());
    RecordingContext inner;
    inner.cancelAfter = 1;
    LOpenTaskContext ctx(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, encoded.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenCancelled);
    EXPECT_TRUE(inner.messages.empty());
    EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    EXPECT_NE(access(dir.File("Temp1.wav.lck").c_str(), F_OK), 0);
}

TEST(CodecComponentStage, DamagedFilesFailWithTheirMessages)
{
    IoTestFolder dir;
    std::string encoded = Encode(dir, MakeSourceWave(dir), "song.mp3", {"-c:a", "libmp3lame"});
    ASSERT_FALSE(encoded.empty());
    struct
    {
        std::string path;
        const char* first;
    } cases[] = {
        {dir.Write("noise.mp3", std::string(3000, '\x5A')),
         "It is possibly either corrupt or not a true layer-3"},
        {dir.Write("empty.ogg", ""), "The decoder process failed when decompressing the file"},
        {dir.Write("text.flac", "fLaC but not really"),
         "The decoder process failed when decompressing the file"},
    };
    for (const auto& c : cases) {
        RecordingContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, c.path.c_str(), &ctx, false, dir.File("hint").c_str()), kOpenFailed)
            << c.path;
        ASSERT_EQ(inner.messages.size(), 2u) << c.path;
        EXPECT_NE(inner.messages[0].find(c.first), std::string::npos) << inner.messages[0];
        EXPECT_NE(access(dir.File("Temp1.wav").c_str(), F_OK), 0);
    }
}

} // namespace
