// What LFfmpegMediaFile::Open refuses by name and first bytes, and how it
// checks and times SWF files; fixtures come from sox and ffmpeg at test time
// or are written here byte by byte.

#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"
#include "platform/media/audio_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The explicit length keeps zero bytes. The audio handler "\1\0\0\0" would shrink to one byte if
// it were read as a C string, and the fields after it would shift. The argument must have four
// readable bytes.
std::string Fourcc(const char* id)
{
    return std::string(id, 4);
}

// An AVI header up to the stream lists: RIFF, hdrl and a 56-byte avih.
std::string AviHead(uint32_t avihSize = 56)
{
    // The RIFF and hdrl sizes stay 0, so the refusals expected below cannot rest on them. Only the
    // declared size of avih follows the parameter; its body is 56 bytes in every case.
    std::string s = "RIFF";
    Put32(s, 0);
    s += "AVI LIST";
    Put32(s, 0);
    s += "hdrlavih";
    Put32(s, avihSize);
    s += std::string(56, '\0');
    return s;
}

// "LIST" size "strl" with a stream header of the type and handler.
std::string StreamList(const char* type, const char* handler, const std::string& before = "")
{
    std::string strh = Fourcc(type) + Fourcc(handler) + std::string(48, '\0');
    std::string body = "strl" + before + Chunk("strh", strh);
    std::string s = "LIST";
    // The size covers the type "strl" and what follows it, not the eight bytes of "LIST" and the
    // size itself. Chunks passed in before come ahead of strh, so a reader has to step over them
    // to reach the handler.
    Put32(s, uint32_t(body.size()));
    return s + body;
}

