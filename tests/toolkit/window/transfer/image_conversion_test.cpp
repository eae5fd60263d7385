/*
 * Converts rasters of many pixel layouts into image buffers and compares the bytes with straight
 * BGRA, then paints into such buffers and sends pixels through the YpCbCr routines and back. The
 * conversion tests build their source with one helper and read the result with another, both going
 * by row stride. Cancelling is driven by a context that counts how often it is asked, so a test
 * can stop the work at an exact row. Where a paint test checks pixels, it does so after the paint
 * context's block has closed.
 */
#include "toolkit/window/transfer/image_conversion.h"

#include "core/threads/task_context.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_ops.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using platform::PixelLayout;
using Bgra = std::array<int, 4>;

// Answers "cancelled" from the (limit + 1)-th question on.
struct CountingContext : LNullTaskContext
{
    explicit CountingContext(int limit) : limit(limit) {}
    // With limit 3 the first three questions get false and the fourth gets true. The count goes
    // on, so a cancelled context stays cancelled.
    bool IsCancelled() override { return ++asked > limit; }
    int limit;
    int asked = 0;
};

// A w x h image of one repeated pixel, each row padded by 8 bytes.
std::shared_ptr<platform::Raster> Repeat(const PixelLayout& l, std::vector<uint8_t> pixel, int w = 3,
                                         int h = 2)
{
    // The padding makes the stride differ from width times pixel size: three RGB pixels take 9
    // bytes in a row of 17. A converter that ignores the stride reads 0xEE filler and fails.
    size_t row = size_t(w) * pixel.size() + 8;
    std::vector<uint8_t> block(row * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(block.data() + y * row + x * pixel.size(), pixel.data(), pixel.size());
    return platform::Raster::Copy(w, h, l, row, block.data());
}

// Returns B, G, R, A in memory order. Works for 4-byte formats only and does not check x and y,
// which must lie inside the buffer.
Bgra At(const LImageBuffer& b, int x, int y)
{
    const uint8_t* p = b.Pixels() + y * b.format.rowStride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct LayoutCase
{
    const char* name;
    PixelLayout layout;
    // Source bytes in the order they lie in memory, so the same colour is written differently for
    // each byte order.
    std::vector<uint8_t> pixel;
    // Given as B, G, R, A with colour not multiplied by alpha.
    Bgra expected;
    // Largest difference allowed per byte; 0 where bytes are just moved, 1 where some cases need a
    // division that may round either way.
    int tolerance;
};

class ImageConversionLayouts : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ImageConversionLayouts, EveryPixelArrivesAsStraightBgra)
{
    const LayoutCase& c = GetParam();
    auto image = Repeat(c.layout, c.pixel);
    // Stops here if the layout cannot make a raster, since a null image would fail the conversion
    // for a different reason.
    ASSERT_TRUE(image) << c.name;
    LImageBuffer buffer;
    ASSERT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, image), kImageConverted);
    ASSERT_TRUE(buffer.IsUsable());
    EXPECT_EQ(buffer.format.pixelFormat, kPixelFormatBGRA32);
    EXPECT_EQ(buffer.format.width, 3);
    EXPECT_EQ(buffer.format.height, 2);
    // All six pixels are compared, because a wrong stride would leave the first row right and
    // spoil the second.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Bgra got = At(buffer, x, y);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], c.expected[i], c.tolerance)
                    << c.name << " pixel " << x << "," << y << " byte " << i;
        }
}

// The numbers are bits per channel and bits per pixel, followed by flags that choose the alpha
// position and the byte order. Layouts that differ just in the flags are told apart by nothing
// else.
const PixelLayout kGrey8{PixelLayout::Model::Grey, 8, 8, 0};
// Sixteen bits are scaled down to eight: in the little-endian case the bytes 00 FF make 0xFF00, or
// 65280, and 65280 / 257 is about 254.
const PixelLayout kGrey16{PixelLayout::Model::Grey, 16, 16, 0};
// With alpha 0 the grey value is lost: {200, 0} is expected as four zero bytes, not as a
// transparent 200.
const PixelLayout kGreyAlpha{PixelLayout::Model::Grey, 8, 16, 3};
const PixelLayout kRgb24{PixelLayout::Model::RGB, 8, 24, 0};
// Two bytes per channel, high byte first, so blue's 0x80 0x00 becomes 128.
const PixelLayout kRgb48{PixelLayout::Model::RGB, 16, 48, 0};
// Ink amounts, where 0 means none. No cyan with full magenta and yellow gives red 255; a black of
// 128 then leaves 255 - 128 = 127.
const PixelLayout kCmyk{PixelLayout::Model::CMYK, 8, 32, 0};

