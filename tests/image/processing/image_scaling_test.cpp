/*
 * Checks image scaling at three levels: the table of filter taps, the processor scalers and the
 * GPU route. GPU results are compared with references computed here from the same BuildFilterTaps
 * records, within a small tolerance. A typical GPU test fills a source, moves it to a texture,
 * scales it, reads the destination back and only then looks at its bytes. For ScaleImageFast,
 * ScaleImageQuality and ScaleImageByPainting the tests set just the destination's format, whereas
 * ScaleImageSwscale is handed storage that already exists.
 */
#include "image/processing/image_scaling.h"

#include "image/processing/platform_image.h"
#include "image/processing/shader_renderer.h"
#include "image/processing/software_gl_fixture.h"
#include "platform/graphics/raster.h"
#include "platform/media/codec_component.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

LImageFormat Fmt(int32_t f, int32_t w, int32_t h)
{
    return LImageFormat::Make(f, w, h);
}

// ---------------------------------------------------------------- taps

TEST(FilterTaps, RecordsPairTapsSoOneLinearReadStandsForTwo)
{
    // Weights k(x) = 1.5x^3 - 2.5x^2 + 1 worked out by hand for each case.
    struct Case
    {
        // Source length n and target length m along one axis. For 3 to 1 the six taps sit 0.5, 1.5
        // and 2.5 samples either side of the centre; divided by the scale 3, x is 0.1667, 0.5 and
        // 0.8333, and k(x) is 0.9375, 0.5625 and 0.1319.
        int32_t n, m;
        int records;
        float sum;
        // A record's weight is the sum of its pair, and its offset is the pair's weighted mean
        // position divided by n. The outer pair of 3 to 1 weighs 0.1319 + 0.5625 = 0.6944 and lies
        // at (-2.5 * 0.1319 - 1.5 * 0.5625) / 0.6944 = -1.69 samples, which is -0.5633 of the
        // source.
        std::vector<std::pair<float, float>> offsetWeight; // per record
    } cases[] = {
        {3, 1, 3, 3.263889f, {{-0.563333f, 0.694444f}, {0.0f, 1.875f}, {0.563333f, 0.694444f}}}, // 6 taps
        {5, 3, 2, 1.848f, {{-0.059551f, 1.424f}, {0.2f, 0.424f}}}, // 3 taps, the third alone
        {0, 7, 1, 1.0f, {{0.0f, 1.0f}}},
        {4, 4, 1, 1.125f, {{0.0f, 1.125f}}}, // 2 taps
    };
    for (const auto& c : cases) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.n << " to " << c.m << (horizontal ? " across" : " down"));
            LFilterTapBlock block;
            // Junk in every byte shows that BuildFilterTaps itself clears the records it does not
            // use; a zeroed block would pass without that.
            std::memset(&block, 0x7F, sizeof block);
            float sum = -1;
            BuildFilterTaps(&block, &sum, c.n, c.m, horizontal);
            EXPECT_NEAR(sum, c.sum, 1e-4);
            for (int r = 0; r < LFilterTapBlock::kMaxRecords; ++r) {
                const float* v = block.v[LFilterTapBlock::kFirstTap + r];
                // Unused records have to be zero because a reader such as FilterPassOnProcessor
                // walks all kMaxRecords and knows a live record by its weight alone.
                if (r >= c.records) {
                    ASSERT_EQ(v[0] + v[1] + v[2] + v[3], 0.0f) << r;
                    continue;
                }
                // Component 0 is the offset across and component 1 the offset down. The axis not
                // being filtered must stay at 0, or the read would drift into neighbouring rows or
                // columns.
                EXPECT_NEAR(v[horizontal ? 0 : 1], c.offsetWeight[size_t(r)].first, 1e-5) << r;
                EXPECT_EQ(v[horizontal ? 1 : 0], 0.0f) << r;
                EXPECT_NEAR(v[2], c.offsetWeight[size_t(r)].second, 1e-5) << r;
                EXPECT_EQ(v[3], 0.0f);
            }
        }
    }
}