TEST(MediaFileRefusal, RefusedByNameAndFirstBytes)
{
    IoTestFolder dir;
    // The chunk declares 3 bytes but takes up 4. A walk that skipped only the declared size would
    // stand one byte early and miss the strh after it.
    std::string junkOdd = "JUNK";
    Put32(junkOdd, 3);
    junkOdd += "abc";
    junkOdd += '\0'; // the pad byte of an odd chunk
    struct Case
    {
        const char* name;
        std::string bytes;
        bool refused;
    };
    // Extensions and the tscc handler match in any case, but .tiff is not .tif. A .ram file is
    // refused unless it begins like a RealMedia file. The bytes of real.ram come from a C string
    // and so end at its first zero, which leaves the four characters .RMF.
    const Case cases[] = {
        {"a.krp", "anything", true},
        {"a.KRP", "anything", true},
        {"a.jp2", "anything", true},
        {"a.tif", "anything", true},
        {"a.TIF", "anything", true},
        {"a.tiff", "anything", false},
        {"a.mp4", "anything", false},
        {"tscc.avi", AviHead() + StreamList("vids", "tscc"), true},
        {"TsCc.avi", AviHead() + StreamList("vids", "TsCc"), true},
        {"upper.AVI", AviHead() + StreamList("vids", "TSCC"), true},
        {"xvid.avi", AviHead() + StreamList("vids", "XVID"), false},
        // The main header counts as 56 bytes whatever size it declares.
        {"avih size.avi", AviHead(100) + StreamList("vids", "tscc"), true},
        // Audio first: the walk goes on into the next stream list.
        {"audio first.avi", AviHead() + StreamList("auds", "\1\0\0\0") + StreamList("vids", "tscc"), true},
        {"odd chunk.avi", AviHead() + StreamList("vids", "tscc", junkOdd), true},
        {"cut header.avi", AviHead().substr(0, 30), false},
        {"no stream list.avi", AviHead(), false},
        {"real.ram", ".RMF\0\0\0\x12", false},
        {"lower.ram", ".rmf", false},
        {"web.ram", "http://example.invalid/a.rm\n", true},
        {"dot other.ram", "..ra", true},
        {"short.ram", ".rm", true},
        {"empty.ram", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write(c.name, c.bytes);
        EXPECT_EQ(IsRefusedMediaPath(path.c_str()), c.refused);
        // Open is tried just for the refused rows. The others hold no playable media, so a failed
        // open would say nothing about the refusal.
        if (c.refused) {
            LFfmpegMediaFile file;
            EXPECT_FALSE(file.Open(path.c_str()));
            EXPECT_FALSE(file.IsOpen());
        }
    }
    // A missing .ram file has no first bytes to look at and is refused like an empty one.
    EXPECT_TRUE(IsRefusedMediaPath(dir.File("missing.ram").c_str()));
}

// Files FFmpeg opens are refused by their name or handler before the
// container opens, and open without any codec.
TEST(MediaFileRefusal, RefusalComesBeforeTheContainer)
{
    IoTestFolder dir;
    std::string wav = dir.File("tone.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.2",
                                  "sine", "440"}));
    // The same WAV bytes are written under three names. Since tone.tiff opens, the failures of
    // tone.TIF and tone.krp come from the name alone.
    const std::string bytes = ReadBytes(wav);
    std::string avi = dir.File("clip.avi");
    ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=32x32:rate=5", "-t", "1", "-c:v", "mpeg4", avi}));
    std::string tscc = ReadBytes(avi);
    const size_t vids = tscc.find("vids");
    ASSERT_NE(vids, std::string::npos);
    // In a stream header the handler follows the type, so these are the four bytes after "vids".
    // The length stays the same, and clip3.avi differs from clip2.avi in nothing else.
    tscc.replace(vids + 4, 4, "tScc");

    struct Case
    {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"tone.tiff", bytes, true},
        {"tone.TIF", bytes, false},
        {"tone.krp", bytes, false},
        {"clip2.avi", ReadBytes(avi), true},
        {"clip3.avi", tscc, false},
    };
    // Taken before the loop because the count belongs to the process. It must stay the same after
    // every Open, whether it succeeds or not.
    const int codecs = platform::media::FFmpegOpenCodecCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LFfmpegMediaFile file;
        EXPECT_EQ(file.Open(dir.Write(c.name, c.bytes).c_str()), c.opens);
        EXPECT_EQ(platform::media::FFmpegOpenCodecCount(), codecs);
        // Neither call has anything to deliver: the file failed to open, or it is open with no
        // stream selected and no codec.
        EXPECT_FALSE(file.ReadFrame());
        EXPECT_FALSE(file.DecodeVideoFrame());
        if (c.opens) {
            // The path was written just above, so this failure comes from the object already being
            // open and not from the file.
            EXPECT_FALSE(file.Open(dir.File(c.name).c_str())) << "a second open";
        }
    }
}

