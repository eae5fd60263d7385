// Moving, exchanging, converting and flattening the images frames carry.
// The BothRoads suites run twice: with the software GL renderer (textures,
// shaders) and with it refused (the processor); each asserts the road it
// took. Expected colours come from the BT.601 studio-range formulas and the
// integer flattening formula, not from what the code printed.

#include "image/processing/frame_image.h"
#include "image/processing/pixel_conversion.h"
#include "platform/media/video_frame.h"
#include "software_gl_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Writes each row through the stride, so padding between rows does no harm. A failed ASSERT in a
// helper ends just the helper, and the calling test runs on; the macro also requires the function
// to return void.
void FillBgra(LImageBuffer& image, int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.GetPixels() + uint64_t(y) * image.strides[0] + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
}

// Copies the whole buffer, including any row padding, or returns an empty vector when no pixels
// can be had. Comparisons with a vector of fixed length therefore also state that the rows are
// tightly packed: 16 bytes for 2 x 2 BGRA.
std::vector<uint8_t> Bytes(LImageBuffer& image)
{
    const uint8_t* p = image.PrepareAndGetPixels();
    return p ? std::vector<uint8_t>(p, p + image.GetByteSize()) : std::vector<uint8_t>{};
}

// An image whose pixels belong to a decoded frame, not to the image.
void Foreign(LImageBuffer& image, int w, int h, uint8_t value)
{
    auto frame = std::make_shared<platform::media::PixelBuffer>();
    frame->width = uint32_t(w);
    frame->height = uint32_t(h);
    frame->data.assign(size_t(w) * 4 * size_t(h), value);
    // The stride is exactly w x 4, the layout in which the frame's data was filled above.
    image.InitWithStore(LImageFormat::Make(kPixelFormatBGRA32, w, h), new LImagePixelBufferStore(frame),
                        uint64_t(w) * 4, 0, 0);
    ASSERT_TRUE(image.IsValid());
    // Move and exchange depend on this flag: pixels the store does not own may not be handed over
    // by pointer and have to be copied.
    ASSERT_FALSE(image.Store()->ownsPixels);
}

// An emptied image loses its store, pixel format, size and strides but keeps its aspect ratio,
// which is why the caller passes the ratio it expects.
void ExpectEmpty(const LImageBuffer& image, int32_t aspectN, int32_t aspectD)
{
    EXPECT_EQ(image.Store(), nullptr);
    EXPECT_EQ(image.format.pixelFormat, kPixelFormatNone);
    EXPECT_EQ(image.format.width, 0);
    EXPECT_EQ(image.format.height, 0);
    EXPECT_EQ(image.strides[0], 0u);
    EXPECT_EQ(image.format.rowStride, 0u);
    EXPECT_EQ(image.format.aspectNumerator, aspectN);
    EXPECT_EQ(image.format.aspectDenominator, aspectD);
}

TEST(ImageBufferFrameMove, TransferableStoreIsHandedOverByPointer)
{
    LImageBuffer src, dst;
    FillBgra(src, 5, 3, 1, 2, 3, 4);
    // A ratio other than the default 1:1 shows both that it travels with the image and that the
    // source retains it.
    src.format.aspectNumerator = 4;
    src.format.aspectDenominator = 3;
    // The pointer and the bytes have to be taken before the move, since src has no store
    // afterwards.
    const LImageBufferStore* store = src.Store();
    const std::vector<uint8_t> pixels = Bytes(src);
    // The target already holds an image, so the move has to replace a store and not just fill an
    // empty one.
    FillBgra(dst, 2, 2, 9, 9, 9, 9);
    dst.MoveFrom(src);
    EXPECT_EQ(dst.Store(), store); // the same store, no copy
    EXPECT_EQ(dst.format.width, 5);
    EXPECT_EQ(dst.format.aspectNumerator, 4);
    EXPECT_EQ(Bytes(dst), pixels);
    ExpectEmpty(src, 4, 3);
}