TEST(FilterTaps, AtMostTwentySevenRecordsLeavingTheFiftyFifthTapOut)
{
    LFilterTapBlock block;
    float sum = 0;
    BuildFilterTaps(&block, &sum, 1000, 10, true); // 200 taps wanted, 55 kept
    double expected = 0;
    const double s = 100.0;
    for (int i = 0; i < 54; ++i) { // tap 54 has no record
        // The window is centred for 55 taps, so its middle is 27.5 although only 54 are summed.
        // Tap 0 lies 27 samples out, at x = 0.27, and tap 27 lies on the centre with weight 1.
        const double x = std::fabs(i + 0.5 - 27.5) / s;
        expected += 1.5 * x * x * x - 2.5 * x * x + 1.0;
    }
    // The sum is the divisor of the filtered result, so counting a tap that no record carries
    // would darken the picture.
    EXPECT_NEAR(sum, expected, 1e-3);
    EXPECT_GT(block.v[LFilterTapBlock::kFirstTap + 26][2], 0.0f);
}

// ---------------------------------------------------------------- processor scaler

TEST(SeparableScaler, CopiesEqualSizesAndFiltersRatherThanPicksNearest)
{
    // A one-pixel checker: nearest neighbour keeps 0 or 255, a filter greys it.
    std::vector<uint8_t> checker(16 * 16);
    for (int i = 0; i < 256; ++i)
        checker[size_t(i)] = ((i % 16) + (i / 16)) % 2 ? 255 : 0;
    std::vector<uint8_t> out(8 * 8, 1);
    // Each image is given as data, width, height and stride, and the last argument is bytes per
    // pixel. Inside the checker the filter weighs 0 and 255 about equally, hence 128.
    ASSERT_TRUE(ScaleSamples8(out.data(), 8, 8, 8, checker.data(), 16, 16, 16, 1));
    for (int y = 1; y < 7; ++y) // the edges repeat their sample and lean to it
        for (int x = 1; x < 7; ++x)
            ASSERT_NEAR(out[size_t(8 * y + x)], 128, 2) << x << "," << y;
    // The destination stride of 20 differs from the source's 16, so copying the buffer as one
    // block would fail: row 1 would land at byte 16 instead of 20.
    std::vector<uint8_t> same(16 * 20, 0);
    ASSERT_TRUE(ScaleSamples8(same.data(), 16, 16, 20, checker.data(), 16, 16, 16, 1));
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(std::memcmp(same.data() + 20 * y, checker.data() + 16 * y, 16), 0);
    // Enlarging a step rises through values between its ends.
    const uint8_t step[2] = {0, 240};
    uint8_t wide[8];
    ASSERT_TRUE(ScaleSamples8(wide, 8, 1, 8, step, 2, 1, 2, 1));
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[7], 240);
    for (int i = 1; i < 8; ++i)
        EXPECT_GE(wide[i], wide[i - 1]);
    EXPECT_GT(wide[4], 0);
    EXPECT_LT(wide[3], 240);
}

TEST(ScalingProcessor, PaintingConvertsPackedFormatsWhileItScales)
{
    LImageBuffer source; // BGR24, left half red, right half blue
    // The callback gets a byte column, not a pixel column. In BGR24, x = 5 is pixel 1, byte 2,
    // which is its red byte.
    FillPlanes(source, kPixelFormatBGR24, 8, 4, [](int, int x, int) {
        const int pixel = x / 3, byte = x % 3;
        return uint8_t(pixel < 4 ? (byte == 2 ? 255 : 0) : (byte == 0 ? 255 : 0));
    });
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatBGRA32, 16, 8);
    ASSERT_TRUE(ScaleImageByPainting(&destination, &source));
    ASSERT_EQ(destination.format.pixelFormat, kPixelFormatBGRA32);
    const uint8_t* first = destination.GetPixels() + destination.strides[0]; // row 1
    // Columns 0 and 15 lie far from the colour edge in the middle, so filtering cannot mix the
    // halves there and exact values hold.
    EXPECT_EQ(first[2], 255);          // red on the left
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[4 * 15 + 0], 255); // blue on the right
    EXPECT_EQ(first[4 * 15 + 3], 255); // opaque
}