// ffmpeg's SWF files: "FWS", a rectangle, then rate and frame count.
class SwfOpen : public testing::Test
{
protected:
    // Returns the file's bytes, or an empty string when ffmpeg fails. Both generated inputs are
    // endless, so the -t after them is what limits the output to one second.
    std::string Make(const std::string& name, bool video)
    {
        std::string path = dir.File(name);
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        if (video)
            argv.insert(argv.end(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25"});
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1"});
        if (video)
            argv.insert(argv.end(), {"-c:v", "flv1"});
        argv.insert(argv.end(), {"-c:a", "libmp3lame", "-f", "swf", path});
        return RunReferenceTool(argv) ? ReadBytes(path) : std::string();
    }
    // Offset of the frame-rate field: 8 header bytes and a rectangle of
    // 5 + 4 × n bits.
    static size_t RateOffset(const std::string& swf)
    {
        // The top five bits of the rectangle give n, the width of its four fields. With n = 12 it
        // takes 5 + 48 = 53 bits, rounded up to 7 bytes, and the rate stands at offset 15. The
        // cast keeps a byte above 127 from turning negative before the shift.
        const int n = static_cast<unsigned char>(swf[8]) >> 3;
        return 8 + size_t((5 + 4 * n + 7) / 8);
    }
    static std::string WithTiming(std::string swf, uint16_t rate, uint16_t frames)
    {
        // Both fields are stored low byte first, and the rate's high byte holds the whole frames:
        // 0x1900 is written as 00 19, meaning 25 a second. The string is a copy, so the caller's
        // clip can be patched again. The input must be uncompressed, or the offset points into the
        // zlib data.
        const size_t at = RateOffset(swf);
        swf[at] = char(rate & 0xFF);
        swf[at + 1] = char(rate >> 8);
        swf[at + 2] = char(frames & 0xFF);
        swf[at + 3] = char(frames >> 8);
        return swf;
    }
    // The same file compressed ("CWS"): the body after the 8-byte header as
    // a zlib stream of stored blocks.
    static std::string Compressed(const std::string& fws)
    {
        const std::string body = fws.substr(8);
        std::string z = "\x78\x01";
        // A stored block has a 16-bit length, so longer bodies are split at 65535 bytes. Each
        // block starts with a byte that is 1 for the last one and 0 otherwise, then the length and
        // its complement, both low byte first.
        for (size_t at = 0; at < body.size(); at += 65535) {
            const size_t n = std::min<size_t>(65535, body.size() - at);
            z.push_back(at + n == body.size() ? 1 : 0);
            Put16(z, uint32_t(n));
            Put16(z, uint32_t(~n & 0xFFFF));
            z += body.substr(at, n);
        }
        // The Adler-32 checksum of the uncompressed body closes the zlib stream. Unlike the block
        // lengths it is written high byte first.
        uint32_t a = 1, b = 0;
        for (unsigned char c : body) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        const uint32_t adler = b << 16 | a;
        for (int shift = 24; shift >= 0; shift -= 8)
            z.push_back(char(adler >> shift));
        // The version byte and the length field are carried over unchanged, as the length in an
        // SWF header is that of the uncompressed file.
        return "CWS" + fws.substr(3, 5) + z;
    }
    IoTestFolder dir;
};

TEST_F(SwfOpen, DurationComesFromFrameCountAndRate)
{
    const std::string swf = Make("clip.swf", true);
    ASSERT_EQ(swf.substr(0, 3), "FWS");
    struct Case
    {
        uint16_t rate;
        uint16_t frames;
        int64_t microseconds;
    };
    // The rate is 8.8 fixed point: 0x0C80 is 12 + 128/256 = 12.5, and 25 frames at that rate last
    // 2 seconds. The last row, 65535 frames at one a second, gives 65,535,000,000 microseconds,
    // more than 32 bits hold.
    const Case cases[] = {
        {0x1900, 3000, 120000000}, // 25 a second
        {0x0C80, 25, 2000000},     // 12.5 a second
        {0, 3000, 120000000},      // 0 counts as 25
        {0x0100, 65535, 65535000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::string path = dir.Write("timed.swf", WithTiming(swf, c.rate, c.frames));
        LFfmpegMediaFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        platform::media::AudioDecoder& d = file.Decoder();
        // The clip itself lasts one second, so these durations can only come from the patched
        // header. The container counts in microseconds and the video stream in frames, which is
        // why its duration equals the frame count.
        EXPECT_EQ(d.ContainerDuration(), c.microseconds);
        const int video = file.FindBestVideoStream();
        // Fatal on failure because the stream number is used as an index in the checks below.
        ASSERT_GE(video, 0);
        EXPECT_EQ(d.StreamDuration(video), c.frames);
        EXPECT_EQ(d.StreamFrameCount(video), 1);
        EXPECT_GE(d.StreamIndexEntries(video), 1);
    }
}

TEST_F(SwfOpen, UnfitFilesFail)
{
    const std::string swf = Make("clip.swf", true);
    ASSERT_FALSE(swf.empty());
    const std::string audioOnly = Make("audio.swf", false);
    ASSERT_FALSE(audioOnly.empty());
    // Cut inside the last records: a record body runs past the end.
    const std::string cut = swf.substr(0, swf.size() - 40);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool opens;
    };
    // The first row shows that the unchanged clip opens. The compressed row holds the same body,
    // so its failure is due to the compression. An SWF without video fails to open, although a WAV
    // with nothing but audio does open.
    const Case cases[] = {
        {"whole", swf, true},
        {"compressed", Compressed(swf), false},
        {"no video stream", audioOnly, false},
        {"record cut short", cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LFfmpegMediaFile file;
        EXPECT_EQ(file.Open(dir.Write("t.swf", c.bytes).c_str()), c.opens);
    }
}

} // namespace

namespace {

TEST(FinishMediaSetup, FirstPictureFillsThePendingRecord)
{
    IoTestFolder dir;
    auto make = [&](const std::string& name, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(dir.File(name));
        return RunReferenceTool(argv) ? dir.File(name) : std::string();
    };
    const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1"};
    // Takes the first list by value, so the shared tone and clip arguments stay as they are for
    // the other rows.
    auto with = [&](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string cover = make("cover.png", {"-f", "lavfi", "-i", "color=c=red:size=16x16", "-frames:v", "1"});
    ASSERT_FALSE(cover.empty());
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool pending;
        bool ok;
        int width, height, aspectNum, aspectDen, rateNum, rateDen;
    };
    const std::vector<std::string> clip = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=1"};
    // A cover picture in an MP3 does not count as video, so art.mp3 needs no record. Real video
    // without a record fails, and so does 4:4:4 video even with one. The pixel aspect 8/6 comes
    // back reduced to 4:3.
    const Case cases[] = {
        {"tone.wav", tone, false, true, 0, 0, 0, 0, 0, 0},
        {"art.mp3",
         with(tone, {"-i", cover, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v",
                     "attached_pic"}),
         false, true, 0, 0, 0, 0, 0, 0},
        {"clip.mkv", with(with(clip, tone), {"-vf", "setsar=8/6", "-c:v", "mpeg4", "-c:a", "pcm_s16le"}), true, true, 64, 48, 4, 3,
         25, 1},
        {"no record.mkv", with(with(clip, tone), {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}), false, false, 0, 0, 0, 0,
         0, 0},
        {"yuv444.mkv", with(with(clip, tone), {"-c:v", "ffv1", "-pix_fmt", "yuv444p", "-c:a", "pcm_s16le"}), true,
         false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, c.args);
        ASSERT_FALSE(path.empty());
        LFfmpegMediaFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        LMediaVideoFormat record;
        // The file is given the address of the local record, which FinishMediaSetup fills in
        // place, so the record has to live until that call is done.
        if (c.pending)
            file.SetPendingVideoFormat(&record);
        EXPECT_EQ(FinishMediaSetup(file), c.ok);
        // The zeros in the other rows are placeholders. The record is compared only where one was
        // set and the setup succeeded.
        if (!c.ok || !c.pending)
            continue;
        // Success also clears the pointer, so the file no longer refers to the caller's record.
        EXPECT_EQ(file.PendingVideoFormat(), nullptr);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_EQ(record.format, platform::media::PixelFormat::kYuv420p);
        EXPECT_EQ(record.aspectNum, c.aspectNum);
        EXPECT_EQ(record.aspectDen, c.aspectDen);
        EXPECT_EQ(record.rateNum, c.rateNum);
        EXPECT_EQ(record.rateDen, c.rateDen);
        EXPECT_EQ(record.timeBaseNum, 1);
        EXPECT_EQ(record.timeBaseDen, 1000); // Matroska's
        EXPECT_EQ(record.firstTime, 0);
    }
    LFfmpegMediaFile unopened;
    EXPECT_FALSE(FinishMediaSetup(unopened));
}

} // namespace
