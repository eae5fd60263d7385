/*
 * Exercises the media layer against the FFmpeg libraries installed on the machine. The loader
 * cases run in child processes, because the library table is built once per process, and report
 * through their exit code. The other tests, apart from the lock manager's, load the libraries in
 * the test process first. They follow the media path: a Picture is scaled or painted, a
 * VideoEncoder turns it into MediaPackets, a MediaWriter puts those in a file, and a VideoDecoder
 * reads the file back. Expected values come from formulas, frame numbers or the ffmpeg tools.
 */
#include "platform/media/audio_decoder.h"
#include "platform/media/codec_component.h"

#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>
#include <string>
#include <thread>
#include <vector>

using namespace platform::media;

namespace {

// A folder removed with its contents when the test ends.
struct ScratchFolder
{
    ScratchFolder()
    {
        // Has to be a writable array: mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/klangor-codec-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, which in a destructor
        // would end the program.
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const char* name) const { return path + "/" + name; }
    std::string path;
};

// Where the system keeps a library of this soname; "" when nowhere we look.
std::string SystemLibrary(const char* soname)
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        std::string path = std::string(dir) + "/" + soname;
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return "";
}

// The order is shared with LoaderCase::present and the opened array in RunLoaderCase: index i must
// mean the same library in all three.
constexpr const char* kSonames[] = {"libavutil.so.57", "libswscale.so.6", "libswresample.so.4", "libavcodec.so.59",
                                    "libavformat.so.59"};

// One set of libraries and what should follow from it. Resampling has its own flag because the
// table can resolve without libswresample.
struct LoaderCase
{
    const char* name;
    bool present[5]; // avutil, swscale, swresample, avcodec, avformat
    bool resolved;
    bool resampling;
};

// Ends the child with code 1, which the parent's EXPECT_EXIT takes as a failure. The message on
// stderr names the case and the check.
void Fail(const char* name, const char* what)
{
    fprintf(stderr, "%s: %s\n", name, what);
    _exit(1);
}

// Runs in a fresh child: the table is built once per process.
void RunLoaderCase(const LoaderCase& c)
{
    ScratchFolder folder;
    // A library counts as missing when the folder has no link to it.
    for (int i = 0; i < 5; i++)
        if (c.present[i] && symlink(SystemLibrary(kSonames[i]).c_str(), folder.File(kSonames[i]).c_str()) != 0)
            Fail(c.name, "no symlink");
    // Comes before any call that could build the table, as a later change of folder would have no
    // effect on it.
    SetCodecComponentFolderForTesting(folder.path.c_str());
    const CodecComponentState s = GetCodecComponentState();
    const bool opened[5] = {s.avutil, s.swscale, s.swresample, s.avcodec, s.avformat};
    for (int i = 0; i < 5; i++)
        if (opened[i] != c.present[i])
            Fail(c.name, kSonames[i]);
    if (s.resolved != c.resolved || LoadCodecLibraries() != c.resolved)
        Fail(c.name, "resolved");
    if (s.resampling != c.resampling)
        Fail(c.name, "resampling state");
    if (s.formatsRegistered || s.lockManagerInstalled)
        Fail(c.name, "5.1 has no registration or lock manager");

    // Every operation but resampling works exactly when the table resolved.
    if ((std::string(CodecName(CodecId::kH264)) == "h264") != c.resolved)
        Fail(c.name, "codec name");
    if (IsEncoderAvailable(CodecId::kPcmS16) != c.resolved)
        Fail(c.name, "encoder lookup");
    // Allocate or Scale may be the step that fails without the libraries; either way the picture
    // counts as not scaled.
    Picture rgb, yuv;
    const bool scaled = rgb.Allocate(PixelFormat::kRgb24, 16, 16) && yuv.Allocate(PixelFormat::kYuv420p, 8, 8) &&
                        Scaler().Scale(rgb, yuv);
    if (scaled != c.resolved)
        Fail(c.name, "scaling");
    // The per-call planar scaler: its context is looked up in libswscale, its scale entry in the table.
    std::vector<uint8_t> from(16 * 16 * 3 / 2, 77), to(8 * 8 * 3 / 2, 0);
    FramePlanes in, out;
    in.width = in.height = 16, out.width = out.height = 8;
    // Planes lie one after the other. The 16 by 16 luma takes 256 bytes and each chroma plane 64,
    // so they start at 0, 256 and 320; at 8 by 8 the starts are 0, 64 and 80.
    for (int k = 0; k < 3; ++k) {
        in.planes[k] = from.data() + (k == 0 ? 0 : k == 1 ? 256 : 320);
        in.strides[k] = k ? 8 : 16;
        out.planes[k] = to.data() + (k == 0 ? 0 : k == 1 ? 64 : 80);
        out.strides[k] = k ? 4 : 8;
    }
    // The output starts as zeros and holds 96 bytes, so a 77 in byte 95 shows that the last chroma
    // plane was written to its end.
    if (ScaleFramePlanes(FramePlaneFormat::kYuv420p, 4, in, out) != c.resolved || (c.resolved && to[95] != 77))
        Fail(c.name, "planar scaling");
    // Follows the resampling flag and not the resolved one, so it must fail in the case where just
    // libswresample is missing.
    Resampler resampler;
    if (resampler.Open(48000, 2, 44100, 2) != c.resampling)
        Fail(c.name, "resampler");
    _exit(0);
}

