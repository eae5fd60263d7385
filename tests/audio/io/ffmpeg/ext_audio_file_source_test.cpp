// The platform decoder stage over the FFmpeg adapter: formats, statuses,
// samples as ffmpeg decodes them, seeks and the open thread with its limit.

#include "audio/io/ffmpeg/ext_audio_file_source.h"
#include "audio/io/ffmpeg/open_sound_file_thread.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Makes one second of a 440 Hz sine, so a file has as many frames as its rate. sox writes a 16-bit
// WAV, then ffmpeg encodes it into the container that the name's extension selects. Returns an
// empty string when either tool fails, which callers must check before using the path.
std::string MakeTone(const IoTestFolder& dir, const std::string& name, int rate, int channels,
                     const std::vector<std::string>& ffmpegCodec)
{
    const std::string wav = dir.File(name + ".src.wav");
    const std::string out = dir.File(name);
    if (!RunReferenceTool({"sox", "-V1", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                           "-b", "16", wav, "synth", "1", "sine", "440", "vol", "0.7"}))
        return "";
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav};
    // The codec options stand between the input and the output because ffmpeg applies options to
    // the file that follows them.
    argv.insert(argv.end(), ffmpegCodec.begin(), ffmpegCodec.end());
    argv.push_back(out);
    return RunReferenceTool(argv) ? out : "";
}

// Counts in frames, so the buffer holds frames times channels: 64 stereo frames give 128
// interleaved samples.
std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    std::vector<float> v(size_t(frames) * s->GetChannels());
    s->Read(v.data(), frames);
    return v;
}

} // namespace

TEST(ExtAudioFileSource, MonoAacAndMp3At22050ReportTheirFormatAndDecodeAsFfmpeg)
{
    IoTestFolder dir;
    struct Case
    {
        const char* name;
        std::vector<std::string> codec;
    };
    const Case cases[] = {{"mono.m4a", {"-c:a", "aac", "-b:a", "64k"}},
                          {"mono.mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}}};
    for (const Case& c : cases) {
        const std::string path = MakeTone(dir, c.name, 22050, 1, c.codec);
        ASSERT_FALSE(path.empty()) << c.name;
        const std::vector<float> reference = DecodeWithFfmpeg(path);
        // One second has 22050 samples, so this catches a reference that is empty or badly cut
        // before it is compared against.
        ASSERT_GT(reference.size(), 20000u) << c.name;
        LSoundSource s;
        CreateExtAudioFileSource(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk) << c.name;
        EXPECT_EQ(s->GetRate(), 22050) << c.name;
        EXPECT_EQ(s->GetChannels(), 1) << c.name;
        EXPECT_FLOAT_EQ(s->GetPeakBound(), 16.0f);
        // The container's length: the one second sox made, encoder padding
        // not counted (ffmpeg's own decode of the AAC keeps the last frame's).
        EXPECT_EQ(s->GetLength(), 22050) << c.name;
        const std::vector<float> ours = ReadWholeStream(s);
        // The reference may be longer because of the padding it keeps. This check also keeps the
        // loop below inside it.
        ASSERT_LE(ours.size(), reference.size());
        // Counting the bad samples gives one failure line with a total instead of thousands of
        // single ones.
        size_t bad = 0;
        for (size_t i = 0; i < ours.size(); i++)
            bad += std::fabs(ours[i] - reference[i]) > 1e-6f;
        EXPECT_EQ(bad, 0u) << c.name;
    }
}

// FFmpeg's CAF writer counts every Apple Lossless packet whole, in its
// packet table too; the last frame holds fewer. The length is what
// `ffmpeg -i x.caf` decodes, a whole last packet included.
TEST(ExtAudioFileSource, AppleLosslessCafEndsWhereItsLastFrameEnds)
{
    // The length is kept as text because it goes to sox unchanged; frames is the rate times that
    // length and is what the source must report.
    struct Case
    {
        const char* name;
        int rate;
        int channels;
        int bits;
        const char* seconds;
        int frames;
    };
    // With packets of 4096 frames, 44100 leaves 3140 in the last one and 36960 leaves 96. The 2400
    // frames do not fill even one, and 0.256 s at 48000 is exactly three, where nothing may be cut
    // off.
    const Case cases[] = {
        {"16-bit stereo, a second", 44100, 2, 16, "1", 44100},
        {"16-bit mono, shorter than a packet", 8000, 1, 16, "0.3", 2400},
        {"16-bit stereo, whole packets", 48000, 2, 16, "0.256", 3 * 4096},
        {"24-bit mono", 48000, 1, 24, "0.77", 36960},
    };
    IoTestFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse the same two names, so each file replaces the one before it; the -y below
        // lets ffmpeg do that without asking.
        const std::string wav = dir.File("src.wav");
        const std::string path = dir.File("x.caf");
        ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", std::to_string(c.rate), "-c",
                                      std::to_string(c.channels), "-b", std::to_string(c.bits), wav, "synth",
                                      c.seconds, "sine", "440", "vol", "0.7"}));
        ASSERT_TRUE(RunReferenceTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a", "alac", "-f", "caf", path}));
        // 16-bit codes read on the program's scale, x / 32767.
        const std::vector<float> reference =
            c.bits == 16 ? DecodeInt16WithFfmpeg(path) : DecodeWithFfmpeg(path);
        // Shows first that ffmpeg itself decodes the expected number of frames, so a wrong length
        // further down can be put on the source.
        ASSERT_EQ(reference.size(), size_t(c.frames) * size_t(c.channels));
        LSoundSource s;
        CreateExtAudioFileSource(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        ASSERT_EQ(s->GetChannels(), c.channels);
        EXPECT_EQ(s->GetLength(), c.frames);
        const std::vector<float> ours = ReadWholeStream(s);
        // Stricter than the AAC and MP3 test: the sizes must be equal, since one frame too many or
        // too few at the end is the error looked for.
        ASSERT_EQ(ours.size(), reference.size());
        size_t bad = 0;
        for (size_t i = 0; i < ours.size(); i++)
            bad += std::fabs(ours[i] - reference[i]) > 1e-6f;
        EXPECT_EQ(bad, 0u);
    }
}