TEST(ImageBufferFrameMove, ZeroHeightMovesNothingAndForeignPixelsAreCopied)
{
    LImageBuffer flat, dst;
    FillBgra(flat, 4, 4, 1, 1, 1, 1);
    // Just the height in the format is cleared; the store is still there. Such an image counts as
    // having nothing to give, so dst keeps its own store and pixels, yet the source is emptied all
    // the same.
    flat.format.height = 0;
    FillBgra(dst, 2, 2, 7, 7, 7, 7);
    const LImageBufferStore* kept = dst.Store();
    dst.MoveFrom(flat);
    EXPECT_EQ(dst.Store(), kept);
    EXPECT_EQ(dst.format.width, 2);
    EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(16, 7));
    ExpectEmpty(flat, 1, 1);

    LImageBuffer foreign, copy;
    Foreign(foreign, 3, 2, 0x5A);
    const LImageBufferStore* theirs = foreign.Store();
    copy.MoveFrom(foreign);
    ASSERT_TRUE(copy.IsValid());
    // Three things make this a real copy: another store, ownership of the pixels and, below, equal
    // contents.
    EXPECT_NE(copy.Store(), theirs);
    EXPECT_TRUE(copy.Store()->ownsPixels);
    EXPECT_EQ(copy.format.width, 3);
    EXPECT_EQ(copy.format.height, 2);
    const std::vector<uint8_t> bytes = Bytes(copy);
    // The copy may use a stride of its own, so rows are found through copy.strides and just the 3
    // x 4 = 12 picture bytes of each are compared.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(bytes[size_t(y) * copy.strides[0] + size_t(x)], 0x5A);
    ExpectEmpty(foreign, 1, 1);
}

TEST(ImageBufferFrameMove, ExchangeSwapsStoresOrCopiesForeignPixels)
{
    // Both transferable: an exact swap.
    LImageBuffer a, b;
    // The sizes differ, so an exchange that swapped the stores but not the formats would be
    // noticed.
    FillBgra(a, 2, 2, 1, 1, 1, 1);
    FillBgra(b, 3, 1, 2, 2, 2, 2);
    const LImageBufferStore *sa = a.Store(), *sb = b.Store();
    LImageBuffer::Exchange(&a, &b);
    EXPECT_EQ(a.Store(), sb);
    EXPECT_EQ(b.Store(), sa);
    EXPECT_EQ(a.format.width, 3);
    EXPECT_EQ(b.format.width, 2);

    // Only a foreign: a takes b's store; b gets a buffer in a's former format.
    LImageBuffer fa, tb;
    Foreign(fa, 2, 2, 0x11);
    FillBgra(tb, 4, 1, 0x22, 0x22, 0x22, 0x22);
    const LImageBufferStore* storeB = tb.Store();
    LImageBuffer::Exchange(&fa, &tb);
    EXPECT_EQ(fa.Store(), storeB);
    // The 4 x 1 image has 16 bytes, all of which must have come along with b's store.
    EXPECT_EQ(Bytes(fa), std::vector<uint8_t>(16, 0x22));
    ASSERT_TRUE(tb.IsValid());
    // For b only the format and the ownership are asserted; the contents of the new buffer are not
    // part of this check.
    EXPECT_TRUE(tb.Store()->ownsPixels);
    EXPECT_EQ(tb.format.width, 2);
    EXPECT_EQ(tb.format.height, 2);

    // b foreign: a gets a copy of b's pixels, b takes a's store.
    LImageBuffer ta, fb;
    // Here the foreign image is the second argument. Its 2 x 1 pixels, 8 bytes, must arrive in a
    // as a copy, while a's own store can be passed on by pointer.
    FillBgra(ta, 1, 1, 0x33, 0x33, 0x33, 0x33);
    Foreign(fb, 2, 1, 0x44);
    const LImageBufferStore *storeA = ta.Store(), *theirs = fb.Store();
    LImageBuffer::Exchange(&ta, &fb);
    EXPECT_NE(ta.Store(), theirs);
    EXPECT_TRUE(ta.Store()->ownsPixels);
    EXPECT_EQ(Bytes(ta), std::vector<uint8_t>(8, 0x44));
    EXPECT_EQ(fb.Store(), storeA);
}