// Premultiplied cases are divided by alpha: the RGBA pixel {100, 50, 25, 128} gives 100 * 255 /
// 128 = 199 for red, 100 for green and 50 for blue. In the skip cases the fourth byte is filler,
// here 0 or 7, and must come out as alpha 255 whatever it holds.
INSTANTIATE_TEST_SUITE_P(
    ImageLayouts, ImageConversionLayouts,
    testing::Values(
        LayoutCase{"rgb24", kRgb24, {10, 20, 30}, {30, 20, 10, 255}, 0},
        LayoutCase{
            "rgba straight last", PixelLayout::StraightRGBA(), {10, 20, 30, 128}, {30, 20, 10, 128}, 0},
        LayoutCase{"rgba premultiplied last",
                   PixelLayout::PremultipliedRGBA(),
                   {100, 50, 25, 128},
                   {50, 100, 199, 128},
                   1},
        LayoutCase{
            "bgra little straight", PixelLayout::StraightBGRA(), {10, 20, 30, 128}, {10, 20, 30, 128}, 0},
        LayoutCase{"bgra little premultiplied",
                   PixelLayout::PremultipliedBGRA(),
                   {50, 25, 100, 128},
                   {100, 50, 199, 128},
                   1},
        LayoutCase{"argb big-endian first",
                   {PixelLayout::Model::RGB, 8, 32, 0x0004},
                   {128, 10, 20, 30},
                   {30, 20, 10, 128},
                   0},
        LayoutCase{"abgr little alpha last",
                   {PixelLayout::Model::RGB, 8, 32, 0x2003},
                   {128, 30, 20, 10},
                   {30, 20, 10, 128},
                   0},
        LayoutCase{"rgbx skip last",
                   {PixelLayout::Model::RGB, 8, 32, 0x0005},
                   {10, 20, 30, 0},
                   {30, 20, 10, 255},
                   0},
        LayoutCase{"bgrx little skip first",
                   {PixelLayout::Model::RGB, 8, 32, 0x2006},
                   {10, 20, 30, 7},
                   {10, 20, 30, 255},
                   0},
        LayoutCase{"grey 8", kGrey8, {77}, {77, 77, 77, 255}, 0},
        LayoutCase{"grey 16 big-endian", kGrey16, {0x80, 0x80}, {128, 128, 128, 255}, 0},
        LayoutCase{"grey 16 little-endian",
                   {PixelLayout::Model::Grey, 16, 16, 0x1000},
                   {0x00, 0xFF},
                   {254, 254, 254, 255},
                   1},
        LayoutCase{"grey with alpha", kGreyAlpha, {200, 255}, {200, 200, 200, 255}, 0},
        LayoutCase{"transparent grey over transparent black", kGreyAlpha, {200, 0}, {0, 0, 0, 0}, 0},
        LayoutCase{"rgb 48", kRgb48, {0xFF, 0xFF, 0, 0, 0x80, 0x00}, {128, 0, 255, 255}, 0},
        LayoutCase{"cmyk red", kCmyk, {0, 255, 255, 0}, {0, 0, 255, 255}, 0},
        LayoutCase{"cmyk half black", kCmyk, {0, 255, 255, 128}, {0, 0, 127, 255}, 0}),
    [](const testing::TestParamInfo<LayoutCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "rgb 48"
        // becomes "rgb_48". The names must still differ from each other after the change. The cast
        // matters because isalnum is undefined for negative values.
        std::string n = i.param.name;
        for (char& ch : n)
            if (!isalnum(uint8_t(ch)))
                ch = '_';
        return n;
    });

TEST(ImageConversion, NullImageOrBufferFails)
{
    LImageBuffer buffer;
    // The null context in the first place is allowed and means the conversion cannot be cancelled;
    // a null image or buffer is a failure.
    EXPECT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, nullptr), kImageConversionFailed);
    EXPECT_EQ(ConvertCGImageToImageBuffer(nullptr, nullptr, Repeat(kRgb24, {1, 2, 3})),
              kImageConversionFailed);
}

