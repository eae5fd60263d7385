/*
 * Checks the canvas transform that SetUnitScale and SetLogicalScale leave behind, for modes 0 to
 * 3. Each case starts from a fresh Pass, whose canvas is already flipped as in a real paint,
 * applies one call and reads the matrix back. Modes 1 and 3 build on the current transform, 0 and
 * 2 start from the device and end one row lower; 2 and 3 use one factor for both axes.
 */
#include "platform/graphics/canvas.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

struct Plain : LPaintControl
{
    void Paint(LPaintContext&) override {}
};

// An 80 x 40 pixel control's paint context as the paint pass leaves it: top-down
// pixels over a y-up device, transform (1, 0, 0, -1, 0, 40).
struct Pass
{
    // Declared before the canvas that draws into it, so the canvas is destroyed first.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(80 * 40 * 4);
    std::unique_ptr<platform::Canvas> canvas;
    LPaintContext ctx;
    Plain control;
    Pass()
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), 80, 40, 80 * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        canvas->Translate(0, 40);
        canvas->Scale(1, -1);
        ctx.canvas = canvas.get();
        ctx.area = {0, 0, 80, 40};
        // Taken after the flip, so it includes the 40 pixel shift and the negative y scale.
        ctx.baseTransform = canvas->GetCTM();
        control.width = 80;
        control.height = 40;
    }
    int AlphaAt(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return p[3];
    }
};

// A unit size gives the reciprocal: 0.5 by 0.25 scales by 2 and 4, or by 4 on both axes when
// uniform. A logical size divides the control's pixels: 80 / 8 and 40 / 4 both give 10, and the
// uniform 8 by 2 case gives 40 / 8 = 5.
TEST(LogicalScale, TransformsByModeAndSize)
{
    // want: the y-up device transform after the call (a, d, tx, ty; b = c = 0).
    struct Case
    {
        const char* name;
        bool unit;
        float w, h;
        int mode;
        double a, d, tx, ty;
    } cases[] = {
        {"unit, keep the transform", true, 0.5f, 0.25f, 1, 2, -4, 0, 40},
        {"unit, from the device, mirrored at the top row", true, 0.5f, 0.25f, 0, 2, -4, 0, 39},
        {"unit, uniform by the smaller size", true, 0.5f, 0.25f, 3, 4, -4, 0, 40},
        {"unit, uniform from the device", true, 0.5f, 0.25f, 2, 4, -4, 0, 39},
        {"logical, the control's pixels over the units", false, 8, 4, 1, 10, -10, 0, 40},
        {"logical, uniform min(w, h) / max(units)", false, 8, 2, 3, 5, -5, 0, 40},
        {"logical, uniform from the device", false, 8, 2, 2, 5, -5, 0, 39},
    };
    for (const Case& c : cases) {
        Pass p;
        // Neither expected value is -1, so an output left unwritten fails the checks.
        float x = -1, y = -1;
        if (c.unit)
            p.control.SetUnitScale(c.w, c.h, p.ctx, &x, &y, c.mode);
        else
            p.control.SetLogicalScale(p.ctx, int(c.w), int(c.h), &x, &y, c.mode);
        // The device position of the logical (1, 1) before: (1, -1 + 40).
        EXPECT_FLOAT_EQ(x, 1) << c.name;
        EXPECT_FLOAT_EQ(y, 39) << c.name;
        platform::Affine m = p.canvas->GetCTM();
        EXPECT_NEAR(m.a, c.a, 1e-9) << c.name;
        EXPECT_NEAR(m.b, 0, 1e-9) << c.name;
        EXPECT_NEAR(m.c, 0, 1e-9) << c.name;
        EXPECT_NEAR(m.d, c.d, 1e-9) << c.name;
        EXPECT_NEAR(m.tx, c.tx, 1e-9) << c.name;
        EXPECT_NEAR(m.ty, c.ty, 1e-9) << c.name;
        float sx = 0, sy = 0;
        p.control.GetDeviceScale(p.ctx, &sx, &sy);
        // The device scale is the size of one pixel in logical units and keeps its sign: a factor
        // of 2 gives 0.5, and -4 gives -0.25.
        EXPECT_FLOAT_EQ(sx, float(1 / c.a)) << c.name;
        EXPECT_FLOAT_EQ(sy, float(1 / c.d)) << c.name;
    }
}

TEST(LogicalScale, MirroredModeStartsOneRowDown)
{
    Pass p;
    // Null is accepted for either output when the caller does not need the position.
    p.control.SetUnitScale(1, 1, p.ctx, nullptr, nullptr, 0);
    p.ctx.FillRectRGBA(0, 0, 0, 255, 0, 0, 4, 4);
    // From the top row's lower edge: rows 1 to 4.
    EXPECT_EQ(p.AlphaAt(1, 0), 0);
    EXPECT_EQ(p.AlphaAt(1, 1), 255);
    EXPECT_EQ(p.AlphaAt(1, 4), 255);
    EXPECT_EQ(p.AlphaAt(1, 5), 0);
}

TEST(LogicalScale, ZeroSizeChangesNothing)
{
    for (int mode : {0, 1, 2, 3}) {
        Pass p;
        // One zero dimension is enough to make a call do nothing, outputs included, so these
        // values must survive both calls.
        float x = -7, y = -7;
        p.control.SetUnitScale(0, 3, p.ctx, &x, &y, mode);
        p.control.SetLogicalScale(p.ctx, 5, 0, &x, &y, mode);
        EXPECT_EQ(x, -7);
        EXPECT_EQ(y, -7);
        platform::Affine m = p.canvas->GetCTM();
        EXPECT_EQ(m.d, -1);
        EXPECT_EQ(m.ty, 40);
    }
}

} // namespace