TEST(CodecComponentLoader, EachLibrarySetLoadsWhatTheStopRulesAllow)
{
    // In this style the child starts the test binary afresh instead of continuing from a fork, so
    // it cannot inherit a table this process has already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Checked up front, so a library absent from the machine is named here and not reported as a
    // loader failure.
    for (const char* soname : kSonames)
        ASSERT_FALSE(SystemLibrary(soname).empty()) << soname;
    // Without libswresample the table still resolves; without one of the other four it does not. A
    // gap does not keep the rest from opening: with libavutil missing, the other four must still
    // be reported as opened.
    const LoaderCase cases[] = {
        {"none", {false, false, false, false, false}, false, false},
        {"all five", {true, true, true, true, true}, true, true},
        {"no libswresample", {true, true, false, true, true}, true, false},
        {"no libswscale", {true, false, true, true, true}, false, false},
        {"no libavutil", {false, true, true, true, true}, false, false},
        {"no libavcodec", {true, true, true, false, true}, false, false},
        {"no libavformat", {true, true, true, true, false}, false, false},
    };
    for (const LoaderCase& c : cases)
        EXPECT_EXIT(RunLoaderCase(c), testing::ExitedWithCode(0), "") << c.name;
}

TEST(CodecComponentLoader, LockManagerCreatesLocksAndDestroysRecursiveMutexes)
{
    void* mutex = nullptr;
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 0));
    ASSERT_NE(nullptr, mutex);
    // The handle is cast to its real type so the test can probe the lock directly. The pointer
    // also serves for comparison later on.
    auto* m = static_cast<std::recursive_mutex*>(mutex);
    // Probes from a second thread, because the owning thread would get a recursive mutex again and
    // learn nothing. A successful try is undone on the same thread, as a mutex must be unlocked by
    // the thread that locked it.
    auto heldElsewhere = [m] {
        bool got = false;
        std::thread([&] {
            got = m->try_lock();
            if (got)
                m->unlock();
        }).join();
        return !got;
    };
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 1));
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 1)); // recursive: the same thread again
    EXPECT_TRUE(heldElsewhere());
    // Two locks need two unlocks: after this first one the mutex is still held.
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 2));
    EXPECT_TRUE(heldElsewhere());
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 2));
    EXPECT_FALSE(heldElsewhere());
    for (int op : {4, 7, -1})
        EXPECT_EQ(0, FFmpegLockManager(&mutex, op));
    EXPECT_EQ(m, mutex); // other ops leave it alone
    // The mutex has been unlocked as often as it was locked, as destroying a held one is
    // undefined. From here on m dangles.
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 3));
    EXPECT_EQ(nullptr, mutex);
    EXPECT_EQ(0, FFmpegLockManager(&mutex, 3)); // a null one is left alone
}