TEST(ScalingProcessor, FastScaleNeedsEqualFormatsAndScalesPlanarInMemory)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatI420, 16, 16, [](int k, int, int) { return uint8_t(k == 0 ? 100 : k == 1 ? 50 : 200); });
    LImageBuffer other;
    other.format = Fmt(kPixelFormatNV12, 8, 8);
    EXPECT_FALSE(ScaleImageFast(&other, &source));
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatI420, 8, 6);
    ASSERT_TRUE(ScaleImageFast(&destination, &source));
    ASSERT_EQ(destination.StoreKind(), LImageBufferStore::kMemory);
    // The last sample of each plane is read: (7, 5) in the 8 by 6 luma and (3, 2) in the 4 by 3
    // chroma planes.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(PlaneByte(destination, k, k ? 3 : 7, k ? 2 : 5), k == 0 ? 100 : k == 1 ? 50 : 200) << k;
}

TEST(ScalingProcessor, LibswscaleScalesTheThreePlanesOfI420AndRefusesNV12)
{
    KLANGOR_NEED_PACKAGE(platform::media::GetCodecComponentState().swscale, "libswscale6");
    LImageBuffer source;
    FillPlanes(source, kPixelFormatI420, 32, 32, [](int k, int x, int) { return uint8_t(k == 0 ? 40 + x : k == 1 ? 90 : 170); });
    for (uint32_t flags : {2u, 4u}) {
        LImageBuffer destination;
        ASSERT_TRUE(destination.Create(Fmt(kPixelFormatI420, 16, 16)));
        std::memset(destination.GetPixels(), 0, destination.GetByteSize());
        ASSERT_TRUE(ScaleImageSwscale(&destination, &source, flags));
        // Luma rises by one per column, so halving averages columns 2x and 2x + 1: column 0 comes
        // to about 40.5 and column 15 to about 70.5.
        EXPECT_NEAR(PlaneByte(destination, 0, 0, 3), 40, 2);
        EXPECT_NEAR(PlaneByte(destination, 0, 15, 3), 71, 2);
        EXPECT_NEAR(PlaneByte(destination, 1, 4, 4), 90, 1);
        EXPECT_NEAR(PlaneByte(destination, 2, 7, 7), 170, 1);
    }
    LImageBuffer nv12, nv12Out;
    FillPlanes(nv12, kPixelFormatNV12, 16, 16, [](int, int, int) { return uint8_t(1); });
    ASSERT_TRUE(nv12Out.Create(Fmt(kPixelFormatNV12, 8, 8)));
    EXPECT_FALSE(ScaleImageSwscale(&nv12Out, &nv12, 2));
}

void ScaleWithoutCodecLibraries()
{
    // The verdict is declared outside the block because std::_Exit runs no destructors; closing
    // the inner scope is what lets ScratchFolder clean up.
    bool passed = false;
    {
        ScratchFolder empty; // removed before the child exits
        platform::media::SetCodecComponentFolderForTesting(empty.Path().c_str());
        LImageBuffer source, swscaled, fast;
        FillPlanes(source, kPixelFormatI420, 16, 16, [](int, int, int) { return uint8_t(60); });
        const bool ok = swscaled.Create(Fmt(kPixelFormatI420, 8, 8));
        fast.format = Fmt(kPixelFormatI420, 8, 8);
        const bool refused = !ScaleImageSwscale(&swscaled, &source, 4);
        const bool scaled = ScaleImageFast(&fast, &source) && PlaneByte(fast, 0, 4, 4) == 60;
        passed = ok && refused && scaled;
    }
    std::_Exit(passed ? 0 : 1);
}

// A fresh child with no codec libraries: libswscale answers false, our own scaler still runs.
TEST(ScalingProcessor, WithoutLibswscaleTheSwscaleRouteAnswersFalse)
{
    // The threadsafe style starts the test program afresh for the child, so codec libraries loaded
    // by earlier tests are not carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ScaleWithoutCodecLibraries(), testing::ExitedWithCode(0), "");
}

