#include "../../../pinned_fonts.h"
#include "crossfade_test_helper.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/threads/task_context.h"
#include "platform/graphics/raster.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace crossfadetest;

namespace {

constexpr int64_t kHalf = 1323000; // frames of 30 s at 44100 Hz

using Rgb = std::array<int, 3>;
const Rgb kBlack{0, 0, 0};
const Rgb kGrey{64, 64, 64};
const Rgb kTeal{34, 177, 159};
const Rgb kLightTeal{94, 237, 219};
const Rgb kOrange{255, 157, 66};
const Rgb kWhite{255, 255, 255};
const Rgb kBlue{0, 0, 255};
const Rgb kRed{255, 0, 0};

bool RunSox(const std::string& args)
{
    return std::system(("sox -V1 " + args + " 2>/dev/null").c_str()) == 0;
}

// A 32-bit float WAV the test writes itself (sox would clip at full scale).
void WriteFloatWav(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t data = uint32_t(samples.size() * 4);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3); // IEEE float
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 4));
    u16(uint16_t(channels * 4));
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::fwrite(samples.data(), 4, samples.size(), f);
    std::fclose(f);
}

// The 60 s and 20 s stereo clips made by sox, opened and rendered into
// caches once for the suite; a float clip above +24 dB written without the
// render's limiter.
class CrossfadePaint : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/klangor-crossfade-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        SetCacheFolder((root_ + "/soundcache").c_str());
        const std::string a = root_ + "/a.wav", b = root_ + "/b.wav";
        // 30 s at a quarter of full scale, then 30 s at three quarters.
        ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -b 16 '" + a + "' synth 30 sine 440 vol 0.25"))
            << "sox is missing";
        ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -b 16 '" + b + "' synth 30 sine 440 vol 0.75"));
        ASSERT_TRUE(RunSox("'" + a + "' '" + b + "' '" + root_ + "/clip60.wav'"));
        ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -b 16 '" + root_ + "/clip20.wav' synth 20 sine 440 vol 0.5"));
        clip60_ = new LCutListAudio;
        clip20_ = new LCutListAudio;
        Render(root_ + "/clip60.wav", clip60_);
        Render(root_ + "/clip20.wav", clip20_);
        ASSERT_EQ(clip60_->GetLength(), 2 * kHalf);
        ASSERT_EQ(clip20_->GetLength(), 882000);
    }
    static void TearDownTestSuite()
    {
        delete clip60_;
        delete clip20_;
        clip60_ = clip20_ = nullptr;
        SetCacheFolder("");
        (void)std::system(("rm -rf '" + root_ + "'").c_str());
    }
    static void Open(const std::string& path, LSoundSource& s)
    {
        LNullTaskContext inner;
        LOpenTaskContext ctx(&inner);
        ASSERT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, nullptr), kOpenDone) << path;
    }
    static void Render(const std::string& path, LCutListAudio* out)
    {
        LSoundSource s;
        Open(path, s);
        ASSERT_EQ(RenderStreamToNewCache(nullptr, s.Get(), out), 0);
    }
    // Straight into the cache writer: the render would limit the samples.
    static void Cache(const std::string& path, LCutListAudio* out)
    {
        LSoundSource s;
        Open(path, s);
        LSoundSink sink;
        CreateAudioCacheSink(sink, out, s->GetRate(), s->GetChannels());
        std::vector<float> block(4096 * s->GetChannels());
        for (LSoundTime left = s->GetLength(); left > 0;) {
            const LSoundTime n = std::min<LSoundTime>(left, 4096);
            s->Read(block.data(), n);
            sink->Write(block.data(), n);
            left -= n;
        }
    }
    static std::string GrfOf(const LCutListAudio& list)
    {
        const std::string path = GetCacheFilePath(list.GetSegments().front().id, ".grf");
        return path;
    }

    // The worked crossfade over the real clips, painted.
    void PaintWorked()
    {
        SetUpWorkedCrossfade(&out, clip60_, &in, clip20_);
        out.Paint(bitmap.ctx);
    }
    Rgb At(int x, int y) const { return bitmap.Rgb(x, y); }
    // Columns from x1 to x2 holding a pixel of the colour in rows y1..y2.
    std::set<int> ColumnsWith(const Rgb& colour, int x1, int x2, int y1, int y2) const
    {
        std::set<int> columns;
        for (int x = x1; x <= x2; ++x)
            for (int y = y1; y <= y2; ++y)
                if (At(x, y) == colour)
                    columns.insert(x);
        return columns;
    }
    bool AnyWhiteIn(int x1, int x2, int y1, int y2) const
    {
        for (int x = x1; x <= x2; ++x)
            for (int y = y1; y <= y2; ++y) {
                const Rgb p = At(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                    return true;
            }
        return false;
    }

    static std::string root_;
    static LCutListAudio* clip60_;
    static LCutListAudio* clip20_;
    Root root;
    KRFadeOutClipView out{&root, 11, {0, 0, 336, 150}};
    KRFadeInClipView in{&root, 12, {0, 0, 336, 150}};
    viewtest::Bitmap bitmap{336, 150};
};