TEST(CodecIds, StoredNumbersMapToTheCodecsFfmpegNames)
{
    ASSERT_TRUE(LoadCodecLibraries());
    // Short names as `ffmpeg -codecs` lists them.
    const struct
    {
        uint32_t number;
        const char* name;
    } rows[] = {
        {1, "mpeg1video"},  {2, "mpeg2video"},     {5, "h263"},       {6, "rv10"},       {7, "rv20"},
        {13, "mpeg4"},      {19, "wmv2"},          {22, "flv1"},      {25, "dvvideo"},   {26, "huffyuv"},
        {28, "h264"},       {31, "theora"},        {98, "gif"},       {108, "amv"},      {141, "vp8"},
        {169, "vp9"},       {0x48323635, "hevc"},  {0x41563031, "av1"}, {0x10000, "pcm_s16le"},
        {0x11013, "adpcm_ima_amv"}, {0x12000, "amr_nb"}, {0x15000, "mp2"}, {0x15001, "mp3"},
        {0x15002, "aac"},   {0x15003, "ac3"},      {0x15005, "vorbis"}, {0x15008, "wmav2"},
    };
    // Checked in both directions, so a number read from storage can be written back unchanged.
    for (const auto& r : rows) {
        const CodecId id = CodecIdFromLegacyNumber(r.number);
        EXPECT_STREQ(r.name, CodecName(id)) << std::hex << r.number;
        EXPECT_EQ(r.number, LegacyNumberOf(id)) << r.name;
    }
    for (uint32_t unknown : {0u, 3u, 4u, 0x15004u, 0x12001u})
        EXPECT_EQ(CodecId::kNone, CodecIdFromLegacyNumber(unknown)) << unknown;
    // The name of no codec is an empty string, not a null pointer.
    EXPECT_STREQ("", CodecName(CodecId::kNone));
}

TEST(Pictures, FillLaysPlanesOverTheCallersBufferAndCopyMovesPixels)
{
    ASSERT_TRUE(LoadCodecLibraries());
    // Contiguous sizes: w*h luma plus two chroma planes of ceil(w/2)*ceil(h/2); 3 bytes a pixel for RGB.
    EXPECT_EQ(64 * 48 * 3 / 2, Picture::BufferSize(PixelFormat::kYuv420p, 64, 48));
    // Odd sides round up: 15 luma bytes plus two chroma planes of 3 by 2 make 27.
    EXPECT_EQ(5 * 3 + 2 * 3 * 2, Picture::BufferSize(PixelFormat::kYuv420p, 5, 3));
    EXPECT_EQ(7 * 5 * 3, Picture::BufferSize(PixelFormat::kRgb24, 7, 5));
    EXPECT_EQ(-1, Picture::BufferSize(PixelFormat::kRgb24, 0, 5));

    std::vector<uint8_t> buffer(size_t(Picture::BufferSize(PixelFormat::kYuv420p, 6, 4)));
    // The buffer has 24 + 6 + 6 = 36 bytes and 35 * 7 = 245 still fits a byte, so all values
    // differ and a byte from the wrong place shows.
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = uint8_t(i * 7);
    Picture over;
    ASSERT_TRUE(over.Fill(buffer.data(), PixelFormat::kYuv420p, 6, 4));
    // Fill copies nothing: the plane pointers lead into the caller's buffer, which must therefore
    // outlive the picture.
    EXPECT_EQ(buffer.data(), over.Plane(0));
    EXPECT_EQ(buffer.data() + 24, over.Plane(1));
    EXPECT_EQ(buffer.data() + 24 + 6, over.Plane(2));
    EXPECT_EQ(6, over.Stride(0));
    EXPECT_EQ(3, over.Stride(1));

    Picture copy;
    ASSERT_TRUE(copy.Allocate(PixelFormat::kYuv420p, 6, 4));
    ASSERT_TRUE(copy.CopyFrom(over));
    buffer.assign(buffer.size(), 0); // the copy owns its pixels
    // Reading a plane as one run relies on rows without padding in the allocated picture. The
    // third plane starts at byte 30, hence the offset in the next loop.
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(uint8_t(i * 7), copy.Plane(0)[i]);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(uint8_t((30 + i) * 7), copy.Plane(2)[i]);
    Picture other;
    ASSERT_TRUE(other.Allocate(PixelFormat::kYuv420p, 6, 6));
    EXPECT_FALSE(other.CopyFrom(copy)); // another size
}