TEST(ImageBufferFrameConvert, SizesFormatsWithoutAPathAndDirectCells)
{
    LImageBuffer src;
    FillBgra(src, 4, 4, 10, 20, 30, 255);
    LImageBuffer wrongSize;
    // The width agrees and the height is halved, so the size alone is the reason for the refusal.
    wrongSize.format = LImageFormat::Make(kPixelFormatBGR24, 4, 2);
    EXPECT_FALSE(LImageBuffer::ConvertToFormat(&wrongSize, &src)); // never scales

    LImageBuffer unusable, any;
    any.format = LImageFormat::Make(kPixelFormatBGR24, 4, 4);
    // The source has neither a format nor a store. The target's valid format must not be enough
    // for success.
    EXPECT_FALSE(LImageBuffer::ConvertToFormat(&any, &unusable));

    LImageBuffer indexed, out;
    ASSERT_TRUE(indexed.Create(LImageFormat::Make(kPixelFormatIndexed4, 4, 4)));
    out.format = LImageFormat::Make(kPixelFormatBGRA32, 4, 4);
    EXPECT_FALSE(LImageBuffer::ConvertToFormat(&out, &indexed)); // 12 -> 0: no cell, no way through 0

    // RGB565 to I420 directly: white and pure red by the BT.601 studio formulas.
    const struct
    {
        // The words are packed as 5 red, 6 green and 5 blue bits, red on top, so 0xF800 is pure
        // red. The three doubles are the same colour on the 0 to 255 scale.
        uint16_t pixel;
        double r, g, b;
    } colours[] = {{0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0}, {0x001F, 0, 0, 255}};
    for (const auto& c : colours) {
        LImageBuffer rgb565, yuv;
        ASSERT_TRUE(rgb565.Create(LImageFormat::Make(kPixelFormatRGB565, 4, 4)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(rgb565.GetPixels() + uint64_t(y) * rgb565.strides[0] + 2 * x, &c.pixel, 2);
        yuv.format = LImageFormat::Make(kPixelFormatI420, 4, 4);
        ASSERT_TRUE(LImageBuffer::ConvertToFormat(&yuv, &rgb565));
        // For pure red this gives Y = 16 + 65.5 = 81.5, Cb = 128 - 37.8 = 90.2 and Cr = 128 + 112
        // = 240. White gives Y = 235 and both chroma values 128. The tolerance of 1 leaves room
        // for rounding in the integer conversion.
        const double Y = 16 + 0.25678822 * c.r + 0.5041294 * c.g + 0.09790588 * c.b;
        const double Cb = 128 - 0.14822291 * c.r - 0.29099283 * c.g + 0.4392157 * c.b;
        const double Cr = 128 + 0.4392157 * c.r - 0.36778834 * c.g - 0.071427375 * c.b;
        EXPECT_NEAR(PlaneByte(yuv, 0, 1, 1), Y, 1.0) << c.pixel;
        EXPECT_NEAR(PlaneByte(yuv, 1, 1, 1), Cb, 1.0) << c.pixel;
        EXPECT_NEAR(PlaneByte(yuv, 2, 1, 1), Cr, 1.0) << c.pixel;
    }
}

TEST(ImageBufferFrameEntries, FillRectPlanesAndConvertFrom)
{
    // A rectangle in memory: only its pixels change; clipped to the picture.
    LImageBuffer image;
    FillBgra(image, 6, 4, 0, 0, 0, 255);
    // Clipping to the 6 x 4 picture leaves columns 4 and 5 of rows 2 and 3. The colour is a word
    // with alpha on top, so 0xFF102030 lies in BGRA memory as 30, 20, 10, FF.
    EXPECT_TRUE(image.FillRect(4, 2, 10, 10, 0xFF102030));
    const uint8_t* p = image.GetPixels();
    auto px = [&](int x, int y) {
        return std::vector<int>(p + y * image.strides[0] + 4 * x, p + y * image.strides[0] + 4 * x + 4);
    };
    // The first two probes are opposite corners of the clipped rectangle; the next two are its
    // neighbours just to the left and just above.
    EXPECT_EQ(px(5, 3), (std::vector<int>{0x30, 0x20, 0x10, 0xFF}));
    EXPECT_EQ(px(4, 2), (std::vector<int>{0x30, 0x20, 0x10, 0xFF}));
    EXPECT_EQ(px(3, 2), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(px(4, 1), (std::vector<int>{0, 0, 0, 255}));
    // Column 6 is the first one past the right edge, so nothing remains after clipping and the
    // call reports false.
    EXPECT_FALSE(image.FillRect(6, 0, 2, 2, 0xFFFFFFFF)); // wholly outside

    // Planes: three for I420, two for NV12, one for packed, none when unusable.
    const struct
    {
        int32_t format;
        int planes;
    } rows[] = {{kPixelFormatI420, 3}, {kPixelFormatNV12, 2}, {kPixelFormatBGR24, 1}, {kPixelFormatNone, 0}};
    for (const auto& r : rows) {
        LImageBuffer i;
        if (r.format != kPixelFormatNone)
            ASSERT_TRUE(i.Create(LImageFormat::Make(r.format, 8, 4)));
        // The array is deliberately not cleared: GetPlanes has to write all four entries, with
        // null for planes the format does not have.
        uint8_t* planes[4];
        i.GetPlanes(planes);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(planes[k] != nullptr, k < r.planes) << r.format << " plane " << k;
    }

    // ConvertFrom: into dst's own format at the same size, else a copy.
    LImageBuffer src, rgb, copy;
    FillBgra(src, 2, 2, 10, 20, 30, 255);
    // The target's format is the request. The BGRA bytes 10, 20, 30 must come out as 30, 20, 10 in
    // RGB order.
    rgb.format = LImageFormat::Make(kPixelFormatRGB24, 2, 2);
    ASSERT_TRUE(LImageBuffer::ConvertFrom(&rgb, &src));
    EXPECT_EQ(rgb.format.pixelFormat, kPixelFormatRGB24);
    EXPECT_EQ(std::vector<int>(rgb.GetPixels(), rgb.GetPixels() + 3), (std::vector<int>{30, 20, 10}));
    // This target has no format, so it takes over the source's format and receives a store of its
    // own.
    ASSERT_TRUE(LImageBuffer::ConvertFrom(&copy, &src));
    EXPECT_EQ(copy.format.pixelFormat, kPixelFormatBGRA32);
    EXPECT_NE(copy.Store(), src.Store());
    EXPECT_EQ(Bytes(copy), Bytes(src));
}

TEST(ImageBufferFrameFlatten, IntegerFormulaOntoBlack)
{
    // Format 0: (200, 100, 50, 128) -> (100, 50, 25, 255); opaque pixels kept.
    const struct
    {
        // Each colour byte becomes value x alpha / 255, cut off and not rounded: 200 x 128 / 255 =
        // 100.4 gives 100. The last row settles the rounding, because 128 x 1 / 255 is just over
        // one half and must still give 0, while 255 at alpha 1 gives 1.
        uint8_t in[4], out[4];
    } rows[] = {
        {{200, 100, 50, 128}, {100, 50, 25, 255}},
        {{200, 100, 50, 255}, {200, 100, 50, 255}},
        {{255, 255, 255, 0}, {0, 0, 0, 255}},
        {{255, 128, 1, 1}, {1, 0, 0, 255}},
    };
    // The same rows serve both formats, because alpha is the fourth byte in each and the three
    // colour bytes are treated alike.
    for (int32_t format : {kPixelFormatBGRA32, kPixelFormatRGBA32})
        for (const auto& r : rows) {
            LImageBuffer image;
            ASSERT_TRUE(image.Create(LImageFormat::Make(format, 3, 2)));
            for (uint64_t i = 0; i < image.GetByteSize(); i += 4)
                std::memcpy(image.GetPixels() + i, r.in, 4);
            ASSERT_EQ(FlattenAlpha(&image), 0u);
            for (uint64_t i = 0; i < image.GetByteSize(); i += 4)
                ASSERT_EQ(std::memcmp(image.GetPixels() + i, r.out, 4), 0) << int(r.in[3]);
        }

    // ARGB1555: a clear top bit becomes opaque black, a set one stays.
    LImageBuffer argb;
    ASSERT_TRUE(argb.Create(LImageFormat::Make(kPixelFormatARGB1555, 2, 1)));
    // The words differ only in the top bit, which is the alpha bit. The clear one loses its colour
    // and becomes 0x8000, black with alpha set.
    const uint16_t words[2] = {0x1234, 0x9234};
    std::memcpy(argb.GetPixels(), words, 4);
    ASSERT_EQ(FlattenAlpha(&argb), 0u);
    uint16_t after[2];
    std::memcpy(after, argb.GetPixels(), 4);
    EXPECT_EQ(after[0], 0x8000);
    EXPECT_EQ(after[1], 0x9234);

    // No alpha: untouched with 0; RGB10A2 in memory and unusable images: 2.
    LImageBuffer bgr;
    ASSERT_TRUE(bgr.Create(LImageFormat::Make(kPixelFormatBGR24, 2, 2)));
    std::memset(bgr.GetPixels(), 0x37, bgr.GetByteSize());
    // A format without alpha counts as success with nothing to do, so 0 does not mean that pixels
    // were changed.
    EXPECT_EQ(FlattenAlpha(&bgr), 0u);
    EXPECT_EQ(Bytes(bgr), std::vector<uint8_t>(bgr.GetByteSize(), 0x37));
    LImageBuffer tenBit, none;
    ASSERT_TRUE(tenBit.Create(LImageFormat::Make(kPixelFormatRGB10A2, 2, 2)));
    EXPECT_EQ(FlattenAlpha(&tenBit), 2u);
    EXPECT_EQ(FlattenAlpha(&none), 2u);
}

TEST(ImageBufferFrameQuad, AspectFitLeavesBars)
{
    const struct
    {
        int32_t w, h, W, H;
        // The order is left, top, right, bottom in coordinates from -1 to 1 with y pointing up.
        // For 1280 x 720 in 640 x 480 the picture shrinks to 640 x 360, and 360 / 480 = 0.75 is
        // the top edge.
        double rect[4];
    } rows[] = {
        {100, 100, 100, 100, {-1, 1, 1, -1}},
        {100, 50, 100, 100, {-1, 0.5, 1, -0.5}}, // bars top and bottom
        {50, 100, 100, 100, {-0.5, 1, 0.5, -1}}, // bars left and right
        {1280, 720, 640, 480, {-1, 0.75, 1, -0.75}},
    };
    for (const auto& r : rows) {
        double out[4];
        FitQuadRect(r.w, r.h, r.W, r.H, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(out[k], r.rect[k]) << r.w << "x" << r.h << " in " << r.W << "x" << r.H;
    }
}

// A 1280 x 720 card: smooth ramps in every channel (4:2:0 keeps them) and
// eight flat bars in the top half.
void TestCard(LImageBuffer& card)
{
    ASSERT_TRUE(card.Create(LImageFormat::Make(kPixelFormatBGRA32, 1280, 720)));
    // Eight bars of 160 pixels fill the width of 1280. The triples are in red, green, blue order,
    // which is why they are written into p[2], p[1], p[0].
    const uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            uint8_t* p = card.GetPixels() + uint64_t(y) * card.strides[0] + 4 * x;
            if (y < 360) {
                const uint8_t* c = bars[x / 160];
                p[2] = c[0], p[1] = c[1], p[0] = c[2];
            } else {
                // Red and green climb from 20 to 220 and blue stays between 131 and 182, so no
                // value wraps in a byte. Neighbouring pixels differ by at most 1 in a channel,
                // which keeps the loss from shared chroma samples small.
                p[2] = uint8_t(20 + x * 200 / 1279);
                p[1] = uint8_t(20 + (y - 360) * 200 / 359);
                p[0] = uint8_t(120 + (x + y) / 32);
            }
            p[3] = 255;
        }
}

class FrameImageRoads : public BothRoads
{
};

TEST_F(FrameImageRoads, TestCardToNv12AndBackWithinTwo)
{
    LImageBuffer card, nv12, back;
    TestCard(card);
    nv12.format = LImageFormat::Make(kPixelFormatNV12, 1280, 720);
    // Only the pixel format and size of the target are given. They must equal the card's, since
    // ConvertToFormat does not scale.
    ASSERT_TRUE(LImageBuffer::ConvertToFormat(&nv12, &card));
    EXPECT_EQ(nv12.format.pixelFormat, kPixelFormatNV12);
    // The road shows in the store: textures on the GPU, memory otherwise.
    EXPECT_EQ(nv12.StoreKind(), Gpu() ? LImageBufferStore::kTexture : LImageBufferStore::kMemory);
    back.format = LImageFormat::Make(kPixelFormatBGRA32, 1280, 720);
    ASSERT_TRUE(LImageBuffer::ConvertToFormat(&back, &nv12));
    EXPECT_EQ(back.StoreKind(), Gpu() ? LImageBufferStore::kTexture : LImageBufferStore::kMemory);
    ASSERT_EQ(back.format.width, 1280);
    ASSERT_EQ(back.format.height, 720);
    // Makes the pixels readable on either road; after the GPU road the result still lies in a
    // texture.
    uint8_t* out = back.PrepareAndGetPixels();
    ASSERT_NE(out, nullptr);
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            // Two pixels on either side of a bar edge are left out. For the edge at x = 160 these
            // are columns 158 to 161.
            if (y < 360 && (x % 160 < 2 || x % 160 >= 158))
                continue; // chroma interpolation across a bar edge
            if (y >= 356 && y < 364)
                continue; // the bars' lower edge likewise
            // The three colour channels are compared; alpha is not.
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(out[uint64_t(y) * back.strides[0] + 4 * x + k]) -
                                       int(card.GetPixels()[uint64_t(y) * card.strides[0] + 4 * x + k]));
                // Keeping the largest difference and its place gives one message for the whole
                // picture instead of one for each failing pixel.
                if (d > worst)
                    worst = d, wx = x, wy = y;
            }
        }
    EXPECT_LE(worst, 2) << "at " << wx << ", " << wy;
}

