// The H.264 and HEVC encoder of the own-container exports on libx264 and
// libx265: the automatic bit rate, the hand-over and its packets (length
// prefixes, records, byte stream, times, flags), checked against ffprobe and
// ffmpeg decoding what came out.

#include "video/encode/video_toolbox_encoder.h"

#include "image/codecs/codec_fixtures_helper.h"
#include "video/pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VideoToolboxEncoder, AutomaticBitRateTable)
{
    // Expected values: the table's rows, linear in the pixel count, the
    // frame-rate rule, rounded up, then the quality factor.
    const struct
    {
        int32_t width, height;
        double fps;
        uint32_t quality;
        uint32_t kbps;
    } rows[] = {
        {1920, 1080, 30, 3, 8192},    {1920, 1080, 60, 3, 12288}, {1920, 1080, 90, 3, 12288},
        {320, 240, 25, 3, 285},       {640, 480, 45, 3, 2157},    {1280, 720, 30, 3, 5120},
        {7680, 4320, 30, 3, 140903},  {1920, 1080, 30, 0, 2048},  {1920, 1080, 30, 1, 4096},
        {1920, 1080, 30, 2, 6144},    {1920, 1080, 30, 4, 12288}, {1920, 1080, 30, 7, 8192},
        {1280, 720, 120, 2, 5760},    {320, 240, 25, 1, 142},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AutomaticVideoBitRate(row.width, row.height, row.fps, row.quality), row.kbps)
            << row.width << "x" << row.height << " " << row.fps << " q" << row.quality;
    }
    // The property is kbps x 1024 x 1.1 with the fraction cut: 8192 gives 9227468.8, hence
    // 9227468.
    EXPECT_EQ(VideoBitRatePropertyValue(8192), 9227468u);
    EXPECT_EQ(VideoBitRatePropertyValue(285), 321024u);
}

