// OpenMediaFileAudio on files made by ffmpeg at test time: every track,
// uncompressed or not, opens through the codec component's sample ring and
// equals ffmpeg's own integer decode divided by the ring's scales;
// refused, missing and empty files give the null stream without loading it.

#include "audio/io/mp4/media_file_audio.h"

#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/mp4/mp4_box_builder.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"
#include "child_mode.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Whether FFmpeg's container library is mapped into this process (asking the
// loader's own state would load it).
bool CodecComponentLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libavformat") != std::string::npos)
            return true;
    return false;
}

// Opens each path (by OpenMediaFileAudio, or by the open dispatch with it as
// the video stage: args[0] "direct" or "dispatch"), reads what opened whole,
// and answers 1 when that mapped the container library, else 0. Run in a
// fresh process: an earlier test that opened a compressed movie leaves the
// library mapped in this one.
int OpenAndTellWhetherTheComponentLoaded(const std::vector<std::string>& args)
{
    if (args.empty())
        return 2;
    LNullTaskContext ctx;
    const LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    stages.video = OpenMediaFileAudio;
    SetOpenStages(stages);
    for (size_t i = 1; i < args.size(); i++) {
        LSoundSource s;
        if (args[0] == "dispatch")
            OpenSoundFileForEffect(&ctx, s, args[i].c_str(), false);
        else
            OpenMediaFileAudio(s, &ctx, args[i].c_str());
        if (s->GetStatus() == kStreamOk) {
            ReadWholeStream(s);
            s->Seek(s->GetLength() / 2);
            std::vector<float> block(size_t(2 * s->GetChannels()));
            s->Read(block.data(), 2);
        }
    }
    SetOpenStages(saved);
    return CodecComponentLoaded() ? 1 : 0;
}
const childmode::Register kOpenMode("media-file-audio-open", &OpenAndTellWhetherTheComponentLoaded);

// Whether opening the paths (stage "direct" or "dispatch") loads the codec
// component, asked of a fresh process.
::testing::AssertionResult OpeningLoadsNoComponent(const std::string& stage,
                                                   const std::vector<std::string>& paths)
{
    std::vector<std::string> args = {stage};
    args.insert(args.end(), paths.begin(), paths.end());
    const int answer = childmode::RunInFreshProcess("media-file-audio-open", args);
    if (answer == 0)
        return ::testing::AssertionSuccess();
    if (answer == 1)
        return ::testing::AssertionFailure() << "opening mapped libavformat (the codec component)";
    return ::testing::AssertionFailure() << "the fresh process that opens the files ended with " << answer;
}

// A stereo tone of the given length, encoded by ffmpeg with the codec.
std::string MakeMovie(const IoTestFolder& dir, const std::string& name, const std::string& codec,
                      const std::vector<std::string>& extra = {}, double seconds = 1.0, int rate = 22050)
{
    std::string path = dir.File(name);
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=f=440:d=" + std::to_string(seconds) + ":r=" + std::to_string(rate),
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=f=997:d=" + std::to_string(seconds) + ":r=" + std::to_string(rate),
                                     "-filter_complex",
                                     "[0][1]amerge=inputs=2",
                                     "-c:a",
                                     codec};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    EXPECT_TRUE(RunReferenceTool(args)) << name;
    return path;
}

// ffmpeg's decode of the file in an integer (or float) raw format, divided
// by scale (after subtracting offset for unsigned bytes).
std::vector<double> IntegerDecode(const std::string& path, const std::string& format, double scale)
{
    std::string raw;
    EXPECT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", format, "-"}, &raw));
    std::vector<double> v;
    const char* p = raw.data();
    if (format == "s16le")
        for (size_t i = 0; i + 2 <= raw.size(); i += 2) {
            int16_t x;
            memcpy(&x, p + i, 2);
            v.push_back(x / scale);
        }
    else if (format == "s32le")
        for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
            int32_t x;
            memcpy(&x, p + i, 4);
            v.push_back(x / scale);
        }
    else if (format == "u8")
        for (char c : raw)
            v.push_back((int(uint8_t(c)) - 128) / scale);
    else if (format == "f32le")
        for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
            float x;
            memcpy(&x, p + i, 4);
            v.push_back(x / scale);
        }
    else if (format == "f64le")
        for (size_t i = 0; i + 8 <= raw.size(); i += 8) {
            double x;
            memcpy(&x, p + i, 8);
            v.push_back(double(float(x)) / scale);
        }
    return v;
}

