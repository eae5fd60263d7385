/*
 * Calls a view's DrawRect directly on bitmaps that imitate a window system context, then reads
 * pixels back to check what the paint pass does around a control's own Paint. The pass turns point
 * coordinates into device pixels, stops at its guards, fills an opaque background, dims a disabled
 * view and clips rounded corners. The fixture opens the window and attaches the control at a
 * chosen screen scale, and the test's bitmap has to use that same scale. The last test compares a
 * command link drawn through the pass with the same button painted straight into a bitmap.
 */
#include "platform/graphics/canvas.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/command_link.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

namespace hl = platform::headless;
using Rgba = std::array<int, 4>;

// Paints the rectangle `box` (pixels) red, or the whole area when it is empty.
struct BoxControl : LPaintControl
{
    // Only a width above zero counts as a box; otherwise the whole pixel size is painted.
    platform::Rect box;
    platform::Rect seenArea;
    int paints = 0, withoutContext = 0;
    void Paint(LPaintContext& c) override
    {
        ++paints;
        seenArea = c.area;
        int w = 0, h = 0;
        c.GetPixelSize(&w, &h);
        platform::Rect r = box.width > 0 ? box : platform::Rect{0, 0, double(w), double(h)};
        c.FillRect(LGuiSolidBrush(LGuiColorAlpha{{0xFFFF, 0, 0}, 255}), float(r.x), float(r.y), float(r.width),
                   float(r.height));
    }
    void OnPaintWithoutContext() override { ++withoutContext; }
};

// A device-pixel bitmap set up as the window system hands a view its context:
// top-down, one unit per point.
struct Screen
{
    // The pixel buffer is sized from width and height, which works because those members are
    // declared before it. A screen of 20 by 10 points at scale 2 holds 40 by 20 pixels.
    Screen(double pointsW, double pointsH, double scale)
        : width(int(pointsW * scale)), height(int(pointsH * scale)), pixels(size_t(width) * height * 4, 0)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), width, height, size_t(width) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        // The first two calls flip the y axis within the pixel height, and the last makes one unit
        // cover scale pixels. Scaling first would multiply the shift as well.
        canvas->Translate(0, height);
        canvas->Scale(1, -1);
        canvas->Scale(scale, scale);
    }
    Rgba At(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
    int width, height;
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
};