// Gives each test a temporary folder for the streams handed to ffprobe and ffmpeg, and helpers
// that make frames, run the encoder and turn its output into a plain byte stream.
class EncoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/venc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all reports trouble here instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Export to Video's encoder block: automatic bit rate, quality 3, key
    // frames every 300, real time off.
    static VideoExportSettings Settings(int32_t container, uint32_t codec)
    {
        VideoExportSettings s;
        s.containerType = container;
        VideoEncoderParams p;
        p.automaticBitRate = 1;
        p.qualityLevel = 3;
        p.keyFrameIntervalFlag = 1;
        p.keyFrameInterval = 300;
        s.general.videoCodec = codec;
        s.general.video = p;
        // AVI takes its codec and parameters from its own block, the other containers from the
        // general one. Filling both lets a test name any container; for AVI the codec argument has
        // no say, choice 2 is what selects H.264.
        s.avi.codecChoice = 2;
        s.avi.h264 = p;
        return s;
    }

    // A moving gradient in any packed format; Y'CbCr formats get a grey ramp.
    static void MakeFrame(LFrameRecord* frame, int32_t pixelFormat, int32_t width, int32_t height, int index,
                          int64_t timeMs)
    {
        // A failed ASSERT returns from this function alone, which is why it is void and fills a
        // frame through a pointer; the calling test goes on.
        ASSERT_TRUE(frame->image.Create(LImageFormat::Make(pixelFormat, width, height)));
        // Starts as null pointers so that the chroma loop below can stop at the first plane a
        // format does not have.
        uint8_t* planes[4] = {};
        frame->image.GetPlanes(planes);
        const int bpp = LImageFormat::BitsPerPixel(pixelFormat) / 8;
        for (int32_t y = 0; y < height; y++) {
            uint8_t* row = planes[0] + uint64_t(y) * frame->image.strides[0];
            // Counts bytes, not pixels: a planar row has one byte per pixel, a packed one width x
            // bpp, so 1280 BGRA pixels make 5120 bytes.
            for (int32_t x = 0; x < width * (LImageFormat::IsPlanar(pixelFormat) ? 1 : bpp); x++)
                row[x] = uint8_t((x + y + index * 4) & 0xFF);
        }
        for (int plane = 1; plane < 3 && planes[plane]; plane++)
            std::memset(planes[plane], 128, frame->image.strides[plane] * uint64_t((height + 1) / 2));
        frame->timeMs = timeMs;
    }

    static std::vector<LMediaPacket> Drain(LVideoToolboxEncoder& encoder)
    {
        std::vector<LMediaPacket> packets;
        LMediaPacket p;
        // Takes packets until none is ready, so frames still inside the encoder are missed unless
        // Finish came first.
        while (encoder.GetPacket(p))
            packets.push_back(std::move(p));
        return packets;
    }

    // Encodes n frames at fps; the frames' times in ms are i x 1000 / fps.
    static std::vector<LMediaPacket> Encode(LVideoToolboxEncoder& encoder, int32_t pixelFormat, int32_t width,
                                            int32_t height, int n, double fps)
    {
        for (int i = 0; i < n; i++) {
            LFrameRecord frame;
            // The division is done in double and then cut, so 30 fps gives 0, 33, 66, 100.
            MakeFrame(&frame, pixelFormat, width, height, i, int64_t(i * 1000 / fps));
            EXPECT_TRUE(encoder.SubmitFrame(frame)) << i;
        }
        // Finish has to come before the drain, so that all frames have become packets by then.
        EXPECT_TRUE(encoder.Finish());
        return Drain(encoder);
    }

    // The parameter sets of a record, behind start codes.
    static Bytes RecordToAnnexB(const Bytes& record, bool hevc)
    {
        Bytes out;
        // Copies one parameter set and moves the position past it. The length is two bytes, high
        // byte first: 00 19 means 25 bytes, and the position advances by 27. Reading the length
        // with at() throws on a record that is too short.
        auto take = [&](size_t& at) {
            const size_t n = size_t(record.at(at)) << 8 | record.at(at + 1);
            out.insert(out.end(), {0, 0, 0, 1});
            out.insert(out.end(), record.begin() + long(at) + 2, record.begin() + long(at + 2 + n));
            at += 2 + n;
        };
        if (!hevc) {
            // In the H.264 record the low five bits of byte 5 count the SPS units, which start at
            // byte 6. One byte with the number of PPS units follows them.
            size_t at = 6;
            for (int i = 0; i < (record.at(5) & 0x1F); i++)
                take(at);
            const int pps = record.at(at++);
            for (int i = 0; i < pps; i++)
                take(at);
        } else {
            // In the HEVC record byte 22 counts the arrays, and the first starts at byte 23. An
            // array opens with a type byte and a two-byte unit count, the three bytes skipped
            // below.
            size_t at = 23;
            for (int a = 0; a < record.at(22); a++) {
                const int count = record.at(at + 1) << 8 | record.at(at + 2);
                at += 3;
                for (int i = 0; i < count; i++)
                    take(at);
            }
        }
        return out;
    }

    // Walks a length-prefixed packet; true when the last unit ends exactly at its end.
    static bool WalkEndsExactly(const Bytes& data, Bytes* annexB)
    {
        size_t at = 0;
        // One to three bytes left over end the loop with the position short of the size, so the
        // result is false. An empty packet gives true.
        while (at + 4 <= data.size()) {
            const size_t n = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                             data[at + 3];
            at += 4;
            // Subtracting from the size, which the position can't exceed here, avoids an overflow
            // that adding a huge length could cause. Units ahead of a bad one have already been
            // appended by then.
            if (n == 0 || n > data.size() - at)
                return false;
            if (annexB) {
                annexB->insert(annexB->end(), {0, 0, 0, 1});
                annexB->insert(annexB->end(), data.begin() + long(at), data.begin() + long(at + n));
            }
            at += n;
        }
        return at == data.size();
    }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a tool opens it. Writing a name again replaces the file, which the
        // tests that loop rely on.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }

    // codec,width,height,frames decoded.
    static std::string Probe(const std::string& path)
    {
        // Counting frames makes ffprobe decode the whole stream, so the last number shows what a
        // decoder got out of it, not what a header claims.
        return RunToolCapture({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                               "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path})
            .out;
    }

    std::string dir_;
};

TEST_F(EncoderTest, NinetyFramesOfH264ForMp4AreLengthPrefixedWithTheRecordFirst)
{
    LVideoToolboxEncoder encoder(Settings(kContainerMp4, kVideoCodecH264),
                                 LImageFormat::Make(kPixelFormatBGRA32, 1280, 720), 30.0);
    ASSERT_FALSE(encoder.Failed());
    EXPECT_FALSE(encoder.IsHevc());
    EXPECT_TRUE(encoder.LengthPrefixed());
    EXPECT_EQ(encoder.AverageBitRate(), 5120u);
    EXPECT_EQ(encoder.EncoderKeyInterval(), 300);
    // The record is there before the first frame.
    const Bytes record = encoder.GetCodecPrivateData();
    // Seven bytes cover the fixed start of the record and the count bytes read from it.
    ASSERT_GE(record.size(), 7u);
    EXPECT_EQ(record[0], 1);
    // These two bits hold the length size minus one: 3 means the four-byte prefixes that
    // WalkEndsExactly reads.
    EXPECT_EQ(record[4] & 3, 3);

    const std::vector<LMediaPacket> packets = Encode(encoder, kPixelFormatBGRA32, 1280, 720, 90, 30.0);
    ASSERT_EQ(packets.size(), 90u);
    // Encoding must not change the record, or a file header written from the early copy would no
    // longer fit the packets.
    EXPECT_EQ(encoder.GetCodecPrivateData(), record);
    EXPECT_EQ(encoder.PendingFrameCount(), 0u);
    // The record's parameter sets go in front, because a raw stream can't be decoded without them.
    Bytes annexB = RecordToAnnexB(record, false);
    for (size_t i = 0; i < packets.size(); i++) {
        const LMediaPacket& p = packets[i];
        EXPECT_TRUE(WalkEndsExactly(p.data, &annexB)) << i;
        EXPECT_EQ(p.timeNum, 1);
        EXPECT_EQ(p.timeDen, 1000);
        // Times are in units of 1/1000 s and come back as they were submitted: frame 2 has 66, not
        // 67.
        EXPECT_EQ(p.pts, int64_t(i * 1000 / 30)) << i;
        EXPECT_EQ(p.dts, p.pts) << i; // no reordering
        if (i == 0)
            EXPECT_EQ(p.flags, kPacketKeyFrame);
        else
            EXPECT_TRUE(p.flags == kPacketReferenced || p.flags == kPacketNotReferenced) << i << " " << p.flags;
    }
    // Only the first is a key frame: 90 frames are within the interval of 300.
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const LMediaPacket& p) { return p.flags & 1; }), 1);
    const std::string path = Write("mp4.h264", annexB);
    EXPECT_EQ(Probe(path), "h264,1280,720,90\n");
    // The path arrives as $0, so the shell does not have to parse it. Error output is merged into
    // the captured text, so a single decoder complaint makes the comparison fail.
    EXPECT_EQ(RunToolCapture({"sh", "-c", "ffmpeg -v error -i \"$0\" -f null - 2>&1", path}).out, "");
}