TEST_F(FrameImageRoads, Bt601RowsGiveTheStudioRangeValues)
{
    const struct
    {
        uint8_t r, g, b;
    } colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 64, 200}};
    for (const auto& c : colours) {
        LImageBuffer rgb, nv12;
        // FillBgra takes blue first, so the arguments run against the order of the fields. One
        // flat colour in the whole image keeps chroma averaging from affecting the result.
        FillBgra(rgb, 16, 8, c.b, c.g, c.r, 255);
        nv12.format = LImageFormat::Make(kPixelFormatNV12, 16, 8);
        ASSERT_TRUE(LImageBuffer::ConvertToFormat(&nv12, &rgb));
        // On the GPU road the planes are textures at this point and must be brought into memory
        // before PlaneByte reads them.
        ASSERT_TRUE(nv12.PrepareStore());
        // For (128, 64, 200) the formulas give Y = 100.7, Cb = 178.2 and Cr = 146.4, three clearly
        // different values that would expose swapped chroma bytes.
        const double Y = 16 + 0.25678822 * c.r + 0.5041294 * c.g + 0.09790588 * c.b;
        const double Cb = 128 - 0.14822291 * c.r - 0.29099283 * c.g + 0.4392157 * c.b;
        const double Cr = 128 + 0.4392157 * c.r - 0.36778834 * c.g - 0.071427375 * c.b;
        EXPECT_NEAR(PlaneByte(nv12, 0, 5, 3), Y, 1.0) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        // The chroma plane alternates Cb and Cr, so bytes 4 and 5 are the two halves of the third
        // pair.
        EXPECT_NEAR(PlaneByte(nv12, 1, 4, 1), Cb, 1.0);
        EXPECT_NEAR(PlaneByte(nv12, 1, 5, 1), Cr, 1.0);
    }
}

