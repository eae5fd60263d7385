// The media file's sample ring road: packets queued from the container,
// decoded into the byte ring, handed out on the file's time line. Fixtures
// come from ffmpeg at test time and are checked against ffmpeg's own
// decoding or the formula of the generated tone.

#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::media::DemuxResult;

constexpr double kPi = 3.14159265358979323846;
// The same 440 Hz tone on both channels, at 1/8 of full scale.
constexpr double kSineAmplitude = 0.125;
// Frame k is 0.125 * sin(2 * pi * 440 * k / 44100) on both channels, so the tone starts at phase
// 0. The text has no duration; users append ":d=" with the seconds they need.
const std::string kStereoSine = "aevalsrc=0.125*sin(2*PI*440*t)|0.125*sin(2*PI*440*t):s=44100";

// Gives the path of the finished file, or an empty string when the tool fails, so a caller tests
// for emptiness before using it. The output path goes last, where ffmpeg expects it, and -nostdin
// keeps ffmpeg from reading the test's own input.
std::string Make(const IoTestFolder& dir, const std::string& name, const std::vector<std::string>& args)
{
    std::string path = dir.File(name);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    return RunReferenceTool(argv) ? path : std::string();
}

// Opens the file's audio on the ring road.
bool OpenRing(LFfmpegMediaFile& file, const std::string& path)
{
    // The order matters: a stream is selected only on an opened file, and the ring is looked for
    // only once the selection has worked.
    return file.Open(path.c_str()) && file.SelectAudioStream(-1, false) && file.HasSampleRing();
}

// Reads in blocks until the decoder is drained and nothing waits; the last
// block is read whole (zeros past the end).
std::vector<float> ReadAll(LFfmpegMediaFile& file, int64_t maxFrames = std::numeric_limits<int64_t>::max())
{
    const size_t channels = size_t(file.Channels());
    std::vector<float> all;
    std::vector<float> buffer;
    for (int64_t frames = 0; frames < maxFrames;) {
        // Filling is asked for only when nothing waits, and a fill that brings nothing ends the
        // loop. A file without audio therefore gives an empty vector.
        if (!file.HasMoreAudio() && file.FillAudio(4096) <= 0)
            break;
        // Trims the last block to the limit. With 71 * 44100 = 3131100 frames, 764 full blocks are
        // followed by one of 1756 frames.
        const int64_t n = std::min<int64_t>(4096, maxFrames - frames);
        buffer.resize(size_t(n) * channels);
        file.ReadAudio(buffer.data(), n);
        all.insert(all.end(), buffer.begin(), buffer.end());
        frames += n;
    }
    return all;
}

// n counts floats, not frames, so interleaved stereo is averaged over both channels. An empty
// range gives 0 instead of dividing by zero.
double Rms(const float* x, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; i++)
        sum += double(x[i]) * x[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

TEST(MediaSampleRing, BytesWrapWithOneByteFree)
{
    // One byte stays free so that equal offsets can only mean an empty ring; 11 bytes therefore
    // hold at most 10. Each round moves 8 bytes, so round r starts at 8r modulo 11: 0, 8, 5, 2,
    // 10, 7, 4, 1, 9, 6, 3 and 0 again. The 12 rounds thus try every starting offset, including
    // those that split a float.
    MediaSampleRing ring(11); // floats straddle the wrap of an 11-byte ring
    EXPECT_EQ(ring.FreeBytes(), 10u);
    const float in[2] = {1.5f, -2.25f};
    float out[2] = {};
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ring.Write(in, 8));
        EXPECT_EQ(ring.UsedBytes(), 8u);
        // A write that does not fit is refused whole. Storing the 2 bytes that would fit would
        // leave half a float in the ring and shift everything read after it.
        EXPECT_FALSE(ring.Write(in, 4)) << "only 2 bytes are free";
        EXPECT_EQ(ring.UsedBytes(), 8u) << "a refused write leaves nothing";
        // Asking for 100 bytes gets the 8 that wait, which is also the size of out.
        ASSERT_EQ(ring.Read(out, 100), 8u);
        EXPECT_EQ(out[0], 1.5f);
        EXPECT_EQ(out[1], -2.25f);
        EXPECT_EQ(ring.ReadOffset(), ring.WriteOffset());
    }
    MediaSampleRing full(kMediaSampleRingBytes);
    EXPECT_EQ(full.Size(), 4297729u);
    EXPECT_EQ(full.FreeBytes(), 4297728u);
}