std::string CrossfadePaint::root_;
LCutListAudio* CrossfadePaint::clip60_ = nullptr;
LCutListAudio* CrossfadePaint::clip20_ = nullptr;

// The level of the 60 s clip over frames [from, to): the larger half's.
float LevelOver(int64_t from, int64_t to)
{
    return to > kHalf ? 0.75f : (from < kHalf ? 0.25f : 0.75f);
}

TEST_F(CrossfadePaint, PeaksFromThePeakFilesAndComputedBelow256FramesPerColumn)
{
    out.SetClip(clip60_);
    out.ComputeLayout();
    // 24000..36500 ms over 300 pixels: 1837.5 frames a column, from the peak files.
    out.SetFade(29000, 2000, 29500, 10000, 2000);
    out.SetViewRange(0, 0);
    ASSERT_EQ(out.viewStart, 24000);
    ASSERT_EQ(out.viewSpan, 12500);
    out.Paint(bitmap.ctx);
    const LCrossfadePeakCache& cache = out.peakCache;
    EXPECT_EQ(cache.mode, LCrossfadePeakCache::kPeakFiles);
    EXPECT_EQ(cache.framesPerRecord, 1838);
    EXPECT_EQ(cache.first, 1058400);
    // To the clip's end, the last record partial.
    EXPECT_EQ(cache.count, (2 * kHalf - 1058400 + 1837) / 1838);
    for (int64_t i = 0; i < cache.count; ++i) {
        const int64_t from = cache.first + i * 1838;
        const float level = LevelOver(from, from + 1838);
        ASSERT_NEAR(DecodePeakLevel(cache.records[size_t(i)].positive), level, 0.002) << i;
        ASSERT_NEAR(DecodePeakLevel(cache.records[size_t(i)].negative), level, 0.002) << i;
    }
    const int fills = cache.fills;
    out.Paint(bitmap.ctx);
    EXPECT_EQ(cache.fills, fills) << "the same frames per column keep the cache";

    // One second over 300 pixels: 147 frames a column, computed from the sound
    // through one channel (the two equal channels summed).
    out.viewStart = 29500;
    out.viewEnd = 30500;
    out.viewLength = out.viewSpan = 1000;
    out.Paint(bitmap.ctx);
    EXPECT_EQ(cache.fills, fills + 1);
    EXPECT_EQ(cache.mode, LCrossfadePeakCache::kComputed);
    EXPECT_EQ(cache.framesPerRecord, 147);
    EXPECT_EQ(cache.first, 1300950);
    EXPECT_EQ(cache.count, kCrossfadePeakRecords); // the clip goes on past 8192 records
    for (int64_t i = 0; i < cache.count; ++i) {
        const int64_t from = cache.first + i * 147;
        const float level = 2 * LevelOver(from, from + 147);
        ASSERT_NEAR(DecodePeakLevel(cache.records[size_t(i)].positive), level, 0.003) << i;
        ASSERT_NEAR(DecodePeakLevel(cache.records[size_t(i)].negative), level, 0.003) << i;
    }
}