TEST_F(FrameImageRoads, GpuOnlyCasesAndFlatteningOfTextures)
{
    if (!Gpu()) {
        // Without the renderer the GPU entry points decline and leave dst alone.
        LImageBuffer rgb, nv12;
        FillBgra(rgb, 4, 4, 1, 2, 3, 255);
        // The target has neither format nor store beforehand, so a store found afterwards would
        // mean that the refused call had changed it.
        EXPECT_FALSE(ConvertRgbToNv12(&nv12, &rgb));
        EXPECT_EQ(nv12.Store(), nullptr);
        return;
    }
    // RGB to NV12 without a target format: the size rounded up to even.
    LImageBuffer odd, nv12;
    // Both sides are odd. One NV12 chroma pair covers 2 x 2 pixels, so 101 x 75 needs room for 102
    // x 76.
    FillBgra(odd, 101, 75, 40, 80, 160, 255);
    ASSERT_TRUE(ConvertRgbToNv12(&nv12, &odd));
    EXPECT_EQ(nv12.format.pixelFormat, kPixelFormatNV12);
    EXPECT_EQ(nv12.format.width, 102);
    EXPECT_EQ(nv12.format.height, 76);

    // I420 50 high into a square BGRA target: bars of the cleared colour.
    LImageBuffer i420, square;
    // Luma 235 with neutral chroma 128 is white in the studio range and should appear as 255 in
    // BGRA.
    FillPlanes(i420, kPixelFormatI420, 100, 50, [](int k, int, int) { return uint8_t(k == 0 ? 235 : 128); });
    LImageBuffer planarTexture;
    ASSERT_TRUE(ShareTexture(&planarTexture, &i420));
    square.format = LImageFormat::Make(kPixelFormatBGRA32, 100, 100);
    // Unlike ConvertToFormat, this entry accepts a target of another shape. A result other than 0
    // means success here, the reverse of FlattenAlpha.
    ASSERT_NE(LImageBuffer::ConvertOnGpu(&square, &planarTexture), 0u);
    ASSERT_TRUE(square.PrepareStore());
    const uint8_t* p = square.GetPixels();
    // The 100 x 50 picture is centred in the 100 x 100 target and covers rows 25 to 74. Rows 10
    // and 90 therefore lie in the bars and row 50 in the picture.
    auto at = [&](int x, int y, int k) { return int(p[uint64_t(y) * square.strides[0] + 4 * x + k]); };
    EXPECT_EQ(at(50, 10, 0), 0);        // bar
    EXPECT_EQ(at(50, 90, 1), 0);        // bar
    EXPECT_NEAR(at(50, 50, 0), 255, 2); // white picture
    EXPECT_NEAR(at(50, 50, 2), 255, 2);

    // Flattening a texture blends on the GPU and keeps a texture.
    LImageBuffer memory, texture;
    FillBgra(memory, 8, 8, 200, 100, 50, 128);
    ASSERT_TRUE(ShareTexture(&texture, &memory));
    ASSERT_EQ(texture.StoreKind(), LImageBufferStore::kTexture);
    ASSERT_EQ(FlattenAlpha(&texture), 0u);
    // Flattening must not move the image into memory as a side effect, so the store is checked
    // before PrepareStore.
    EXPECT_EQ(texture.StoreKind(), LImageBufferStore::kTexture);
    ASSERT_TRUE(texture.PrepareStore());
    const uint8_t* q = texture.GetPixels();
    // The same case as the first row of the integer test, with a tolerance of 1 for the rounding
    // of the GPU blend. Alpha has to be exactly 255.
    EXPECT_NEAR(q[0], 100, 1);
    EXPECT_NEAR(q[1], 50, 1);
    EXPECT_NEAR(q[2], 25, 1);
    EXPECT_EQ(q[3], 255);
}

} // namespace