// Limited-range BT.601, the scaler's default matrix.
struct Yuv
{
    double y, u, v;
};
// The luma weights add up to 219, so white gives 16 + 219 = 235. Each chroma row adds up to 0, so
// greys stay at 128, and pure blue reaches u = 240. Results stay unrounded.
Yuv Bt601(int r, int g, int b)
{
    return {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0, 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0,
            128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0};
}

TEST(Scaler, SolidColoursConvertByTheBt601FormulaAtAnySize)
{
    ASSERT_TRUE(LoadCodecLibraries());
    const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {255, 255, 255}};
    // One scaler serves all the conversions, so it must follow the output size as that switches
    // between 64 by 48 and 32 by 24.
    Scaler scaler;
    for (const auto& c : colours) {
        Picture rgb;
        ASSERT_TRUE(rgb.Allocate(PixelFormat::kRgb24, 64, 48));
        for (int i = 0; i < 64 * 48; i++)
            for (int k = 0; k < 3; k++)
                rgb.Plane(0)[i * 3 + k] = uint8_t(c[k]);
        const Yuv want = Bt601(c[0], c[1], c[2]);
        for (int size : {64, 32}) {
            Picture yuv;
            ASSERT_TRUE(yuv.Allocate(PixelFormat::kYuv420p, size, size * 3 / 4));
            ASSERT_TRUE(scaler.Scale(rgb, yuv));
            // Samples the centre, away from the edges. At size 64 that is row 24, column 32 in
            // luma and row 12, column 16 in chroma, whose planes have half the width and height.
            const int mid = (size * 3 / 8) * yuv.Stride(0) + size / 2;
            const int midC = (size * 3 / 16) * yuv.Stride(1) + size / 4;
            EXPECT_NEAR(want.y, yuv.Plane(0)[mid], 1.5) << c[0] << "," << c[1] << "," << c[2] << " at " << size;
            EXPECT_NEAR(want.u, yuv.Plane(1)[midC], 1.5);
            EXPECT_NEAR(want.v, yuv.Plane(2)[midC], 1.5);
        }
    }
}