// Without the software opt-in the processor answers for a GPU-shaped request.
TEST(ScalingProcessor, WithoutAcceleratorBothScalesAnswerInMemory)
{
    if (!WithoutSoftwareOptIn() || LGLContext::DetectAccelerator())
        GTEST_SKIP() << "runs only with the software renderer refused";
    LImageBuffer source;
    std::mt19937 random(3);
    FillPlanes(source, kPixelFormatBGRA32, 32, 32, [&](int, int, int) { return uint8_t(random() & 255); });
    std::vector<uint8_t> expected(16 * 16 * 4);
    // The reference comes straight from ScaleSamples8, so byte equality below ties both entry
    // points to that scaler's result.
    ASSERT_TRUE(ScaleSamples8(expected.data(), 16, 16, 64, source.GetPixels(), 32, 32, source.strides[0], 4));
    for (bool quality : {true, false}) {
        LImageBuffer destination;
        destination.format = Fmt(kPixelFormatBGRA32, 16, 16);
        if (quality)
            ScaleImageQuality(&destination, &source);
        else
            ASSERT_TRUE(ScaleImageFast(&destination, &source));
        ASSERT_EQ(destination.StoreKind(), LImageBufferStore::kMemory);
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(std::memcmp(destination.GetPixels() + y * destination.strides[0], &expected[size_t(64 * y)], 64), 0) << y;
    }
    // An NV12 destination asks for the GPU; without it the destination is made in memory.
    LImageBuffer nv12;
    nv12.format = Fmt(kPixelFormatNV12, 16, 16);
    // In memory the requested NV12 is kept. On the GPU route the destination takes the source's
    // format instead, as a later test shows.
    ScaleImageQuality(&nv12, &source);
    EXPECT_EQ(nv12.StoreKind(), LImageBufferStore::kMemory);
    EXPECT_EQ(nv12.format.pixelFormat, kPixelFormatNV12);
}

// ---------------------------------------------------------------- GPU

// Linear read of a BGRA32 memory image at texture coordinates, edges clamped.
double Bilinear(LImageBuffer& image, double u, double v, int channel)
{
    const int w = image.format.width, h = image.format.height;
    // Texel centres lie at half positions, hence the 0.5. When 64 columns become 32, output column
    // 0 has u = 0.5 / 32 and px = 0.5, midway between texels 0 and 1.
    const double px = u * w - 0.5, py = v * h - 0.5;
    // Near the left or top edge px or py can be negative. For -0.5, floor gives -1 and a fraction
    // of 0.5, while a plain cast would give 0 and a negative fraction.
    const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        return double(image.GetPixels()[uint64_t(y) * image.strides[0] + uint64_t(x) * 4 + uint64_t(channel)]);
    };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// What the filter program computes for one pass, done here on the processor.
void FilterPassOnProcessor(LImageBuffer& out, LImageBuffer& in, int32_t ow, int32_t oh, bool horizontal)
{
    LFilterTapBlock block;
    float sum = 0;
    // The source length is that of this pass's own input, since the offsets come back as fractions
    // of it and are added to u or v as they are.
    BuildFilterTaps(&block, &sum, horizontal ? in.format.width : in.format.height, horizontal ? ow : oh, horizontal);
    ASSERT_TRUE(out.Create(Fmt(kPixelFormatBGRA32, ow, oh)));
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                double acc = 0;
                for (int r = 0; r < LFilterTapBlock::kMaxRecords; ++r) {
                    const float* t = block.v[LFilterTapBlock::kFirstTap + r];
                    if (t[2] != 0)
                        acc += t[2] * Bilinear(in, (x + 0.5) / ow + t[0], (y + 0.5) / oh + t[1], ch);
                }
                // The weights do not add up to one. For 64 to 32 the four taps weigh 0.2266,
                // 0.8672, 0.8672 and 0.2266, a sum of 2.1875, so without the division a flat 100
                // would become 219. Rounding to a byte here means that a second pass starts from
                // 8-bit values.
                out.GetPixels()[uint64_t(y) * out.strides[0] + uint64_t(x) * 4 + uint64_t(ch)] =
                    uint8_t(std::clamp(std::lround(acc / sum), 0L, 255L));
            }
}