TEST_F(CrossfadePaint, LookupsStayWithinThe8192RecordsAndRefillPastThem)
{
    out.SetClip(clip60_);
    struct
    {
        int mode;
        int64_t first, n;
    } rows[] = {
        {LCrossfadePeakCache::kPeakFiles, 256, 256},
        {LCrossfadePeakCache::kComputed, 1000, 100},
    };
    for (const auto& r : rows) {
        out.FillPeakCache(r.first, r.n, r.mode);
        const LCrossfadePeakCache& cache = out.peakCache;
        ASSERT_EQ(cache.count, kCrossfadePeakRecords) << r.mode;
        const int64_t edge = r.first + (kCrossfadePeakRecords - 1) * r.n;
        EXPECT_EQ(cache.Find(edge + r.n - 1), &cache.records.back()) << r.mode;
        EXPECT_EQ(cache.Find(edge + r.n), nullptr) << r.mode;
        EXPECT_EQ(cache.Find(r.first - 1), nullptr) << r.mode;
        const int fills = cache.fills;
        EXPECT_EQ(out.LookUpPeak(edge), &cache.records.back());
        EXPECT_EQ(cache.fills, fills);
        // Just past the last record: refilled from there.
        const LPeakEntry* next = out.LookUpPeak(edge + r.n);
        EXPECT_EQ(cache.fills, fills + 1);
        EXPECT_EQ(cache.first, edge + r.n);
        EXPECT_EQ(next, &cache.records.front());
        const float level =
            LevelOver(edge + r.n, edge + 2 * r.n) * (r.mode == LCrossfadePeakCache::kComputed ? 2 : 1);
        EXPECT_NEAR(DecodePeakLevel(next->positive), level, 0.003) << r.mode;
        // Past the clip's end (and its last, partial record) there is nothing to find.
        EXPECT_EQ(out.LookUpPeak(2 * kHalf + 1000), nullptr);
    }
    // A cache filled short of 8192 records answers only within them.
    out.FillPeakCache(2 * kHalf - 1000, 256, LCrossfadePeakCache::kPeakFiles);
    EXPECT_EQ(out.peakCache.count, 4);
    EXPECT_NE(out.peakCache.Find(2 * kHalf - 1), nullptr);
    EXPECT_EQ(out.peakCache.Find(2 * kHalf - 1000 + 4 * 256), nullptr);
}

TEST_F(CrossfadePaint, TruncatedOrMissingPeakFilesEndTheReading)
{
    LCutListAudio clip;
    Render(root_ + "/clip20.wav", &clip);
    const std::string grf = GrfOf(clip);
    struct
    {
        off_t size;
        int64_t columns;
    } rows[] = {
        {1000, 62}, // 125 stereo records: 62 whole columns of two
        {1001, 62}, // a partial record is not read
        {7, 0},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(truncate(grf.c_str(), r.size), 0);
        KRFadeOutClipView v(&root, 40, {0, 0, 336, 150});
        v.SetClip(&clip);
        v.FillPeakCache(0, 512, LCrossfadePeakCache::kPeakFiles);
        EXPECT_EQ(v.peakCache.count, r.columns) << r.size;
        v.SetFade(10000, 2000, 10500, 5000, 1000);
        v.SetViewRange(0, 0);
        v.Paint(bitmap.ctx); // columns past the file are drawn flat
    }
    ASSERT_EQ(unlink(grf.c_str()), 0);
    KRFadeOutClipView v(&root, 41, {0, 0, 336, 150});
    v.SetClip(&clip);
    v.FillPeakCache(0, 512, LCrossfadePeakCache::kPeakFiles);
    EXPECT_EQ(v.peakCache.count, 0);
    v.SetFade(10000, 2000, 10500, 5000, 1000);
    v.SetViewRange(0, 0);
    v.Paint(bitmap.ctx);
    EXPECT_EQ(At(v.TimeToX(9000), 20), kBlack);
}