// Every row of the conversion: the ring gives what ffmpeg decodes, scaled
// from ffmpeg's divisors (128, 32768, 2^31) to ours (127, 32767, 2^31 - 1).
TEST(MediaSampleRingRead, EverySampleFormatReadsAsFfmpegDecodesIt)
{
    IoTestFolder dir;
    // The two channels differ in level and pitch, so swapped or mixed channels would miss the
    // tolerance.
    const std::vector<std::string> source = {
        "-f", "lavfi", "-i", "aevalsrc=0.7*sin(2*PI*440*t)|0.4*sin(2*PI*1250*t):s=44100:d=1.5"};
    struct Case
    {
        const char* name;
        std::vector<std::string> codec;
        double scale; // ours × scale = ffmpeg's
        double tolerance;
    };
    // Take a signed 8-bit value of 64: ours is 64 / 127 = 0.50394, and times 127 / 128 that is
    // ffmpeg's 0.5. For 32-bit samples the two divisors differ by less than one part in a billion,
    // far under the tolerance, so their scale is simply 1. The 32-bit float row has tolerance 0
    // and must match exactly.
    const Case cases[] = {
        {"u8.mov", {"-c:a", "pcm_u8"}, 127.0 / 128.0, 1e-6},
        {"s8.mov", {"-c:a", "pcm_s8"}, 127.0 / 128.0, 1e-6},
        {"s16.mkv", {"-c:a", "pcm_s16le"}, 32767.0 / 32768.0, 1e-6},
        {"s32le.mkv", {"-c:a", "pcm_s32le"}, 1.0, 1e-6},
        {"s32be.mov", {"-c:a", "pcm_s32be"}, 1.0, 1e-6},
        {"f32.mkv", {"-c:a", "pcm_f32le"}, 1.0, 0.0},
        {"f64.mkv", {"-c:a", "pcm_f64le"}, 1.0, 1e-6},
        {"aac.mp4", {"-c:a", "aac", "-b:a", "128k"}, 1.0, 1e-6},
        {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 1.0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = source;
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        const std::string path = Make(dir, c.name, args);
        ASSERT_FALSE(path.empty());
        const std::vector<float> expected = DecodeWithFfmpeg(path);
        // 1.5 s of stereo is 132300 floats. Asking for more than 88200 keeps a short or empty
        // reference from passing the comparison below without testing much.
        ASSERT_GT(expected.size(), 2u * 44100u);
        LFfmpegMediaFile file;
        ASSERT_TRUE(OpenRing(file, path));
        ASSERT_EQ(file.Channels(), 2);
        const std::vector<float> got = ReadAll(file);
        // Ours may be longer because ReadAll keeps its last block whole. 66150 PCM frames need 17
        // blocks of 4096, or 69632 frames, and the surplus must be zeros.
        ASSERT_GE(got.size(), expected.size());
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < expected.size(); i++) {
            const double d = std::fabs(got[i] * c.scale - expected[i]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        EXPECT_LE(worst, c.tolerance) << "at sample " << at;
        for (size_t i = expected.size(); i < got.size(); i++)
            ASSERT_EQ(got[i], 0.0f) << "past the end, at " << i;
    }
}

TEST(MediaSampleRingRead, LateAudioStartsWithSilence)
{
    IoTestFolder dir;
    // -itsoffset moves only the input that follows it, so the picture starts at 0 and the tone 2 s
    // later. At 44100 Hz that lead is 88200 frames.
    const std::string late = Make(dir, "late.mkv",
                                  {"-f", "lavfi", "-i", "color=size=32x32:rate=10:d=5", "-itsoffset", "2", "-f",
                                   "lavfi", "-i", kStereoSine + ":d=3", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(late.empty());
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, late));
    ASSERT_EQ(file.Rate(), 44100);
    const std::vector<float> got = ReadAll(file);
    ASSERT_GE(got.size(), 2u * (88200u + 3u * 44100u));
    for (size_t i = 0; i < 2u * 88200u; i++)
        ASSERT_EQ(got[i], 0.0f) << "sample " << i;
    // The window covers exactly the 3 s of tone, 1320 whole periods, so its level is the amplitude
    // over the square root of 2, about 0.0884. Silence too long or too short would pull zeros into
    // the window or push tone out of it.
    const double rms = Rms(got.data() + 2 * 88200, 2 * 3 * 44100);
    EXPECT_NEAR(rms, kSineAmplitude / std::sqrt(2.0), 0.01 * kSineAmplitude / std::sqrt(2.0));
    // The tone starts on the frame after the silence, phase 0.
    for (int k = 0; k < 4410; k++)
        ASSERT_NEAR(got[2 * (88200 + size_t(k))], kSineAmplitude * std::sin(2 * kPi * 440 * k / 44100.0), 1e-3)
            << "frame " << k;
}

// Aligning gives only 60 frames of silence to a first packet more than a
// minute late; ReadAudio then finds the packet clock ahead and fills that
// lead, so the tone still comes at about its time.
TEST(MediaSampleRingRead, AudioMoreThanAMinuteLateGetsSixtyFrames)
{
    IoTestFolder dir;
    const std::string late = Make(dir, "late70.mkv",
                                  {"-f", "lavfi", "-i", "color=size=16x16:rate=1:d=72", "-itsoffset", "70", "-f",
                                   "lavfi", "-i", kStereoSine + ":d=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(late.empty());
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, late));
    // The fill has to come first, since it brings in the first packet, from which the silence is
    // worked out. Both numbers count samples over two channels: 60 frames are 120.
    EXPECT_GT(file.FillAudio(1024), 120);
    EXPECT_EQ(file.SilenceToInsert(), 120);
    const std::vector<float> got = ReadAll(file, 71 * 44100);
    size_t first = 0;
    // The tone's own first frame is 0 on both channels because it starts at phase 0, so the search
    // stops one frame into the tone at the earliest. The window of 0.2 s below leaves room for
    // that.
    while (first < got.size() && got[first] == 0.0f)
        first++;
    ASSERT_LT(first, got.size());
    const double startSeconds = double(first / 2) / 44100.0;
    EXPECT_GT(startSeconds, 69.8);
    EXPECT_LE(startSeconds, 70.0);
    EXPECT_EQ(first % 2, 0u) << "silence comes in whole frames";
    EXPECT_NEAR(got[first], got[first + 1], 1e-6) << "the channels keep their places";
}

// Holds one 32 s file for the whole suite, made once before its first test. The pitch of both
// channels drifts with time, so samples from a wrong position do not match. The folder is a
// pointer so that it can be deleted when the suite ends instead of at program exit.
class MediaSampleRingSeek : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new IoTestFolder;
        mov = Make(*dir, "long.mov",
                   {"-f", "lavfi", "-i",
                    "aevalsrc=0.5*sin(2*PI*(220+40*t)*t)|0.3*sin(2*PI*(900-10*t)*t):s=44100:d=32", "-c:a",
                    "pcm_s32be"});
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static IoTestFolder* dir;
    static std::string mov;
};
IoTestFolder* MediaSampleRingSeek::dir = nullptr;
std::string MediaSampleRingSeek::mov;

TEST_F(MediaSampleRingSeek, LandsOnTheExactFrame)
{
    ASSERT_FALSE(mov.empty());
    struct Case
    {
        int64_t ms;
        const char* ss;
    };
    // Each row names one moment twice, in milliseconds for Seek and in seconds for ffmpeg. The
    // order makes the file jump forwards, backwards, to the very start and far ahead again.
    const Case cases[] = {{30000, "30"}, {12340, "12.34"}, {0, "0"}, {29900, "29.9"}};
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, mov));
    std::vector<float> warm(2 * 5000);
    file.ReadAudio(warm.data(), 5000); // seeking from the middle of a read
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        std::string raw;
        ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-ss", c.ss, "-i", mov, "-t", "0.1",
                                      "-f", "f32le", "-"},
                                     &raw));
        ASSERT_GE(raw.size(), 2u * 1024u * 4u);
        std::vector<float> expected(2 * 1024);
        // ffmpeg writes raw little-endian floats, so the bytes can be copied straight into a float
        // vector on a little-endian machine. The check above makes sure that 1024 stereo frames,
        // 8192 bytes, have arrived.
        memcpy(expected.data(), raw.data(), expected.size() * 4);

        ASSERT_TRUE(file.Seek(c.ms));
        // The position is right as soon as Seek returns, before anything is decoded: 12340 ms
        // gives 44100 * 12340 / 1000 = 544194 frames. Ring and packet queue must be empty by then,
        // or audio from the old position would be heard first.
        EXPECT_EQ(file.AudioPosition(), 44100 * c.ms / 1000);
        EXPECT_EQ(file.Ring()->UsedBytes(), 0u);
        EXPECT_EQ(file.QueuedPackets(), 0u);
        std::vector<float> got(2 * 1024);
        file.ReadAudio(got.data(), 1024);
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_NEAR(got[i], expected[i], 1e-4) << "sample " << i;
        EXPECT_EQ(file.AudioPosition(), 44100 * c.ms / 1000 + 1024);
    }
}

