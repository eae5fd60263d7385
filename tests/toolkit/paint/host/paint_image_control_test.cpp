// The picture control painted off-screen: a control of the picture's size
// draws the picture itself, another size draws one scaled copy made once per
// size, and without a picture only the cleared area is left.

#include "tests/toolkit/paint/meters/offscreen_paint.h"
#include "toolkit/paint/host/paint_image_control.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// w x h, red on the left half, blue on the right.
LGuiImage TwoHalves(int w, int h)
{
    LImageBuffer b;
    offscreen::Solid(b, w, h, 255, 0, 0);
    uint8_t* p = b.PrepareAndGetPixels();
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            uint8_t* q = p + size_t(y) * b.format.rowStride + size_t(x) * 4;
            q[0] = 255, q[1] = 0, q[2] = 0;
        }
    LGuiImage image;
    image.SetFromImageBuffer(b, false);
    return image;
}

const std::array<uint8_t, 3> kRed{255, 0, 0}, kBlue{0, 0, 255};

TEST(PaintImageControl, ScaledCopiesAreMadeOnlyWhenTheSizeChanges)
{
    LPaintImageControl control;
    control.SetPicture(TwoHalves(40, 30));
    ASSERT_FALSE(control.picture.IsEmpty());
    struct Case
    {
        int w, h;
        int copiesAfter;
    } cases[] = {
        {40, 30, 0}, // the picture's own size: drawn as it is
        {80, 60, 1},
        {80, 60, 1}, // painted again at the same size: reused
        {20, 15, 2},
        {40, 30, 2},
        {20, 15, 2}, // the copy for 20 x 15 is still there
        {21, 15, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        offscreen::Picture shot;
        offscreen::Paint(control, c.w, c.h, shot);
        EXPECT_EQ(control.scaledCopies, c.copiesAfter);
        EXPECT_EQ(shot.At(c.w / 8, c.h / 2), kRed);
        EXPECT_EQ(shot.At(c.w - 1 - c.w / 8, c.h / 2), kBlue);
        if (c.w != 40)
            EXPECT_EQ(control.scaled.GetSize().width, c.w);
    }
}

TEST(PaintImageControl, WithoutAPictureOnlyTheAreaIsCleared)
{
    LPaintImageControl control;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 16;
    f.height = 8;
    LImageBuffer buffer;
    offscreen::Solid(buffer, 16, 8, 0, 200, 0);
    control.width = 16;
    control.height = 8;
    {
        LImageBufferPaintContext surface(&buffer);
        surface.paint.area = {0, 0, 16, 8};
        control.Paint(surface.paint);
        surface.Flush();
    }
    const uint8_t* p = buffer.Pixels() + buffer.format.rowStride * 4 + 5 * 4;
    EXPECT_EQ(p[3], 0) << "cleared to transparent";
    EXPECT_EQ(control.scaledCopies, 0);
}

} // namespace