void ScalePassOnProcessor(LImageBuffer& out, LImageBuffer& in, int32_t ow, int32_t oh)
{
    ASSERT_TRUE(out.Create(Fmt(kPixelFormatBGRA32, ow, oh)));
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int ch = 0; ch < 4; ++ch)
                out.GetPixels()[uint64_t(y) * out.strides[0] + uint64_t(x) * 4 + uint64_t(ch)] =
                    uint8_t(std::lround(Bilinear(in, (x + 0.5) / ow, (y + 0.5) / oh, ch)));
}

void SavePng(const LImageBuffer& image, const char* name)
{
    auto raster = CGImageFromImageBuffer(image, false);
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(raster);
    EXPECT_TRUE(platform::WritePng(*raster, testfonts::SnapshotPath(name))); // kept for a person, never read back
}

// Both helpers work on pixels in memory: Noise comes before MakeTexture, and ExpectClose needs
// ReadBackTexture to have run on the GPU image.
class ScalingGPU : public SoftwareGL
{
protected:
    void Noise(LImageBuffer& image, int32_t w, int32_t h)
    {
        std::mt19937 random(7);
        // The fixed seed repeats the same picture in each run, and alpha stays at 255. Noise
        // differs strongly between neighbours, so a wrong offset or weight shows up.
        FillPlanes(image, kPixelFormatBGRA32, w, h, [&](int, int x, int) { return uint8_t(x % 4 == 3 ? 255 : random() & 255); });
    }
    void ExpectClose(LImageBuffer& gpu, LImageBuffer& reference)
    {
        ASSERT_EQ(gpu.format.width, reference.format.width);
        ASSERT_EQ(gpu.format.height, reference.format.height);
        // Keeping only the largest difference gives one failure for the picture instead of one per
        // byte. The sizes are asserted first because the loops index the reference by the GPU
        // image's dimensions.
        int worst = 0;
        for (int y = 0; y < gpu.format.height; ++y)
            for (int x = 0; x < gpu.format.width * 4; ++x)
                worst = std::max(worst, std::abs(PlaneByte(gpu, 0, x, y) - PlaneByte(reference, 0, x, y)));
        EXPECT_LE(worst, 2);
    }
};

TEST_F(ScalingGPU, HalvingATextureFiltersBothAxesLikeTheTapRecordsOnTheProcessor)
{
    LImageBuffer source;
    Noise(source, 64, 64);
    LImageBuffer memory;
    // The processor reference needs these pixels in memory, so the copy is taken before the source
    // becomes a texture.
    ASSERT_TRUE(LImageBuffer::CopyFrom(&memory, &source));
    ASSERT_TRUE(source.MakeTexture(nullptr));
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatBGRA32, 32, 32);
    ScaleImageQuality(&destination, &source);
    // The store is checked before the read back, while it still shows that the GPU route made the
    // image.
    ASSERT_EQ(destination.StoreKind(), LImageBufferStore::kTexture);
    ASSERT_TRUE(destination.ReadBackTexture());
    LImageBuffer across, reference;
    // The first pass goes from 64x64 to 32x64 and the second to 32x32. Bytes are rounded in
    // between, so swapping the passes could change the result.
    FilterPassOnProcessor(across, memory, 32, 64, true);
    FilterPassOnProcessor(reference, across, 32, 32, false);
    ExpectClose(destination, reference);
    SavePng(destination, "scaling_gpu_64_to_32.png");
    SavePng(reference, "scaling_processor_taps_64_to_32.png");
    // The plain scale program would average pairs instead: far from the filter.
    LImageBuffer bilinear;
    ScalePassOnProcessor(bilinear, memory, 32, 32);
    int differ = 0;
    // A row has 32 * 4 = 128 bytes, so i % 128 is the byte column and i / 128 the row. The count
    // shows that the limit of 2 in ExpectClose can tell the filter from a plain scale.
    for (int i = 0; i < 32 * 32 * 4; ++i)
        differ += std::abs(PlaneByte(bilinear, 0, i % 128, i / 128) - PlaneByte(reference, 0, i % 128, i / 128)) > 4;
    EXPECT_GT(differ, 500);
}