void ExpectWithin(const std::vector<float>& got, const std::vector<double>& want, double tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); i++)
        if (std::fabs(double(got[i]) - want[i]) > tolerance && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << got[i] << " against " << want[i];
}

struct RawCase
{
    const char* codec;
    const char* oracleFormat;
    double scale;
};

const RawCase kRawCases[] = {
    {"pcm_s16be", "s16le", 32767.0},
    {"pcm_s16le", "s16le", 32767.0},
    {"pcm_s24be", "s32le", 2147483647.0},
    {"pcm_s24le", "s32le", 2147483647.0},
    {"pcm_s32be", "s32le", 2147483647.0},
    {"pcm_s32le", "s32le", 2147483647.0},
    {"pcm_f32be", "f32le", 1.0},
    {"pcm_f32le", "f32le", 1.0},
    {"pcm_f64be", "f64le", 1.0},
    {"pcm_f64le", "f64le", 1.0},
    {"pcm_alaw", "s16le", 32767.0},
    {"pcm_mulaw", "s16le", 32767.0},
    {"pcm_u8", "u8", 127.0},
};

// Opens each codec's movie (and, for some, the same with "moov" first) and
// compares it with ffmpeg's integer decode: G.711 too is what ffmpeg's
// decoder gives, on the 16-bit scale.
void CheckRawCases(size_t first, size_t last)
{
    IoTestFolder dir;
    LNullTaskContext ctx;
    for (size_t i = first; i < last; i++) {
        const RawCase& c = kRawCases[i];
        for (bool faststart : {false, true}) {
            if (faststart && i % 4 != 0)
                continue; // the box order is the same for every format
            SCOPED_TRACE(testing::Message() << c.codec << (faststart ? " moov first" : " moov after mdat"));
            std::vector<std::string> extra;
            if (faststart)
                extra = {"-movflags", "+faststart"};
            std::string path =
                MakeMovie(dir, std::string(c.codec) + (faststart ? "f" : "") + ".mov", c.codec, extra);
            std::vector<double> want = IntegerDecode(path, c.oracleFormat, c.scale);
            LSoundSource s;
            OpenMediaFileAudio(s, &ctx, path.c_str());
            ASSERT_EQ(s->GetStatus(), kStreamOk);
            ASSERT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
            EXPECT_EQ(s->GetRate(), 22050);
            EXPECT_EQ(s->GetChannels(), 2);
            ExpectWithin(ReadWholeStream(s), want, 1e-6);
            EXPECT_EQ(s->GetLength(), 22050);
        }
    }
}

TEST(MediaFileAudio, IntegerTracksOpenThroughTheRingAndMatchFfmpeg)
{
    CheckRawCases(0, 6);
}

TEST(MediaFileAudio, FloatG711AndByteTracksOpenThroughTheRingAndMatchFfmpeg)
{
    CheckRawCases(6, std::size(kRawCases));
}