TEST(Resampler, MovesASineToTheNewRateKeepingLevelAndChannels)
{
    ASSERT_TRUE(LoadCodecLibraries());
    Resampler resampler;
    ASSERT_TRUE(resampler.Open(48000, 2, 44100, 2));
    // 0.1 s of 1 kHz at 0.5 on the left, silence on the right.
    const int inFrames = 4800;
    std::vector<float> in(size_t(inFrames) * 2, 0.0f);
    // Samples are interleaved, so even indices are the left channel.
    for (int i = 0; i < inFrames; i++)
        in[size_t(i) * 2] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000.0));
    std::vector<float> out(size_t(8192) * 2);
    // Counts are in frames, one sample for each channel, and a negative result means failure.
    int got = resampler.Convert(in.data(), inFrames, out.data(), 8192);
    ASSERT_GE(got, 0);
    // A null input flushes what the filter still holds. It is appended after the got * 2 floats
    // already written; without it the total would fall short.
    int tail = resampler.Convert(nullptr, 0, out.data() + size_t(got) * 2, 8192 - got);
    ASSERT_GE(tail, 0);
    got += tail;
    EXPECT_NEAR(4410, got, 2); // 4800 * 44100 / 48000
    // Away from the edges: RMS 0.5 / sqrt(2) on the left, nothing on the right,
    // and 1 kHz still: two zero crossings a period.
    double left = 0, right = 0;
    int crossings = 0, n = 0;
    // Skips 441 frames, ten periods, at either end, where the filter starts and runs out. With
    // 4410 frames 3528 remain, which makes 160 crossings.
    for (int i = 441; i < got - 441; i++, n++) {
        left += double(out[size_t(i) * 2]) * out[size_t(i) * 2];
        right += double(out[size_t(i) * 2 + 1]) * out[size_t(i) * 2 + 1];
        if ((out[size_t(i) * 2] < 0) != (out[size_t(i - 1) * 2] < 0))
            crossings++;
    }
    EXPECT_NEAR(0.5 / std::sqrt(2.0), std::sqrt(left / n), 0.005);
    EXPECT_LT(std::sqrt(right / n), 1e-4);
    EXPECT_NEAR(2.0 * 1000.0 * n / 44100.0, crossings, 2);
}

// A test picture whose pixels depend on the frame number.
void PaintFrame(Picture& p, int frame)
{
    // Luma wraps at 256 and repeats after 16 frames, more than the 12 painted in a test here. The
    // chroma loops assume 4:2:0 planes of half the width and height, and give each plane one flat
    // value.
    for (int y = 0; y < p.Height(); y++)
        for (int x = 0; x < p.Width(); x++)
            p.Plane(0)[y * p.Stride(0) + x] = uint8_t((x * 4 + y * 2 + frame * 16) & 0xff);
    for (int plane = 1; plane < 3; plane++)
        for (int y = 0; y < p.Height() / 2; y++)
            for (int x = 0; x < p.Width() / 2; x++)
                p.Plane(plane)[y * p.Stride(plane) + x] = uint8_t(128 + plane * frame);
}

TEST(VideoEncoder, SendAndReceiveGiveEveryFrameWithItsTimeAndKeyFlagThenDrain)
{
    ASSERT_TRUE(LoadCodecLibraries());
    VideoEncoderSettings settings;
    settings.codec = CodecId::kMpeg4;
    settings.width = 64;
    settings.height = 48;
    settings.rateNum = 10;
    settings.keyInterval = 5;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Prepare(settings));
    // A refused option must leave the encoder usable. Options go between Prepare and Open.
    EXPECT_FALSE(encoder.SetOption("no-such-option", 1));
    ASSERT_TRUE(encoder.SetOption("bf", 0)); // no reordering: packets come in frame order
    ASSERT_TRUE(encoder.Open());
    ASSERT_EQ(PixelFormat::kYuv420p, encoder.InputFormat());

    Picture picture;
    ASSERT_TRUE(picture.Allocate(PixelFormat::kYuv420p, 64, 48));
    std::vector<MediaPacket> packets;
    MediaPacket packet;
    const int frames = 12;
    for (int i = 0; i < frames; i++) {
        PaintFrame(picture, i);
        ASSERT_TRUE(encoder.Send(&picture, i));
        // A Send need not yield exactly one packet, so packets are taken until there are none.
        while (encoder.Receive(&packet))
            packets.push_back(packet);
    }
    // A null picture ends the stream and releases the frames the encoder held back.
    ASSERT_TRUE(encoder.Send(nullptr, 0)); // drain
    while (encoder.Receive(&packet))
        packets.push_back(packet);
    EXPECT_TRUE(encoder.Drained());
    ASSERT_EQ(size_t(frames), packets.size());
    for (int i = 0; i < frames; i++) {
        EXPECT_EQ(i, packets[size_t(i)].Pts());
        // With an interval of 5, frames 0, 5 and 10 are key frames.
        EXPECT_EQ(i % 5 == 0, packets[size_t(i)].IsKey()) << i;
        EXPECT_GT(packets[size_t(i)].Size(), 0);
    }
    // A wrong picture size is refused, not coded.
    VideoEncoder other;
    ASSERT_TRUE(other.Prepare(settings));
    ASSERT_TRUE(other.Open());
    Picture small;
    ASSERT_TRUE(small.Allocate(PixelFormat::kYuv420p, 32, 24));
    EXPECT_FALSE(other.Send(&small, 0));
}