TEST_F(EncoderTest, AviPacketsAreAByteStreamWithParameterSetsOnKeyFrames)
{
    VideoExportSettings settings = Settings(kContainerAvi, kVideoCodecH264);
    // Changed in the AVI block, as the general block's interval is not the one used for this
    // container.
    settings.avi.h264.keyFrameInterval = 10;
    LVideoToolboxEncoder encoder(settings, LImageFormat::Make(kPixelFormatRGB24, 320, 240), 25.0);
    ASSERT_FALSE(encoder.Failed());
    EXPECT_FALSE(encoder.LengthPrefixed());
    EXPECT_EQ(encoder.AverageBitRate(), 285u);
    EXPECT_EQ(encoder.EncoderKeyInterval(), 10);
    const std::vector<LMediaPacket> packets = Encode(encoder, kPixelFormatRGB24, 320, 240, 30, 25.0);
    ASSERT_EQ(packets.size(), 30u);
    EXPECT_TRUE(encoder.GetCodecPrivateData().empty()); // never kept for the byte stream
    Bytes stream;
    int keys = 0;
    for (size_t i = 0; i < packets.size(); i++) {
        const Bytes& d = packets[i].data;
        // Fatal, because the slices of five and three bytes below would otherwise run past a short
        // packet.
        ASSERT_GE(d.size(), 8u);
        if (packets[i].flags & kPacketKeyFrame) {
            keys++;
            // 00 00 00 01 SPS, 00 00 00 01 PPS, then the slices behind 00 00 01.
            EXPECT_EQ(Bytes(d.begin(), d.begin() + 5), (Bytes{0, 0, 0, 1, 0x67})) << i;
            // The low five bits of the unit header give its type: 0x67 is an SPS (7), 0x68 a PPS
            // (8). The PPS is searched for, as its place depends on the length of the SPS.
            const Bytes ppsStart = {0, 0, 0, 1, 0x68};
            EXPECT_NE(std::search(d.begin(), d.end(), ppsStart.begin(), ppsStart.end()), d.end()) << i;
        } else {
            EXPECT_EQ(Bytes(d.begin(), d.begin() + 3), (Bytes{0, 0, 1})) << i;
        }
        stream.insert(stream.end(), d.begin(), d.end());
    }
    EXPECT_EQ(keys, 3); // frames 0, 10 and 20
    // Concatenated, the packets are a stream a decoder takes from its start.
    EXPECT_EQ(Probe(Write("avi.h264", stream)), "h264,320,240,30\n");
}