TEST(MediaFileAudio, SeekDeliversTheSoughtFrameFirst)
{
    IoTestFolder dir;
    LNullTaskContext ctx;
    std::string path = MakeMovie(dir, "long.mov", "pcm_s16be", {}, 5.0, 44100);
    std::vector<double> want = IntegerDecode(path, "s16le", 32767.0);
    LSoundSource s;
    OpenMediaFileAudio(s, &ctx, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    for (int64_t target : {int64_t(100000), int64_t(3), int64_t(200000)}) {
        s->Seek(target);
        std::vector<float> block(2 * 1000);
        s->Read(block.data(), 1000);
        for (size_t i = 0; i < block.size(); i++)
            ASSERT_NEAR(block[i], want[size_t(target) * 2 + i], 1e-6) << target << " + " << i;
    }
}

TEST(MediaFileAudio, CompressedFragmentedAndAc3GoThroughTheCodecComponent)
{
    IoTestFolder dir;
    LNullTaskContext ctx;
    struct Case
    {
        const char* name;
        const char* codec;
        std::vector<std::string> extra;
        int rate;
    };
    const Case cases[] = {
        {"aac.m4a", "aac", {}, 22050},
        {"frag.mov", "pcm_s16be", {"-movflags", "frag_keyframe+empty_moov"}, 22050},
        {"ac3.mp4", "ac3", {"-ar", "48000"}, 48000},
        {"upper.MOV", "aac", {}, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = MakeMovie(dir, c.name, c.codec, c.extra);
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
        EXPECT_EQ(s->GetRate(), c.rate);
        EXPECT_EQ(s->GetChannels(), 2);
        // The sound itself: ffmpeg's float decode, within the codec's own rounding.
        std::vector<float> got = ReadWholeStream(s);
        std::vector<float> want = DecodeWithFfmpeg(path);
        ASSERT_GT(want.size(), 0u);
        EXPECT_NEAR(double(got.size()), double(want.size()), 2.0 * 2048);
        // Two sines of amplitude 1/8: the mean square is close to 1/128, not silence.
        double energy = 0;
        for (float x : got)
            energy += double(x) * x;
        EXPECT_NEAR(energy / double(got.size()), 1.0 / 128, 0.001);
    }
    EXPECT_TRUE(CodecComponentLoaded());
}

TEST(MediaFileAudio, RefusedMissingAndEmptyFilesGiveTheNullStreamWithoutTheComponent)
{
    IoTestFolder dir;
    LNullTaskContext ctx;
    std::string movie = MakeMovie(dir, "real.mov", "pcm_s16be");
    std::string bytes;
    {
        FILE* f = fopen(movie.c_str(), "rb");
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        fclose(f);
    }
    const std::vector<std::string> paths = {
        dir.Write("empty.MP4", ""),    dir.File("missing.mov"),
        dir.Write("movie.TXT", bytes), dir.Write("movie.exe", bytes),
        dir.Write("movie.pdf", bytes), dir.Write("movie.Dll", bytes),
        dir.Write("movie.com", bytes), dir.Write("movie.spj", bytes),
        dir.Write("movie.vpj", bytes), dir.Path(),
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, p.c_str());
        EXPECT_EQ(s.Get(), GetNullSoundSource());
        EXPECT_EQ(s->GetStatus(), kStreamEmpty);
    }
    EXPECT_TRUE(OpeningLoadsNoComponent("direct", paths));
}

TEST(MediaFileAudio, OpensThroughTheVideoStageOfTheOpenDispatch)
{
    IoTestFolder dir;
    LNullTaskContext ctx;
    std::string path = MakeMovie(dir, "clip.mov", "pcm_s24be");
    const LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    stages.video = OpenMediaFileAudio;
    SetOpenStages(stages);
    LSoundSource s;
    const int r = OpenSoundFileForEffect(&ctx, s, path.c_str(), false);
    SetOpenStages(saved);
    ASSERT_EQ(r, kOpenDone);
    ASSERT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
    ExpectWithin(ReadWholeStream(s), IntegerDecode(path, "s32le", 2147483647.0), 1e-6);
}

} // namespace

TEST(MediaFileAudio, ReadsPastTheDecodedEndNeverLengthenTheStream)
{
    // AAC in MP4 and Vorbis in Matroska: both decoded by the codec component.
    IoTestFolder dir;
    LNullTaskContext ctx;
    for (const char* name : {"aac.mp4", "vorbis.mkv"}) {
        SCOPED_TRACE(name);
        const std::string path = MakeMovie(dir, name, std::string(name) == "aac.mp4" ? "aac" : "libvorbis",
                                           {}, 2.0, 44100);
        const size_t want = DecodeWithFfmpeg(path).size() / 2;
        ASSERT_GT(want, 80000u);
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        ASSERT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
        EXPECT_TRUE(s->IsGrowing()) << "nothing decoded yet: the length is not final";
        // Read in blocks well past the end; the frames counted are the decoder's.
        std::vector<float> block(2 * 8192);
        for (int i = 0; i < 40; i++)
            s->Read(block.data(), 8192);
        EXPECT_FALSE(s->IsGrowing());
        const LSoundTime length = s->GetLength();
        EXPECT_NEAR(double(length), double(want), 2048.0);
        EXPECT_EQ(s->GetPosition(), length);
        for (int i = 0; i < 10; i++)
            s->Read(block.data(), 8192);
        EXPECT_EQ(s->GetLength(), length);
        EXPECT_EQ(std::count(block.begin(), block.end(), 0.0f), ptrdiff_t(block.size()));
        // Back to the start: the same length, the same frames to the end.
        s->Seek(0);
        EXPECT_EQ(s->GetLength(), length);
        EXPECT_EQ(ReadWholeStream(s).size(), size_t(length) * 2);
    }
}