TEST(ImageConversion, DrawingPathWithoutBitmapReportsFailure)
{
    LImageBuffer buffer;
    // Makes the next canvas creation fail, so it has to come right before the conversion. The
    // layout must be one that is drawn through a canvas, such as 8-bit grey, or the failure would
    // not be met.
    platform::Canvas::FailNextCreationForTesting();
    EXPECT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, Repeat(kGrey8, {9})), kImageConversionFailed);
}

TEST(ImageConversion, CancelledAtTheStartTouchesNothing)
{
    LImageBuffer buffer;
    // Limit 0 cancels at the very first question, which is asked before the buffer is created.
    CountingContext cancel(0);
    EXPECT_EQ(ConvertCGImageToImageBuffer(&cancel, &buffer, Repeat(kRgb24, {1, 2, 3})),
              kImageConversionCancelled);
    EXPECT_FALSE(buffer.IsUsable());
}

TEST(ImageConversion, CancelBetweenRowsKeepsTheRowsDone)
{
    struct Case
    {
        const char* name;
        PixelLayout layout;
        std::vector<uint8_t> pixel;
        Bgra expected;
    };
    // One entry for each of several conversion routes, the plain copy included, because they must
    // all ask once at the start and once before each row.
    const Case cases[] = {
        {"rgb24", kRgb24, {10, 20, 30}, {30, 20, 10, 255}},
        {"rgba", PixelLayout::StraightRGBA(), {10, 20, 30, 40}, {30, 20, 10, 40}},
        {"bgra as is", PixelLayout::StraightBGRA(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"cmyk", kCmyk, {0, 255, 255, 0}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        // The start and two rows pass; the third row's question cancels.
        CountingContext cancel(3);
        EXPECT_EQ(ConvertCGImageToImageBuffer(&cancel, &buffer, Repeat(c.layout, c.pixel, 2, 5)),
                  kImageConversionCancelled)
            << c.name;
        // A cancelled conversion still leaves a buffer that can be read: rows 0 and 1 are finished
        // and rows 2 to 4 are zero.
        ASSERT_TRUE(buffer.IsUsable()) << c.name;
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(At(buffer, 1, y), (y < 2 ? c.expected : Bgra{0, 0, 0, 0})) << c.name << " row " << y;
    }
}

TEST(ImageConversion, ReusesABufferOfTheSameSizeOnly)
{
    LImageBuffer buffer;
    ASSERT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, Repeat(kRgb24, {1, 2, 3}, 4, 4)),
              kImageConverted);
    // Kept to compare addresses, not to read through, since a later conversion may replace the
    // memory.
    const uint8_t* first = buffer.Pixels();
    ASSERT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, Repeat(kRgb24, {4, 5, 6}, 4, 4)),
              kImageConverted);
    EXPECT_EQ(buffer.Pixels(), first);
    EXPECT_EQ(At(buffer, 3, 3), (Bgra{6, 5, 4, 255}));
    // One pixel wider, so the old memory no longer fits. Pixel (4, 3) is the last one of the new
    // size and did not exist in the old.
    ASSERT_EQ(ConvertCGImageToImageBuffer(nullptr, &buffer, Repeat(kRgb24, {7, 8, 9}, 5, 4)),
              kImageConverted);
    EXPECT_EQ(buffer.format.width, 5);
    EXPECT_EQ(At(buffer, 4, 3), (Bgra{9, 8, 7, 255}));
}

// Returns void because ASSERT_TRUE needs that; a failure leaves this helper but not the test that
// called it. The tests rely on new buffers being all zero, as they expect unpainted pixels to read
// 0.
void MakeBuffer(LImageBuffer& b, int w, int h, int pixelFormat = kPixelFormatBGRA32)
{
    LImageFormat f;
    f.pixelFormat = pixelFormat;
    f.width = w;
    f.height = h;
    ASSERT_TRUE(b.Create(f));
}