TEST_F(CrossfadePaint, SamplesAbove24DecibelsSaturate)
{
    // One second: the first half alternates +-20 (+26 dB), then +-0.5, and
    // the last 1000 frames +-0.0001 (0.41 as a record value).
    std::vector<float> samples(44100 * 2);
    for (size_t f = 0; f < 44100; ++f) {
        const float level = f < 22050 ? 20.0f : f < 43100 ? 0.5f : 0.0001f;
        samples[f * 2] = samples[f * 2 + 1] = (f % 2 ? -level : level);
    }
    const std::string path = root_ + "/hot.wav";
    WriteFloatWav(path, samples, 2, 44100);
    LCutListAudio hot;
    Cache(path, &hot);
    ASSERT_EQ(hot.GetLength(), 44100);
    KRFadeOutClipView v(&root, 50, {0, 0, 336, 150});
    v.SetClip(&hot);
    for (int mode : {LCrossfadePeakCache::kPeakFiles, LCrossfadePeakCache::kComputed}) {
        v.FillPeakCache(0, 256, mode);
        EXPECT_EQ(v.peakCache.records[0].positive, 65535) << mode;
        EXPECT_EQ(v.peakCache.records[0].negative, 65535) << mode;
        EXPECT_EQ(DecodePeakLevel(v.peakCache.records[0].positive), 16.0f);
        EXPECT_LT(v.peakCache.records[100].positive, 65535) << mode;
        // A level too small for one step still shows as 1, never as silence.
        EXPECT_EQ(v.peakCache.records[170].positive, 1) << mode;
        EXPECT_EQ(v.peakCache.records[170].negative, 1) << mode;
    }

    // With the scale at the peak the hot columns fill the whole height, the
    // quiet ones a thirty-second of it.
    v.ComputeLayout();
    v.SetFade(100, 200, 150, 500, 100);
    v.SetViewRange(0, 0);
    v.SetVerticalScale(16.0f);
    v.Paint(bitmap.ctx);
    const int hotX = int(v.TimeToX(200)) + 1;
    const int quietX = int(v.TimeToX(800));
    ASSERT_LT(v.FrameAtX(float(hotX)), 22050);
    ASSERT_GT(v.FrameAtX(float(quietX)), 22050);
    EXPECT_NE(At(hotX, 13), kBlack);
    EXPECT_NE(At(hotX, 122), kBlack);
    EXPECT_EQ(At(quietX, 13), kBlack);
    EXPECT_EQ(At(quietX, 60), kBlack);
    EXPECT_NE(At(quietX, 66), kBlack);
    EXPECT_EQ(At(quietX, 70), kBlack);
}

TEST_F(CrossfadePaint, FadeOutViewShowsTheFadesInItsColours)
{
    SetUpWorkedCrossfade(&out, clip60_, nullptr, nullptr);
    // Beat lines asked at columns 40, 50 (too near 40), 56 and 300.
    auto frameAt = [&](int x) { return out.FrameAtX(float(x)); };
    out.ComputeLayout();
    out.beatList = {frameAt(40), frameAt(50), frameAt(56), frameAt(300)};
    out.SetPlayCursor(CrossfadeMsToFrames(56000, 44100));
    out.Paint(bitmap.ctx);

    struct
    {
        const char* what;
        int x, y;
        Rgb colour;
    } pixels[] = {
        {"band above the wave", 100, 5, kBlack},
        {"band left of the wave", 10, 60, kBlack},
        {"strip", 100, 135, kBlack},
        {"above the column (level 0.75)", 60, 20, kBlack},
        {"below the column", 60, 115, kBlack},
        {"own fade at full level", 60, 50, kTeal},
        {"outside the ramp", 160, 32, kGrey},
        {"inside the own ramp only", 160, 47, kTeal},
        {"where both fades cover", 160, 62, kLightTeal},
        {"after the fade end", 250, 50, kGrey},
        {"after the fade end, below", 250, 100, kGrey},
        {"after the clip end only the centre", 290, 50, kBlack},
        {"fade start handle", 118, 12, kWhite},
        {"fade end handle", 198, 67, kWhite},
        {"gap marker", 138, 8, kBlue},
        {"play cursor", 178, 20, kRed},
    };
    for (const auto& p : pixels) {
        const Rgb got = At(p.x, p.y);
        EXPECT_EQ(got, p.colour) << p.what << " at " << p.x << "," << p.y << ": " << got[0] << "," << got[1]
                                 << "," << got[2];
    }
    EXPECT_EQ(ColumnsWith(kOrange, 18, 318, 12, 123), (std::set<int>{40, 56, 300}));
    // Dashed: 3 on, 2 off down the column.
    std::string dashes;
    for (int y = 12; y <= 123; ++y)
        dashes += At(40, y) == kOrange ? '#' : '.';
    EXPECT_NE(dashes.find("###..###"), std::string::npos) << dashes;
    EXPECT_EQ(dashes.find("####"), std::string::npos) << dashes;
    // The handle: a black outline round white.
    EXPECT_EQ(At(115, 12), kBlack);
    EXPECT_EQ(At(120, 12), kBlack);
    // The outline of the fade, two pixels wide, along the wave's top up to the fade start.
    int outlineRows = 0;
    for (int y = 8; y <= 16; ++y)
        outlineRows += At(80, y) == Rgb{255, 255, 153};
    EXPECT_EQ(outlineRows, 2);
    EXPECT_EQ(At(80, 12), (Rgb{255, 255, 153}));
    platform::WritePng(*bitmap.canvas->MakeRaster(), testfonts::SnapshotPath("crossfade_fade_out_view.png"));
}