TEST(MediaFileAudio, ASizePerSampleInOneLongChunkIsWalkedOnce)
{
    // 400,000 stereo 16-bit frames in one chunk, each sample's size listed:
    // summing the sizes from the chunk's start for every sample took minutes.
    using namespace mp4test;
    IoTestFolder dir;
    const uint32_t samples = 400000;
    TrackSpec t;
    t.channels = 2;
    t.rate = 44100;
    t.timescale = 44100;
    t.samples = samples;
    std::string sizes;
    Be32(sizes, 0);
    Be32(sizes, samples);
    for (uint32_t i = 0; i < samples; i++)
        Be32(sizes, 4);
    t.sizeTable = FullBox("stsz", 0, sizes);
    std::string data;
    data.reserve(size_t(samples) * 4);
    for (uint32_t i = 0; i < samples; i++) {
        const int16_t l = int16_t((i * 37) % 60000 - 30000), r = int16_t(-l / 2);
        data += char(l & 0xFF);
        data += char(uint16_t(l) >> 8);
        data += char(r & 0xFF);
        data += char(uint16_t(r) >> 8);
    }
    const std::string ftyp = Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
    auto moov = [&](uint64_t at) { return Box("moov", MovieHeader(1000, samples * 1000 / 44100) + SoundTrack(t, at)); };
    const uint64_t moovSize = moov(0).size();
    const std::string path = dir.File("sizes.mov");
    {
        std::ofstream out(path, std::ios::binary);
        out << ftyp << moov(ftyp.size() + moovSize + 8) << Box("mdat", data);
    }
    const std::vector<double> want = IntegerDecode(path, "s16le", 32767.0);
    ASSERT_EQ(want.size(), size_t(samples) * 2);

    LNullTaskContext ctx;
    LSoundSource s;
    const std::clock_t start = std::clock();
    OpenMediaFileAudio(s, &ctx, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    const std::vector<float> got = ReadWholeStream(s);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    ExpectWithin(got, want, 1e-6);
    EXPECT_EQ(s->GetLength(), LSoundTime(samples));
    // Linear, this is a few tens of milliseconds; the quadratic walk took over a minute.
    EXPECT_LT(seconds, 5.0);
}

TEST(MediaFileAudio, MovieSoundStandsOnItsOwnEditListNotThePicturesDelay)
{
    // H.264 at its default preset has B-frames: its edit starts the picture
    // 80 ms into its media. The PCM sound beside it starts at once, or half
    // a second late by an empty edit of its own.
    IoTestFolder dir;
    LNullTaskContext ctx;
    const std::string wav = dir.File("src.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10",
                                  "sine", "200-2000", "sine", "300", "vol", "0.3"}));
    struct Case
    {
        const char* name;
        std::vector<std::string> offset;
        LSoundTime lead;
    } cases[] = {{"bframes.mov", {}, 0}, {"late.mov", {"-itsoffset", "0.5"}, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=s=64x48:r=25:d=10"};
        args.insert(args.end(), c.offset.begin(), c.offset.end());
        args.insert(args.end(), {"-i", wav, "-c:v", "libx264", "-c:a", "pcm_s16le", path});
        ASSERT_TRUE(RunReferenceTool(args));
        // ffmpeg's decode on the file's time line: the late sound padded from 0.
        std::string raw;
        ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-af",
                                      "aresample=async=1:first_pts=0", "-f", "s16le", "-"},
                                     &raw));
        std::vector<double> want(raw.size() / 2);
        for (size_t i = 0; i < want.size(); i++) {
            int16_t x;
            memcpy(&x, raw.data() + 2 * i, 2);
            want[i] = x / 32767.0;
        }
        ASSERT_EQ(want.size(), size_t(441000 + c.lead) * 2);
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const std::vector<float> got = ReadWholeStream(s);
        ExpectWithin(got, want, 1e-6);
        EXPECT_EQ(s->GetLength(), LSoundTime(want.size() / 2));
        // A seek lands on the same time line.
        const LSoundTime at = c.lead + 100000;
        s->Seek(at);
        std::vector<float> block(2 * 1000);
        s->Read(block.data(), 1000);
        for (size_t i = 0; i < block.size(); i++)
            ASSERT_NEAR(block[i], want[size_t(at) * 2 + i], 1e-6) << i;
    }
}