TEST(MediaSampleRingRead, SeekIsRefusedInSwfAndWithoutRing)
{
    IoTestFolder dir;
    const std::string swf = Make(dir, "clip.swf",
                                 {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=22050", "-t", "1", "-c:v", "flv1", "-c:a",
                                  "libmp3lame", "-f", "swf"});
    ASSERT_FALSE(swf.empty());
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, swf));
    // Shows that the file has audio and that it decodes, so the refusal below cannot come from a
    // failed open.
    EXPECT_GT(file.FillAudio(0), 0);
    EXPECT_FALSE(file.Seek(100));

    LFfmpegMediaFile unopened;
    EXPECT_FALSE(unopened.Seek(0));
    EXPECT_EQ(unopened.FillAudio(100), 0);
}

// FillAudio's targets, then reading past the drained end.
void FillAndDrain(LFfmpegMediaFile& file)
{
    // Below one frame: half a second; otherwise the frames asked, up to half a second.
    const int64_t half = 44100 * 2 / 2;
    // FillAudio takes frames but returns samples over both channels: half a second is 22050
    // frames, or 44100 samples. Decoding goes packet by packet and may overshoot, here by less
    // than a tenth of a second.
    const int64_t waiting0 = file.FillAudio(0);
    EXPECT_GE(waiting0, half);
    EXPECT_LT(waiting0, half + 2 * 4410) << "decoding stops at the target";
    EXPECT_EQ(file.FillAudio(100), waiting0) << "enough already waits";
    EXPECT_EQ(file.FillAudio(1000000), waiting0) << "never more than half a second ahead";
    EXPECT_TRUE(file.HasMoreAudio());

    std::vector<float> all = ReadAll(file);
    EXPECT_FALSE(file.HasMoreAudio());
    ASSERT_GE(all.size(), 2u * 3u * 44100u);
    // NaN never equals 0, so a sample that ReadAudio left untouched would fail the check below.
    std::vector<float> after(2 * 1000, std::nanf(""));
    file.ReadAudio(after.data(), 1000);
    for (float v : after)
        ASSERT_EQ(v, 0.0f);
}