TEST(MediaPacket, ACopyOutlivesItsSourceAndTheEncoder)
{
    ASSERT_TRUE(LoadCodecLibraries());
    std::vector<uint8_t> bytes;
    MediaPacket copy;
    {
        VideoEncoderSettings settings;
        settings.codec = CodecId::kMpeg4;
        settings.width = 32;
        settings.height = 32;
        VideoEncoder encoder;
        ASSERT_TRUE(encoder.Prepare(settings) && encoder.Open());
        Picture picture;
        ASSERT_TRUE(picture.Allocate(PixelFormat::kYuv420p, 32, 32));
        PaintFrame(picture, 3);
        ASSERT_TRUE(encoder.Send(&picture, 7));
        // Draining makes sure the single frame comes out even if the encoder would wait for more
        // input.
        ASSERT_TRUE(encoder.Send(nullptr, 0));
        MediaPacket source;
        ASSERT_TRUE(encoder.Receive(&source));
        // Keeps the bytes apart from both packets, to compare with once the source is cleared and
        // the encoder destroyed.
        bytes.assign(source.Data(), source.Data() + source.Size());
        copy = source;
        source.Clear();
        EXPECT_EQ(0, source.Size());
    }
    ASSERT_EQ(int(bytes.size()), copy.Size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.Data()));
    EXPECT_EQ(7, copy.Pts());
    EXPECT_TRUE(copy.IsKey());
}

TEST(VideoDecoder, BestEffortTimesAndASeekThatDropsWhatTheDecoderHeld)
{
    ASSERT_TRUE(LoadCodecLibraries());
    ScratchFolder folder;
    const std::string path = folder.File("t.mkv");
    // 2 s at 10 frames a second, a key frame every 5; Matroska counts milliseconds.
    ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc=size=64x48:rate=10:duration=2", "-c:v", "mpeg4", "-g", "5", "-bf", "0", path}));
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    EXPECT_EQ(64, decoder.Width());
    EXPECT_EQ(48, decoder.Height());
    ASSERT_EQ(PixelFormat::kYuv420p, decoder.Format());
    ASSERT_EQ(1, decoder.TimeBaseNum());
    ASSERT_EQ(1000, decoder.TimeBaseDen());

    std::vector<std::vector<uint8_t>> lumas;
    Picture picture;
    int64_t time = -1;
    while (decoder.Read(&picture, &time)) {
        // The number of pictures stored so far is the index of this one: at 10 frames a second
        // frame n is due at n * 100 ms.
        EXPECT_EQ(int64_t(lumas.size()) * 100, time);
        // Taking 64 * 48 bytes in one run relies on a luma stride of 64.
        lumas.emplace_back(picture.Plane(0), picture.Plane(0) + 64 * 48);
    }
    ASSERT_EQ(20u, lumas.size());

    // 1.2 s lies after the key frame at 1.0 s; reading on from there gives
    // frame 10's picture, not one the decoder still held from the end.
    ASSERT_TRUE(decoder.Seek(1200));
    // The decoder had already reached the end, so the seek must also lift that state. Key frames
    // lie at 0, 500, 1000 and 1500 ms, and the last one not after 1200 is 1000.
    ASSERT_TRUE(decoder.Read(&picture, &time));
    EXPECT_EQ(1000, time);
    EXPECT_EQ(lumas[10], std::vector<uint8_t>(picture.Plane(0), picture.Plane(0) + 64 * 48));
    ASSERT_TRUE(decoder.Read(&picture, &time));
    EXPECT_EQ(1100, time);
    // Frame 11 is not a key frame, so its picture matches just when frame 10 was decoded properly
    // as its reference.
    EXPECT_EQ(lumas[11], std::vector<uint8_t>(picture.Plane(0), picture.Plane(0) + 64 * 48));
}