TEST_F(EncoderTest, HevcForMatroskaAndMp4)
{
    // For HEVC the record's arrival depends on the container: Matroska has it right after
    // construction, MP4 gets it while frames are encoded.
    const struct
    {
        int32_t container;
        bool recordBeforeFrames;
    } rows[] = {{kContainerMatroska, true}, {kContainerMp4, false}};
    for (const auto& row : rows) {
        LVideoToolboxEncoder encoder(Settings(row.container, kVideoCodecHevc),
                                     LImageFormat::Make(kPixelFormatBGRA32, 320, 240), 30.0);
        ASSERT_FALSE(encoder.Failed()) << row.container;
        EXPECT_TRUE(encoder.IsHevc());
        EXPECT_EQ(!encoder.GetCodecPrivateData().empty(), row.recordBeforeFrames) << row.container;
        const std::vector<LMediaPacket> packets = Encode(encoder, kPixelFormatBGRA32, 320, 240, 12, 30.0);
        ASSERT_EQ(packets.size(), 12u) << row.container;
        // Fetched after the frames, since for MP4 it was still empty before them.
        const Bytes record = encoder.GetCodecPrivateData();
        // 23 bytes are the fixed part of the record, up to and including the array count.
        ASSERT_GE(record.size(), 23u);
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record[21] & 3, 3); // 4-byte lengths
        EXPECT_EQ(record[1] & 0x1F, 1); // Main profile: the Main10 request on 8-bit frames
        EXPECT_EQ(record[22], 3);       // VPS, SPS, PPS
        Bytes annexB = RecordToAnnexB(record, true);
        for (const LMediaPacket& p : packets)
            EXPECT_TRUE(WalkEndsExactly(p.data, &annexB));
        EXPECT_EQ(packets[0].flags, kPacketKeyFrame);
        EXPECT_EQ(Probe(Write("out.hevc", annexB)), "hevc,320,240,12\n") << row.container;
    }
}

TEST_F(EncoderTest, EqualStampsDropTheSecondFrameWithSuccess)
{
    LVideoToolboxEncoder encoder(Settings(kContainerMp4, kVideoCodecH264),
                                 LImageFormat::Make(kPixelFormatBGRA32, 64, 48), 30.0);
    ASSERT_FALSE(encoder.Failed());
    // The repeated 33 and the 20 that goes back in time are both dropped, yet SubmitFrame returns
    // true for them. Five frames thus give three packets, and a caller can't read from the result
    // whether a frame was encoded.
    const int64_t times[] = {0, 33, 33, 20, 66};
    for (size_t i = 0; i < 5; i++) {
        LFrameRecord frame;
        MakeFrame(&frame, kPixelFormatBGRA32, 64, 48, int(i), times[i]);
        EXPECT_TRUE(encoder.SubmitFrame(frame)) << i;
    }
    // Frames without storage are refused.
    LFrameRecord empty;
    // Later than every stamp before it, so the refusal can only come from the missing storage.
    empty.timeMs = 100;
    EXPECT_FALSE(encoder.SubmitFrame(empty));
    ASSERT_TRUE(encoder.Finish());
    EXPECT_FALSE(encoder.Finish()); // the end is asked for once
    std::vector<int64_t> pts;
    for (const LMediaPacket& p : Drain(encoder))
        pts.push_back(p.pts);
    EXPECT_EQ(pts, (std::vector<int64_t>{0, 33, 66}));
    LFrameRecord late;
    // 200 is past the last stamp, so the frame is not turned away for its time.
    MakeFrame(&late, kPixelFormatBGRA32, 64, 48, 0, 200);
    EXPECT_TRUE(encoder.SubmitFrame(late)); // taken into a slot, never encoded after the end
}

TEST_F(EncoderTest, WithoutAnH264OrHevcChoiceTheEncoderFailsAndRefuses)
{
    VideoExportSettings mpeg4Avi = Settings(kContainerAvi, kVideoCodecH264);
    // Three ways to end without a usable codec: AVI whose own choice is not H.264 although the
    // general block says so, a codec other than the two supported, and a container that does not
    // use the general block's H.264.
    mpeg4Avi.avi.codecChoice = 0;
    VideoExportSettings vp8 = Settings(kContainerMatroska, kVideoCodecVp8);
    VideoExportSettings wmv = Settings(kContainerAsf, kVideoCodecH264);
    for (const VideoExportSettings* s : {&mpeg4Avi, &vp8, &wmv}) {
        // Construction does not throw; the failure shows in Failed(), and the calls below then
        // return false.
        LVideoToolboxEncoder encoder(*s, LImageFormat::Make(kPixelFormatBGRA32, 64, 48), 30.0);
        EXPECT_TRUE(encoder.Failed());
        LFrameRecord frame;
        MakeFrame(&frame, kPixelFormatBGRA32, 64, 48, 0, 0);
        EXPECT_FALSE(encoder.SubmitFrame(frame));
        EXPECT_FALSE(encoder.Finish());
        LMediaPacket p;
        EXPECT_FALSE(encoder.GetPacket(p));
    }
}