TEST_F(CrossfadePaint, FadeInViewShowsTheTimeBeforeItsClipAsACentreLine)
{
    SetUpWorkedCrossfade(&out, clip60_, &in, clip20_);
    in.Paint(bitmap.ctx);
    // 4 s of padding: the clip starts at x 98. Before it nothing but the
    // centre, which the fade's centre line covers.
    for (int x : {30, 60, 90}) {
        EXPECT_EQ(At(x, 40), kBlack) << x;
        EXPECT_EQ(At(x, 64), kBlack) << x;
        EXPECT_EQ(At(x, 67), (Rgb{255, 255, 153})) << x;
        EXPECT_EQ(At(x, 70), kBlack) << x;
    }
    EXPECT_EQ(At(110, 40), kGrey); // the clip's start, before its fade
    EXPECT_EQ(At(250, 40), kTeal); // after the fade-in: full level, own colour
    platform::WritePng(*bitmap.canvas->MakeRaster(), testfonts::SnapshotPath("crossfade_fade_in_view.png"));
}

TEST_F(CrossfadePaint, StripDropsAHintThatWouldRunIntoTheCursorText)
{
    PaintWorked();
    // The hint alone shows at the wave's left edge.
    EXPECT_TRUE(AnyWhiteIn(18, 60, 130, 149));
    EXPECT_FALSE(AnyWhiteIn(250, 318, 130, 149));
    // With the time under the pointer both fit.
    LTypedValue move = LTypedValue::Point(viewmsg::kMouseMove, 160, 60);
    out.OnInput(move);
    ASSERT_STREQ(out.hintText, "Fade-In clip is mixed on this area");
    out.Paint(bitmap.ctx);
    EXPECT_TRUE(AnyWhiteIn(18, 60, 130, 149));
    EXPECT_TRUE(AnyWhiteIn(280, 318, 130, 149));
    platform::WritePng(*bitmap.canvas->MakeRaster(), testfonts::SnapshotPath("crossfade_strip.png"));

    // A narrow view: the long hint would run into the cursor text and is left out.
    KRFadeOutClipView narrow(&root, 60, {0, 0, 200, 150});
    SetUpWorkedCrossfade(&narrow, clip60_, nullptr, nullptr);
    viewtest::Bitmap small(200, 150);
    narrow.Paint(small.ctx);
    LTypedValue gap = LTypedValue::Point(viewmsg::kMouseMove, int32_t(narrow.TimeToX(54000)), 98);
    narrow.OnInput(gap);
    ASSERT_STREQ(narrow.hintText, "Gap (adjust where Fade-In clip starts to mix)");
    ASSERT_STRNE(narrow.cursorText, "");
    narrow.Paint(small.ctx);
    auto whiteIn = [&](int x1, int x2) {
        for (int x = x1; x <= x2; ++x)
            for (int y = 130; y <= 149; ++y) {
                auto p = small.Rgb(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(whiteIn(18, 40));
    EXPECT_TRUE(whiteIn(150, 182));
    // Without the cursor text the hint shows again.
    LTypedValue leave(viewmsg::kMouseLeft, 0, 0);
    narrow.cursorText[0] = 0;
    narrow.Paint(small.ctx);
    EXPECT_TRUE(whiteIn(18, 40));
}

} // namespace