TEST(MediaSampleRingRead, FillAudioTargetsAndDrainedFileGivesZeros)
{
    IoTestFolder dir;
    const std::string path = Make(dir, "short.mkv",
                                  {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac",
                                   "2", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    // Only the difference is tested, so codecs that are already open do not matter.
    const int codecs = platform::media::FFmpegOpenCodecCount();
    auto file = std::make_unique<LFfmpegMediaFile>();
    ASSERT_TRUE(OpenRing(*file, path));
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), codecs + 1);
    FillAndDrain(*file);
    // The file lives in a unique_ptr so that it can be destroyed here, before the count is taken
    // again.
    file.reset();
    EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), codecs) << "the codec closed with the file";
}

TEST(MediaSampleRingRead, OnlyAudioPacketsAreQueued)
{
    IoTestFolder dir;
    const std::string path = Make(dir, "av.mkv",
                                  {"-f", "lavfi", "-i", "color=size=32x32:rate=25:d=2", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a",
                                   "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    std::string count;
    ASSERT_TRUE(RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a", "-count_packets",
                                  "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path},
                                 &count));
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, path));
    int reads = 0;
    // Counts packets of both streams, while the queue keeps those of the audio stream. The gap
    // between the two numbers is what was dropped.
    while (file.ReadNextPacket() != DemuxResult::kEnd)
        reads++;
    EXPECT_EQ(file.QueuedPackets(), size_t(std::stoi(count)));
    EXPECT_GT(size_t(reads), file.QueuedPackets()) << "video packets were read and dropped";
    EXPECT_EQ(file.ReadNextPacket(), DemuxResult::kEnd) << "the end stays marked";
    file.FlushPacketQueues();
    EXPECT_EQ(file.QueuedPackets(), 0u);
}