TEST_F(EncoderTest, EveryInputLayoutEncodesItsColoursTheRightWayRound)
{
    // Pure red in each layout; decoded by ffmpeg the picture's centre is red.
    const struct
    {
        int32_t format;
        // Bytes in memory order: red comes third in the BGR layouts and first in the RGB ones. In
        // RGB565 pure red is 0xF800, stored low byte first as 00 F8.
        Bytes pixel;
    } rows[] = {
        {kPixelFormatBGRA32, {0, 0, 255, 255}}, {kPixelFormatBGR24, {0, 0, 255}},
        {kPixelFormatRGBA32, {255, 0, 0, 255}}, {kPixelFormatRGB24, {255, 0, 0}},
        {kPixelFormatRGB565, {0x00, 0xF8}},
    };
    for (const auto& row : rows) {
        LVideoToolboxEncoder encoder(Settings(kContainerAvi, kVideoCodecH264),
                                     LImageFormat::Make(row.format, 64, 48), 30.0);
        ASSERT_FALSE(encoder.Failed()) << row.format;
        for (int i = 0; i < 2; i++) {
            LFrameRecord frame;
            ASSERT_TRUE(frame.image.Create(LImageFormat::Make(row.format, 64, 48)));
            uint8_t* pixels = frame.image.GetPixels();
            for (int32_t y = 0; y < 48; y++)
                for (int32_t x = 0; x < 64; x++)
                    std::memcpy(pixels + uint64_t(y) * frame.image.strides[0] + size_t(x) * row.pixel.size(),
                                row.pixel.data(), row.pixel.size());
            frame.timeMs = i * 33;
            ASSERT_TRUE(encoder.SubmitFrame(frame));
        }
        ASSERT_TRUE(encoder.Finish());
        Bytes stream;
        for (const LMediaPacket& p : Drain(encoder))
            stream.insert(stream.end(), p.data.begin(), p.data.end());
        const std::string path = Write("colour.h264", stream);
        const std::string rgb = RunToolCapture({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                                                "rawvideo", "-pix_fmt", "rgb24", "-"})
                                    .out;
        ASSERT_EQ(rgb.size(), 64u * 48 * 3) << row.format;
        // Row 24, column 32 at three bytes a pixel: (24 x 64 + 32) x 3 = 4704.
        const size_t centre = (24 * 64 + 32) * 3;
        // The cast matters where char is signed: a red of 255 would otherwise compare as -1. The
        // limits of 200 and 60 leave room for lossy coding, while swapped channels would still put
        // the high value into the third byte.
        EXPECT_GT(uint8_t(rgb[centre]), 200) << row.format;
        EXPECT_LT(uint8_t(rgb[centre + 1]), 60) << row.format;
        EXPECT_LT(uint8_t(rgb[centre + 2]), 60) << row.format;
    }
}

TEST_F(EncoderTest, OddPlanarPicturesAndShortKeyIntervals)
{
    // Without an interval of its own the encoder puts key frames 0.1 s apart.
    VideoExportSettings settings = Settings(kContainerMatroska, kVideoCodecH264);
    // With the flag off the 300 set by the helper is ignored: 0.1 s at 30 fps is 3 frames, so
    // frames 0, 3 and 6 are key frames.
    settings.general.video.keyFrameIntervalFlag = 0;
    LVideoToolboxEncoder encoder(settings, LImageFormat::Make(kPixelFormatI420, 99, 71), 30.0);
    ASSERT_FALSE(encoder.Failed());
    EXPECT_EQ(encoder.EncoderKeyInterval(), 3);
    const std::vector<LMediaPacket> packets = Encode(encoder, kPixelFormatI420, 99, 71, 9, 30.0);
    ASSERT_EQ(packets.size(), 9u);
    for (size_t i = 0; i < packets.size(); i++)
        EXPECT_EQ((packets[i].flags & kPacketKeyFrame) != 0, i % 3 == 0) << i;
    Bytes annexB = RecordToAnnexB(encoder.GetCodecPrivateData(), false);
    for (const LMediaPacket& p : packets)
        EXPECT_TRUE(WalkEndsExactly(p.data, &annexB));
    // 4:2:0 wants even sizes: the picture is coded one pixel larger each way.
    EXPECT_EQ(Probe(Write("odd.h264", annexB)), "h264,100,72,9\n");
}

} // namespace