namespace {

double CorrelationAtLagZero(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i++) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

TEST(MediaFileAudio, SoundTwoSecondsAfterThePictureOpensOnTheFilesTimeLine)
{
    // Vorbis or 16-bit PCM 2 s after an H.264 picture, in Matroska named
    // ".mkv" (the video stage) and ".mka" (the codec component's temporary
    // WAV): 2 s of silence, then ffmpeg's decode padded from the file's start.
    IoTestFolder dir;
    const std::string wav = dir.File("src.wav");
    ASSERT_TRUE(RunReferenceTool({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "4",
                                  "pinknoise", "synth", "4", "sine", "mix", "50-8000", "vol", "0.4"}));
    const LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    stages.video = OpenMediaFileAudio;
    SetOpenStages(stages);
    for (const char* codec : {"libvorbis", "pcm_s16le"}) {
        for (const char* name : {"late.mkv", "late.mka"}) {
            const bool pcm = std::string(codec) == "pcm_s16le";
            SCOPED_TRACE(std::string(codec) + " " + name);
            const std::string path = dir.File(std::string(pcm ? "pcm-" : "") + name);
            ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc=s=64x48:r=25:d=4", "-itsoffset", "2", "-i", wav, "-c:v",
                                          "libx264", "-c:a", codec, "-f", "matroska", path}));
            std::string raw;
            ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-af",
                                          "aresample=async=1:first_pts=0", "-f", "f32le", "-"},
                                         &raw));
            std::vector<float> want(raw.size() / 4);
            memcpy(want.data(), raw.data(), want.size() * 4);
            ASSERT_GT(want.size(), 2u * 264000u);
            LNullTaskContext ctx;
            LSoundSource s;
            ASSERT_EQ(OpenSoundFileForEffect(&ctx, s, path.c_str(), false), kOpenDone);
            ASSERT_EQ(s->GetChannels(), 2);
            const std::vector<float> got = ReadWholeStream(s);
            EXPECT_NEAR(double(got.size() / 2), double(want.size() / 2), pcm ? 0.0 : 2048.0);
            float peak = 0;
            for (size_t i = 0; i < 2 * 88200 && i < got.size(); i++)
                peak = std::max(peak, std::fabs(got[i]));
            EXPECT_LT(peak, 3.2e-5f) << "the first 2 s are silence";
            EXPECT_GE(CorrelationAtLagZero(got, want), 0.999);
            if (!pcm || std::string(name) != "late.mkv")
                continue;
            // The decoding stream itself seeks frame-exactly, off the
            // millisecond grid, back and forth across the silence's end.
            ASSERT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
            for (LSoundTime at : {LSoundTime(150007), LSoundTime(88150), LSoundTime(3), LSoundTime(260001)}) {
                SCOPED_TRACE(at);
                std::vector<float> block(2 * 1000);
                s->Seek(at);
                EXPECT_EQ(s->GetPosition(), at);
                s->Read(block.data(), 1000);
                for (size_t i = 0; i < block.size(); i++)
                    ASSERT_EQ(block[i], got[size_t(at) * 2 + i]) << "sample " << i;
            }
        }
    }
    // Lossless codecs the codec component decodes: ALAC in QuickTime seeks
    // by the ring's own seek (to the millisecond, the rest read), FLAC in
    // Ogg by reading on or from the start; either gives the frames a read
    // straight through gives.
    for (const char* name : {"alac.mov", "flac.ogg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-c:a",
                                      std::string(name) == "alac.mov" ? "alac" : "flac", path}));
        LNullTaskContext ctx;
        LSoundSource s;
        ASSERT_EQ(OpenSoundFileForEffect(&ctx, s, path.c_str(), false), kOpenDone);
        ASSERT_NE(dynamic_cast<LFfmpegAudioSource*>(s.Get()), nullptr);
        const std::vector<float> got = ReadWholeStream(s);
        EXPECT_EQ(got, DecodeInt16WithFfmpeg(path));
        for (LSoundTime at : {LSoundTime(150007), LSoundTime(88150), LSoundTime(3), LSoundTime(170001)}) {
            SCOPED_TRACE(at);
            std::vector<float> block(2 * 1000);
            s->Seek(at);
            s->Read(block.data(), 1000);
            for (size_t i = 0; i < block.size(); i++)
                ASSERT_EQ(block[i], got[size_t(at) * 2 + i]) << "sample " << i;
        }
    }
    SetOpenStages(saved);
}