TEST_F(ScalingGPU, EnlargingRunsOneScalePassAndMixedChangesFilterThenScale)
{
    LImageBuffer small, wide;
    Noise(small, 16, 16);
    Noise(wide, 64, 16);
    struct Case
    {
        LImageBuffer* source;
        int32_t dw, dh;
    } cases[] = {{&small, 32, 32}, {&wide, 32, 32}};
    for (const auto& c : cases) {
        LImageBuffer memory;
        ASSERT_TRUE(LImageBuffer::CopyFrom(&memory, c.source));
        LImageBuffer texture;
        ASSERT_TRUE(LImageBuffer::UploadToTexture(&texture, nullptr, c.source));
        LImageBuffer destination;
        destination.format = Fmt(kPixelFormatBGRA32, c.dw, c.dh);
        ScaleImageQuality(&destination, &texture);
        ASSERT_TRUE(destination.ReadBackTexture());
        LImageBuffer reference;
        // Width alone picks the reference, since both cases enlarge the height. The 64x16 source
        // is filtered to 32x16, then the scale pass keeps the width and doubles the height.
        if (memory.format.width <= c.dw) {
            ScalePassOnProcessor(reference, memory, c.dw, c.dh);
        } else {
            LImageBuffer across;
            FilterPassOnProcessor(across, memory, c.dw, memory.format.height, true);
            ScalePassOnProcessor(reference, across, c.dw, c.dh);
        }
        ExpectClose(destination, reference);
    }
}

TEST_F(ScalingGPU, TheGPURouteGivesTheSourceFormatAndFastScaleTurnsI420IntoNV12)
{
    LImageBuffer source;
    Noise(source, 16, 16);
    ASSERT_TRUE(source.MakeTexture(nullptr));
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatNV12, 8, 8);
    ScaleImageQuality(&destination, &source);
    EXPECT_EQ(destination.format.pixelFormat, kPixelFormatBGRA32);
    EXPECT_EQ(destination.StoreKind(), LImageBufferStore::kTexture);

    LImageBuffer planar;
    FillPlanes(planar, kPixelFormatI420, 16, 16, [](int k, int, int) { return uint8_t(k == 0 ? 120 : k == 1 ? 60 : 180); });
    ASSERT_TRUE(planar.MakeTexture(nullptr));
    LImageBuffer fast;
    fast.format = Fmt(kPixelFormatI420, 8, 8);
    ASSERT_TRUE(ScaleImageFast(&fast, &planar));
    // I420 was asked for, but the texture route returns two planes, so the format has to be read
    // from the destination after the call. In memory the same request keeps I420.
    ASSERT_EQ(fast.format.pixelFormat, kPixelFormatNV12);
    ASSERT_TRUE(fast.ReadBackTexture());
    EXPECT_EQ(PlaneByte(fast, 0, 3, 3), 120);
    EXPECT_EQ(PlaneByte(fast, 1, 2, 1), 60);  // Cb
    EXPECT_EQ(PlaneByte(fast, 1, 3, 1), 180); // Cr interleaved after it
}

TEST_F(ScalingGPU, AnNV12TextureHalvesInBothPlanes)
{
    LImageBuffer source;
    FillPlanes(source, kPixelFormatNV12, 32, 32, [](int k, int x, int) { return uint8_t(k == 0 ? 90 : x % 2 ? 200 : 30); });
    ASSERT_TRUE(source.MakeTexture(nullptr));
    LImageBuffer destination;
    destination.format = Fmt(kPixelFormatNV12, 16, 16);
    ScaleImageQuality(&destination, &source);
    ASSERT_EQ(destination.StoreKind(), LImageBufferStore::kTexture);
    ASSERT_TRUE(destination.ReadBackTexture());
    // The chroma plane is 16 bytes wide and 8 rows high, and i walks down its diagonal with pair i
    // at bytes 2i and 2i + 1. Filtering the bytes as one channel would pull 30 and 200 towards
    // each other.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(PlaneByte(destination, 0, 2 * i, i), 90, 1);
        EXPECT_NEAR(PlaneByte(destination, 1, 2 * i, i), 30, 1);
        EXPECT_NEAR(PlaneByte(destination, 1, 2 * i + 1, i), 200, 1);
    }
}

} // namespace