TEST(MediaWriter, EncodedFramesLandInTheContainerAtTheirTimes)
{
    ASSERT_TRUE(LoadCodecLibraries());
    ScratchFolder folder;
    const std::string path = folder.File("out.mkv");
    VideoEncoderSettings settings;
    settings.codec = CodecId::kMpeg4;
    settings.width = 64;
    settings.height = 48;
    settings.rateNum = 10;
    settings.keyInterval = 5;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Prepare(settings) && encoder.SetOption("bf", 0) && encoder.Open());
    MediaWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    // The encoder is open by now, and the stream is added before the header is written. The
    // returned index tells Write where a packet belongs.
    const int stream = writer.AddStream(encoder);
    ASSERT_EQ(0, stream);
    ASSERT_TRUE(writer.WriteHeader());
    Picture picture;
    ASSERT_TRUE(picture.Allocate(PixelFormat::kYuv420p, 64, 48));
    MediaPacket packet;
    // The thirteenth round sends null, so packets released by the drain go through the same write
    // loop.
    for (int i = 0; i <= 12; i++) {
        if (i < 12)
            PaintFrame(picture, i);
        ASSERT_TRUE(encoder.Send(i < 12 ? &picture : nullptr, i));
        while (encoder.Receive(&packet)) {
            ASSERT_TRUE(writer.Write(stream, packet));
            EXPECT_GT(packet.Size(), 0); // the writer took a copy: the packet is still ours
        }
    }
    ASSERT_TRUE(writer.Finish());

    // ffprobe counts the frames; our decoder reads their times back in milliseconds.
    std::string count;
    FILE* probe = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames,codec_name -of csv=p=0 '" + path + "'").c_str(), "r");
    ASSERT_NE(nullptr, probe);
    char line[256];
    while (fgets(line, sizeof line, probe))
        count += line;
    pclose(probe);
    // One line with the codec name and the number of frames decoded; ffprobe prints fields in its
    // own order, not the order asked for.
    EXPECT_EQ("mpeg4,12\n", count);
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    int64_t time = -1;
    for (int i = 0; i < 12; i++) {
        ASSERT_TRUE(decoder.Read(&picture, &time)) << i;
        // The encoder counted in frames, the file in milliseconds, so frame 3 must come back as
        // 300.
        EXPECT_EQ(i * 100, time);
    }
    EXPECT_FALSE(decoder.Read(&picture, &time));
}

TEST(MediaWriter, AnUnfinishedFileIsRemoved)
{
    ASSERT_TRUE(LoadCodecLibraries());
    ScratchFolder folder;
    const std::string path = folder.File("out.mkv");
    VideoEncoderSettings settings;
    settings.codec = CodecId::kMpeg4;
    settings.width = 32;
    settings.height = 32;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Prepare(settings) && encoder.Open());
    {
        MediaWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str()));
        ASSERT_EQ(0, writer.AddStream(encoder));
        ASSERT_TRUE(writer.WriteHeader());
        // The file exists once the header is written, so its absence later means it was removed.
        EXPECT_EQ(0, access(path.c_str(), F_OK));
    }
    // The writer went out of scope without Finish. The scratch folder is still there, so the file
    // cannot have vanished along with it.
    EXPECT_NE(0, access(path.c_str(), F_OK));
}

} // namespace