// Every packet is queued before any is decoded: a packet whose data the
// demuxer's next read overwrote would decode to the wrong audio.
TEST(MediaSampleRingRead, DvPacketsStayValidAfterLaterReads)
{
    IoTestFolder dir;
    const std::string path = Make(dir, "clip.dv",
                                  {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:d=1", "-f", "lavfi", "-i",
                                   "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.2*sin(2*PI*700*t):s=48000:d=1",
                                   "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-f", "dv"});
    ASSERT_FALSE(path.empty());
    const std::vector<float> expected = DecodeWithFfmpeg(path);
    ASSERT_GT(expected.size(), 2u * 40000u);

    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, path));
    while (file.ReadNextPacket() != DemuxResult::kEnd) {
    }
    // With 25 pictures in the second of video, more than 20 waiting packets mean that many reads
    // followed the first one before decoding begins.
    ASSERT_GT(file.QueuedPackets(), 20u);
    const std::vector<float> got = ReadAll(file);
    ASSERT_GE(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_NEAR(got[i] * (32767.0 / 32768.0), expected[i], 1e-6) << "sample " << i;
}

TEST(MediaSampleRingRead, DemuxerAskingAgainIsNoEnd)
{
    IoTestFolder dir;
    const std::string path = Make(dir, "again.mkv",
                                  {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:a",
                                   "pcm_s16le"});
    ASSERT_FALSE(path.empty());
    LFfmpegMediaFile file;
    ASSERT_TRUE(OpenRing(file, path));
    // The forced answer is global to the process. The destructor takes it back even when an
    // assertion leaves the test early, so later tests do not inherit it.
    struct Reset
    {
        ~Reset() { platform::media::AnswerAgainForTesting(0); }
    } reset;
    platform::media::AnswerAgainForTesting(1000000);
    EXPECT_EQ(file.FillAudio(1024), 0) << "returns what waits instead of waiting for ever";
    // Nothing waits, yet the end has not been seen, so the file must still report more audio.
    // Treating the answer as the end would cut the sound short.
    EXPECT_TRUE(file.HasMoreAudio());
    EXPECT_EQ(file.ReadNextPacket(), DemuxResult::kAgain);
    platform::media::AnswerAgainForTesting(0);
    EXPECT_GE(file.FillAudio(1024), 1024);
}

TEST(MediaSampleRingRead, TimeStampJumpsArePulledBackOrFilled)
{
    IoTestFolder dir;
    struct Case
    {
        const char* name;
        int jumpSeconds;
        int64_t correctionMs; // expected, ±50 ms
        double silentSeconds; // zero frames in the output
    };
    // A jump over 10 s is pulled back onto the running line; a smaller one
    // leaves the packet clock ahead, and ReadAudio fills the lead with silence.
    const Case cases[] = {{"far", 20, -20000, 0.0}, {"near", 1, 0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From second 1 on, the filter adds the jump to each time stamp, converted to time base
        // units by dividing by TB. The backslashes keep ffmpeg's filter parser from splitting the
        // expression at its commas.
        const std::string expr = "asetpts=PTS+if(gte(T\\,1)\\," + std::to_string(c.jumpSeconds) + "/TB\\,0)";
        const std::string path = Make(dir, std::string(c.name) + ".mkv",
                                      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                                       "-af", expr, "-c:a", "pcm_s16le"});
        ASSERT_FALSE(path.empty());
        LFfmpegMediaFile file;
        ASSERT_TRUE(OpenRing(file, path));
        ASSERT_EQ(file.Channels(), 1);
        const std::vector<float> got = ReadAll(file);
        // The correction is in microseconds: -20000 ms becomes -20000000, with 50000 either way.
        EXPECT_NEAR(double(file.AudioTimeCorrection()), c.correctionMs * 1000.0, 50000.0);
        // Zeros at the end come from ReadAll's whole last block and would count as silence, so
        // they are cut off before counting. The near case then has 2 s of tone plus 1 s of filled
        // lead, 3 s in all; the far case keeps 2 s.
        size_t end = got.size();
        while (end > 0 && got[end - 1] == 0.0f)
            end--;
        size_t zeros = 0;
        for (size_t i = 0; i < end; i++)
            zeros += got[i] == 0.0f;
        // The tone itself passes 0 a few times a second.
        EXPECT_NEAR(double(zeros) / 44100.0, c.silentSeconds, 0.06);
        EXPECT_NEAR(double(end) / 44100.0, 2.0 + c.silentSeconds, 0.06);
    }
}

} // namespace