TEST(ExtAudioFileSource, SeeksAreSampleExactAndClampedWhileThePositionKeepsTheRequest)
{
    IoTestFolder dir;
    const std::string path = MakeTone(dir, "stereo.flac", 44100, 2, {"-c:a", "flac"});
    ASSERT_FALSE(path.empty());
    // FLAC is lossless, so the samples below are compared for equality, without a tolerance.
    const std::vector<float> reference = DecodeInt16WithFfmpeg(path);
    ASSERT_EQ(reference.size(), 2u * 44100u);
    LSoundSource s;
    CreateExtAudioFileSource(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    ASSERT_EQ(s->GetLength(), 44100);

    // Forward, then back (the adapter decodes from the start again).
    for (LSoundTime at : {30000, 1234, 0, 44000}) {
        s->Seek(at);
        EXPECT_EQ(s->GetPosition(), at);
        const std::vector<float> v = ReadFrames(s, 64);
        // Frames the file still has from this position, at most the 64 asked for. At 44000 there
        // are 100 left, so the whole block is compared.
        const LSoundTime real = std::min<LSoundTime>(64, 44100 - at);
        for (LSoundTime i = 0; i < real * 2; i++)
            ASSERT_EQ(v[size_t(i)], reference[size_t(at * 2 + i)]) << "at " << at << " sample " << i;
        for (LSoundTime i = real * 2; i < 128; i++)
            ASSERT_EQ(v[size_t(i)], 0.0f) << "past the end at " << at;
        EXPECT_EQ(s->GetPosition(), at + 64);
    }
    // Past the end: the decoder stands at the end, reads give zeros, the position keeps counting.
    s->Seek(50000);
    EXPECT_EQ(s->GetPosition(), 50000);
    std::vector<float> v = ReadFrames(s, 100);
    // 100 stereo frames are 200 samples, and each must be zero.
    EXPECT_EQ(std::count(v.begin(), v.end(), 0.0f), 200);
    EXPECT_EQ(s->GetPosition(), 50100);
    // Before the start: the decoder stands at 0.
    s->Seek(-10);
    EXPECT_EQ(s->GetPosition(), -10);
    v = ReadFrames(s, 4);
    // The first sample of the file comes at once, with no ten frames of silence for the negative
    // part, while the position still counts from the request: -10 + 4 = -6.
    EXPECT_EQ(v[0], reference[0]);
    EXPECT_EQ(s->GetPosition(), -6);
}

TEST(ExtAudioFileSource, StatusesOfFilesItCannotRead)
{
    IoTestFolder dir;
    const std::string ogg = MakeTone(dir, "tone.ogg", 44100, 1, {"-c:a", "libvorbis"});
    const std::string opus = MakeTone(dir, "tone.opus", 48000, 1, {"-c:a", "libopus"});
    // MakeTone answers an empty path on failure, and an empty path also gives kStreamEmpty.
    // Without these checks the Ogg and Opus rows would pass with no file made.
    ASSERT_FALSE(ogg.empty());
    ASSERT_FALSE(opus.empty());
    struct Case
    {
        std::string path;
        uint8_t status;
    };
    const Case cases[] = {
        {dir.File("missing.wav"), kStreamEmpty},
        {dir.Write("text.wav", "just some text, no audio at all\n"), kStreamEmpty},
        // Containers the platform decoder does not handle go on to later stages.
        {ogg, kStreamEmpty},
        {opus, kStreamEmpty},
        {"", kStreamEmpty},
    };
    for (const Case& c : cases) {
        // Even when nothing can be read, the source is filled with a stream that answers calls:
        // status empty, length 0 and silence.
        LSoundSource s;
        CreateExtAudioFileSource(s, c.path.c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.path;
        EXPECT_EQ(s->GetLength(), 0) << c.path;
        // Filled with ones so that the zeros counted below can only have been written by Read.
        std::vector<float> v(16, 1.0f);
        // Read takes frames, so dividing by the channel count asks for eight samples in all,
        // whether the stream reports one channel or two.
        s->Read(v.data(), 8 / s->GetChannels());
        EXPECT_EQ(std::count(v.begin(), v.begin() + 8, 0.0f), 8) << c.path;
    }
}

namespace {

// Written on the opener's thread and read by the test, hence atomic. -1 means that no opener has
// run, -2 that it ran outside an LThread.
std::atomic<int> gOpenerPriority{-1};

// Sleeps well past the 200 ms limit used below, then opens the file properly, so a stream handed
// out too late would show as kStreamOk.
void SlowOpener(LSoundSource& out, const char* path)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    CreateExtAudioFileSource(out, path);
}

void RecordingOpener(LSoundSource& out, const char* path)
{
    LThread* self = LThread::Current();
    gOpenerPriority = self ? self->Priority() : -2;
    CreateExtAudioFileSource(out, path);
}

// Answers false for the given number of calls and true from then on: with 2, the first two calls
// leave 1 and 0, and the third reaches -1 and cancels.
class CancelAfter : public LNullTaskContext
{
public:
    explicit CancelAfter(int calls) : left_(calls) {}
    bool IsCancelled() override { return --left_ < 0; }

private:
    int left_;
};

} // namespace

TEST(OpenSoundFileThread, OpensOnAThreadAtNormalPriority)
{
    IoTestFolder dir;
    const std::string path = MakeTone(dir, "tone.wav", 8000, 1, {"-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    LNullTaskContext none;
    LSoundSource s;
    // Cleared first so that the value checked below must come from this open.
    gOpenerPriority = -1;
    ASSERT_EQ(OpenSoundFileOnThread(s, &none, path.c_str(), kOpenThreadLimitMs, RecordingOpener), 0);
    EXPECT_EQ(gOpenerPriority.load(), kThreadPriorityNormal);
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), 8000);
    EXPECT_EQ(s->GetLength(), 8000);

    // The default opener is the platform decoder.
    LSoundSource viaDefault;
    ASSERT_EQ(OpenSoundFileOnThread(viaDefault, &none, path.c_str()), 0);
    // The cast gives null for any other stream type, so this shows which opener ran when none was
    // passed.
    EXPECT_NE(dynamic_cast<LExtAudioFileSource*>(viaDefault.Get()), nullptr);
}

TEST(OpenSoundFileThread, GivesUpAtTheLimitAndOnCancel)
{
    IoTestFolder dir;
    const std::string path = MakeTone(dir, "tone.wav", 8000, 1, {"-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    LNullTaskContext none;
    LSoundSource s;
    const auto start = std::chrono::steady_clock::now();
    // The answer 2 stands for the limit and 1, further down, for a cancel; 0 is a finished open.
    EXPECT_EQ(OpenSoundFileOnThread(s, &none, path.c_str(), 200, SlowOpener), 2);
    // The thread was waited for: the stream it made afterwards is not handed out.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    // The caller still gets a usable, empty stream after giving up, although the opener itself
    // succeeded.
    EXPECT_EQ(s->GetStatus(), kStreamEmpty);

    CancelAfter cancel(2);
    LSoundSource c;
    // The third IsCancelled call is the one that cancels, and the opener's 600 ms sleep leaves
    // time for it. The answer 1 tells this apart from running into the limit.
    EXPECT_EQ(OpenSoundFileOnThread(c, &cancel, path.c_str(), kOpenThreadLimitMs, SlowOpener), 1);
    EXPECT_EQ(c->GetStatus(), kStreamEmpty);
}