class PaintPass : public ToolkitUi
{
protected:
    void Open(double scale, double w = 20, double h = 10)
    {
        // The scale is set before the window opens, so the window comes up on a screen that
        // already has it.
        hl::SetScreens({1920, 1080}, scale);
        win.Open({100, 100, 400, 300});
        // Set by hand because the pass paints nothing while the window does not count as open.
        win.isOpen = true;
        AddPaintControlHost(&win, 5);
        control.Attach(&win, 5);
        ASSERT_TRUE(control.view);
        win.PlaceSubview(control.view.get(), 0, 0, int(w), int(h)); // pixels
        // Borrowed from control.view, so it is valid until the control detaches; a later Open sets
        // it again.
        host = static_cast<LCocoaPaintControlImpl*>(control.view.get());
    }
    void Draw(Screen& s) { host->DrawRect(host->Bounds(), s.canvas.get()); }
    void TearDown() override
    {
        // The scale test has already detached the control and destroyed the window by the time
        // this runs, so both calls must bear being repeated.
        control.Detach();
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
    BoxControl control;
    LCocoaPaintControlImpl* host = nullptr;
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kClear{0, 0, 0, 0};

TEST_F(PaintPass, OneUnitIsOneDevicePixelAtEveryScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Open(scale);
        control.box = {0, 0, 10, 10};
        EXPECT_EQ(control.width, 20);
        // Dividing by the scale keeps the bitmap at 20 by 10 pixels in both rounds: at scale 2 it
        // is 10 by 5 points.
        Screen s(20 / scale, 10 / scale, scale);
        Draw(s);
        EXPECT_EQ(control.paints, 1);
        EXPECT_EQ(s.At(9, 9), kRed);
        EXPECT_EQ(s.At(10, 9), kClear) << "a pixel box stays ten pixels wide at scale " << scale;
        // The same window and control are opened again at the next scale, so they are taken down
        // and the count is reset here.
        control.Detach();
        win.DestroyWindow();
        control.paints = 0;
    }
}

TEST_F(PaintPass, DirtyRectangleIsScaledAndOffset)
{
    Open(2.0);
    control.offsetX = 3;
    control.offsetY = 1;
    Screen s(20, 10, 2.0);
    // The rectangle is in points: scaled by 2 it becomes {4, 2, 10, 8} in pixels, and subtracting
    // the offsets 3 and 1 leaves {1, 1, 10, 8}. The offsets are pixels and are not scaled.
    host->DrawRect({2, 1, 5, 4}, s.canvas.get());
    EXPECT_EQ(control.seenArea.x, 4 - 3);
    EXPECT_EQ(control.seenArea.y, 2 - 1);
    EXPECT_EQ(control.seenArea.width, 10);
    EXPECT_EQ(control.seenArea.height, 8);
}

TEST_F(PaintPass, GuardsStopThePassInOrder)
{
    Open(1.0);
    Screen s(20, 10, 1.0);
    win.isOpen = false; // the window has not created its controls yet
    Draw(s);
    EXPECT_EQ(control.paints, 0);
    win.isOpen = true;
    // With the window open, a null canvas goes to OnPaintWithoutContext instead of Paint.
    host->DrawRect(host->Bounds(), nullptr);
    EXPECT_EQ(control.withoutContext, 1);
    EXPECT_EQ(control.paints, 0);
    Draw(s);
    EXPECT_EQ(control.paints, 1);
}

TEST_F(PaintPass, OpaqueViewIsFilledWithTheWindowsBackgroundFirst)
{
    Open(1.0);
    control.box = {0, 0, 5, 5};
    host->SetOpaque(true);
    win.darkTheme = true;
    Screen dark(20, 10, 1.0);
    Draw(dark);
    EXPECT_EQ(dark.At(2, 2), kRed);
    // Pixel (15, 8) lies outside the red box, so it shows what the pass filled in before the
    // control painted.
    EXPECT_EQ(dark.At(15, 8), (Rgba{55, 56, 64, 255}));

    win.darkTheme = false;
    Screen light(20, 10, 1.0);
    Draw(light);
    platform::Colour bg = platform::GetSystemColour(platform::SystemColour::WindowBackground);
    Rgba px = light.At(15, 8);
    // Colour components run from 0 to 1; the tolerance of one step allows for rounding to bytes.
    EXPECT_NEAR(px[0], bg.r * 255, 1.0);
    EXPECT_NEAR(px[1], bg.g * 255, 1.0);
    EXPECT_NEAR(px[2], bg.b * 255, 1.0);
    EXPECT_NE(px, (Rgba{55, 56, 64, 255}));

    host->SetOpaque(false);
    Screen clear(20, 10, 1.0);
    Draw(clear);
    EXPECT_EQ(clear.At(15, 8), kClear);
}

TEST_F(PaintPass, DisabledViewDimsOnlyWhenAsked)
{
    Open(1.0);
    host->SetEnabled(false);
    Screen dim(20, 10, 1.0);
    Draw(dim);
    // The control paints opaque red everywhere, so an alpha near 128 shows that the pass applied
    // half opacity.
    EXPECT_NEAR(dim.At(5, 5)[3], 128, 1);
    EXPECT_EQ(dim.At(5, 5)[0], 255); // straight colour stays red

    control.dimWhenDisabled = false;
    Screen plain(20, 10, 1.0);
    Draw(plain);
    EXPECT_EQ(plain.At(5, 5), kRed);
}

// In a view of 20 by 10 pixels the inset leaves columns 1 to 18 and rows 1 to 8, with the corners
// of that smaller box rounded.
TEST_F(PaintPass, CornerRadiusClipsInsetByOnePixel)
{
    Open(1.0);
    control.cornerRadius = 3;
    Screen s(20, 10, 1.0);
    Draw(s);
    struct Case
    {
        int x, y;
        bool painted;
    } cases[] = {
        {0, 5, false},  // left inset column
        {5, 0, false},  // top inset row
        {19, 5, false}, // right edge beyond width - 1
        {5, 9, false},  // bottom edge beyond height - 1
        {1, 1, false},  // cut by the corner arc
        {2, 5, true},   {10, 5, true}, {17, 5, true}, {5, 2, true}, {5, 8, true},
    };
    // Edge pixels may be partly covered, so a pixel counts as painted once its alpha is above
    // half.
    for (const Case& c : cases)
        EXPECT_EQ(s.At(c.x, c.y)[3] > 128, c.painted) << c.x << "," << c.y;
}

TEST_F(PaintPass, CommandLinkPaintsThroughThePassAsOnItsOwnBitmap)
{
    Open(2.0);
    LCommandLinkButton* button = LCommandLinkButton::Create(&win, 4001, "&Open && play", "Opens the file");
    ASSERT_NE(button, nullptr);
    win.PlaceSubview(button->view.get(), 0, 40, 400, 120); // pixels
    ASSERT_EQ(button->width, 400);
    ASSERT_EQ(button->height, 120);
    for (bool hover : {false, true}) {
        SCOPED_TRACE(hover);
        // Set before both paintings, so the two bitmaps show the button in the same state.
        button->hover = hover;
        Screen screen(200, 60, 2.0);
        // The view is 400 by 120 pixels, which at scale 2 is the 200 by 60 points given to the
        // screen, so both bitmaps have equal size and can be compared by index.
        button->view->DrawRect(button->view->Bounds(), screen.canvas.get());

        // The same control painted straight into a top-down bitmap of its pixel size.
        std::vector<uint8_t> direct(size_t(400) * 120 * 4, 0);
        auto canvas = platform::Canvas::ForPixels(direct.data(), 400, 120, 400 * 4,
                                                  platform::PixelLayout::PremultipliedBGRA());
        canvas->Translate(0, 120);
        canvas->Scale(1, -1);
        LPaintContext paint;
        paint.canvas = canvas.get();
        paint.area = {0, 0, 400, 120};
        paint.baseTransform = canvas->GetCTM();
        button->Paint(paint);
        // Both canvases are flushed before their pixel memory is read directly below.
        canvas->Flush();
        screen.canvas->Flush();
        EXPECT_NE(std::count(direct.begin(), direct.end(), 0), long(direct.size())) << "painted nothing";
        // Frame and highlight match byte for byte: the top rows and the right-hand columns.
        // Text may hint differently, as the pass tells the context the view's scale.
        size_t frameDiffer = 0, farOff = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x) {
                size_t i = (size_t(y) * 400 + x) * 4;
                bool differs = false, far = false;
                for (int k = 0; k < 4; ++k) {
                    int d = std::abs(int(screen.pixels[i + k]) - int(direct[i + k]));
                    differs |= d != 0;
                    far |= d > 64;
                }
                // Differences count here only in the top 6 rows and the last 10 columns, where no
                // text is expected.
                if (differs && (y < 6 || x >= 390))
                    ++frameDiffer;
                farOff += far;
            }
        EXPECT_EQ(frameDiffer, 0u);
        // Up to one percent of the pixels, fewer than 480 of 48000, may have a channel that is off
        // by more than 64.
        EXPECT_LT(farOff, size_t(400 * 120 / 100));
    }
}

} // namespace