TEST(ImageBufferDirectPaint, DrawsTopDownIntoTheBuffersOwnMemory)
{
    LImageBuffer buffer;
    MakeBuffer(buffer, 8, 6);
    const uint8_t* memory = buffer.Pixels();
    {
        // The context draws straight into the buffer, so the address taken above must still hold
        // once it has closed.
        LImageBufferDirectPaintContext paint(&buffer);
        ASSERT_NE(paint.canvas, nullptr);
        EXPECT_EQ(paint.area.width, 8);
        EXPECT_EQ(paint.area.height, 6);
        EXPECT_EQ(paint.canvas->GetLineCap(), platform::LineCap::Square);
        // Colour channels are 16-bit, where 0xFF00 ends up as byte 255, while alpha is 8-bit. The
        // rectangle covers y 0 and 1 from the top; drawn bottom-up it would fill rows 4 and 5.
        paint.FillRectRGBA(0xFF00, 0, 0, 255, 0, 0, 8, 2);
    }
    EXPECT_EQ(buffer.Pixels(), memory);
    EXPECT_EQ(At(buffer, 5, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(buffer, 5, 1), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(buffer, 5, 2), (Bgra{0, 0, 0, 0}));
}

// A context without a canvas is still a valid object, so painting code may call it without asking
// first.
TEST(ImageBufferDirectPaint, OtherPixelFormatsGetNoCanvas)
{
    LImageBuffer rgb;
    MakeBuffer(rgb, 4, 4, kPixelFormatBGR24);
    LImageBufferDirectPaintContext paint(&rgb);
    EXPECT_EQ(paint.canvas, nullptr);
    paint.FillRectRGBA(0xFF00, 0, 0, 255, 0, 0, 4, 4); // harmless
    LImageBuffer empty;
    LImageBufferDirectPaintContext none(&empty);
    EXPECT_EQ(none.canvas, nullptr);
}

TEST(ImageBufferDirectPaint, FillWithColourReplacesRatherThanBlends)
{
    LImageBuffer buffer;
    MakeBuffer(buffer, 4, 3);
    {
        LImageBufferDirectPaintContext paint(&buffer);
        paint.FillRectRGBA(0, 0xFF00, 0, 255, 0, 0, 4, 3);
        // Laid over the opaque green, half-opaque blue would blend to about {128, 127, 0, 255}.
        // Replacing gives {255, 0, 0, 128}, with the blue not scaled by alpha.
        paint.FillWithColour({LRGBColor::FromBytes(0, 0, 255), 128});
    }
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(At(buffer, 3, y), (Bgra{255, 0, 0, 128})) << y;
}

TEST(ImageBufferDirectPaint, DrawImageBufferIsUprightAndRestoresAlphaAndTransform)
{
    // Source: top row red, bottom row blue.
    LImageBuffer source;
    MakeBuffer(source, 2, 2);
    uint8_t* s = source.PrepareAndGetPixels();
    for (int x = 0; x < 2; ++x) {
        uint8_t* top = s + x * 4;
        uint8_t* bottom = s + source.format.rowStride + x * 4;
        // Bytes 2 and 3 are red and alpha, byte 0 below is blue. The rest is not written and
        // counts on the buffer starting at zero.
        top[2] = 255, top[3] = 255;
        bottom[0] = 255, bottom[3] = 255;
    }
    LImageBuffer target;
    MakeBuffer(target, 10, 10);
    {
        LImageBufferDirectPaintContext paint(&target);
        // The context keeps its alpha beside the canvas's own, so both are set here and both are
        // checked after the draw.
        paint.globalAlpha = 0.75f;
        paint.canvas->SetAlpha(0.75);
        platform::Affine before = paint.canvas->GetCTM();
        // Scales the 2 x 2 source to 4 x 4 at (2, 4). Red should fill rows 4 and 5, blue rows 6
        // and 7, and row 8 stays empty; an upside-down draw would swap the colours.
        paint.DrawImageBuffer(source, 2, 4, 4, 4, 1.0f);
        EXPECT_FLOAT_EQ(paint.globalAlpha, 0.75f);
        EXPECT_DOUBLE_EQ(paint.canvas->Alpha(), 0.75);
        platform::Affine after = paint.canvas->GetCTM();
        // A vertical flip changes d and ty, so these two show whether the transform was put back.
        EXPECT_DOUBLE_EQ(after.d, before.d);
        EXPECT_DOUBLE_EQ(after.ty, before.ty);
        paint.DrawImageBuffer(source, 0, 0, 2, 2, 0.5f);
    }
    // Drawn at opacity 1 although the context's alpha was 0.75.
    EXPECT_EQ(At(target, 3, 4), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(target, 3, 7), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(At(target, 3, 8), (Bgra{0, 0, 0, 0}));
    Bgra half = At(target, 0, 0);
    // Half opacity lowers alpha only. Red stays 255 because the buffer holds straight colour.
    EXPECT_EQ(half[2], 255);
    EXPECT_NEAR(half[3], 128, 1);
}

TEST(YpCbCrConversions, FoundOnceAndRoundTripThroughTheLookedUpRoutines)
{
    const LYpCbCrConversions& c = LoadYpCbCrConversions();
    ASSERT_TRUE(c.AllPresent());
    // The same address twice means that the lookup result is shared and not built again for each
    // caller.
    EXPECT_EQ(&LoadYpCbCrConversions(), &c);
    EXPECT_EQ(platform::FindPixelRoutine("vImageConvert_Unknown"), nullptr);

    // The table stores the routines without their types, so each cast must name the exact
    // signature; calling through a wrong one is undefined.
    auto genTo = reinterpret_cast<platform::GenerateYpCbCrToARGBFn>(c.generateToARGB);
    auto genFrom = reinterpret_cast<platform::GenerateARGBToYpCbCrFn>(c.generateFromARGB);
    auto down = reinterpret_cast<platform::ConvertARGB8888To420Fn>(c.convertARGBTo420);
    auto up = reinterpret_cast<platform::Convert420ToARGB8888Fn>(c.convert420ToARGB);

    // BT.709, video range.
    const platform::YpCbCrPixelRange range{16, 128, 219, 224, 235, 16, 240, 16};
    const platform::YpCbCrToARGBMatrix toRgb{1, 1.5748f, 0.468124f, 0.187324f, 1.8556f};
    const platform::ARGBToYpCbCrMatrix fromRgb{0.2126f,    0.7152f, 0.0722f,    -0.114572f,
                                               -0.385428f, 0.5f,    -0.454153f, -0.045847f};
    platform::YpCbCrToARGBConversion up709;
    platform::ARGBToYpCbCrConversion down709;
    ASSERT_EQ(genTo(&toRgb, &range, &up709), platform::kPixelOk);
    ASSERT_EQ(genFrom(&fromRgb, &range, &down709), platform::kPixelOk);

    // 4 x 2 B, G, R, A pixels: a red pair and a grey pair in each 2 x 2 block's own colour.
    const int w = 4, h = 2;
    // As each 2 x 2 block has a single colour, sharing one chroma sample among four pixels loses
    // nothing and the way back can be compared closely.
    std::vector<uint8_t> bgra = {0, 0, 255, 255, 0, 0, 255, 255, 128, 128, 128, 255, 128, 128, 128, 255,
                                 0, 0, 255, 255, 0, 0, 255, 255, 128, 128, 128, 255, 128, 128, 128, 255};
    std::vector<uint8_t> yPlane(w * h), cbPlane(w * h / 4), crPlane(w * h / 4), back(w * h * 4);
    // The views only point into the vectors, which must not be resized while the views are in use.
    platform::PixelView src{bgra.data(), w, h, size_t(w) * 4}, dst{back.data(), w, h, size_t(w) * 4};
    platform::PixelView yv{yPlane.data(), w, h, size_t(w)}, cbv{cbPlane.data(), w / 2, h / 2, size_t(w / 2)},
        crv{crPlane.data(), w / 2, h / 2, size_t(w / 2)};
    const uint8_t fromBgra[4] = {3, 2, 1, 0}; // A, R, G, B sit at bytes 3, 2, 1, 0
    ASSERT_EQ(down(&src, &yv, &cbv, &crv, &down709, fromBgra), platform::kPixelOk);
    // 0.2126 * 219 is 46.56, rounded to 47, so the expected byte is 63.
    EXPECT_EQ(yPlane[0], 16 + int(std::lround(0.2126 * 219))); // red's luma
    EXPECT_EQ(cbPlane[1], 128);                                // grey has no chroma
    EXPECT_EQ(crPlane[1], 128);
    const uint8_t toBgra[4] = {3, 2, 1, 0};
    // The planes hold no alpha, so the routine fills in the 200 passed here. Every fourth byte is
    // therefore compared with 200 and not with the source's 255.
    ASSERT_EQ(up(&yv, &cbv, &crv, &dst, &up709, toBgra, 200), platform::kPixelOk);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], i % 4 == 3 ? 200 : bgra[i], 2) << i;

    // Odd sizes are refused, so callers take their own path.
    platform::PixelView odd{back.data(), 3, 2, size_t(w) * 4};
    EXPECT_EQ(up(&yv, &cbv, &crv, &odd, &up709, toBgra, 255), platform::kPixelInvalidSize);
}

} // namespace
