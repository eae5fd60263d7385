/*
 * Checks paint controls, direct painting into BGRA buffers, scaled image copies and the pixel
 * position of embedded windows, all on a headless screen. The fixture's Open sets the screen scale
 * before it opens the recording window, attaches the control under id 77, then clears the dirty
 * state and the log, so that a test sees just the effects of its own calls. The painting tests
 * need no window: they draw inside a block and read the buffer after the paint context has ended.
 */
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/transfer/image_conversion.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

namespace hl = platform::headless;
using Bgra = std::array<int, 4>;

struct PlainControl : LPaintControl
{
    void Paint(LPaintContext&) override {}
};

class PaintControlOps : public ToolkitUi
{
protected:
    void Open(double scale)
    {
        hl::SetScreens({1920, 1080}, scale);
        w.Open({100, 100, 400, 300});
        AddPaintControlHost(&w, 77);
        control.Attach(&w, 77);
        ASSERT_TRUE(control.view);
        w.PlaceSubview(control.view.get(), 0, 0, 200, 100);
        control.view->SetNeedsDisplay(false);
        w.log.clear();
    }
    // Also runs after tests that detached the control themselves or never attached it, so Detach
    // must cope with having nothing to undo.
    void TearDown() override
    {
        control.Detach();
        w.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow w;
    PlainControl control;
};

TEST_F(PaintControlOps, PixelRectanglesBecomePointsOfTheView)
{
    Open(2.0);
    // The argument holds left, top, right and bottom in pixels, while the dirty rectangle holds
    // origin and size in points. At scale 2 the width is (30 - 10) / 2 = 10 and the height (60 -
    // 20) / 2 = 20.
    control.InvalidateRectangle({10, 20, 30, 60});
    EXPECT_TRUE(control.view->NeedsDisplay());
    EXPECT_EQ(control.view->DirtyRect(), (platform::Rect{5, 10, 10, 20}));
    control.view->SetNeedsDisplay(false);
    // The arguments act as left edge, width and height, and the strip starts at the view's top: 10
    // / 2 = 5, 40 / 2 = 20, 60 / 2 = 30.
    control.RedrawStrip(10, 40, 60);
    EXPECT_EQ(control.view->DirtyRect(), (platform::Rect{5, 0, 20, 30}));
}

TEST_F(PaintControlOps, TagCommandGoesToTheWindowAtOnce)
{
    Open(1.0);
    control.SendTagCommand();
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log[0], "command 77");
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 77"), 1);
}

TEST_F(PaintControlOps, AControlWithoutAWindowDoesNothing)
{
    Open(1.0);
    PlainControl loose; // never attached
    loose.InvalidateRectangle({0, 0, 10, 10});
    loose.RedrawStrip(0, 10, 10);
    loose.SendTagCommand();
    // Holds the view past Detach so that its dirty state can still be read.
    platform::Ref<platform::View> host = control.view;
    control.Detach(); // unbound again
    control.SendTagCommand();
    control.InvalidateRectangle({0, 0, 10, 10});
    EXPECT_FALSE(host->NeedsDisplay());
    EXPECT_TRUE(w.log.empty());
}

Bgra At(const LImageBuffer& b, int x, int y)
{
    // Rows are rowStride bytes apart. Coordinates are not checked, so callers must stay inside the
    // buffer.
    const uint8_t* p = b.Pixels() + y * b.format.rowStride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Make(LImageBuffer& b, int w, int h)
{
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = w;
    f.height = h;
    ASSERT_TRUE(b.Create(f));
}

TEST(PaintContextOps, DrawImageOpaqueIgnoresAndKeepsTheContextAlpha)
{
    std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    LGuiImage image;
    image.SetFromRaster(platform::Raster::Copy(2, 2, platform::PixelLayout::StraightRGBA(), 8, red.data()));
    LImageBuffer b;
    Make(b, 10, 10);
    {
        LImageBufferDirectPaintContext paint(&b);
        paint.globalAlpha = 0.5f;
        paint.canvas->SetAlpha(0.5);
        // The four values lose their fractions, so the image covers columns 2 to 5 and rows 3 to
        // 6. Pixel (5, 6) is the last one inside; (6, 6) and (2, 7) lie just past the edges.
        paint.DrawImageOpaque(image, 2.9f, 3.2f, 4.7f, 4.1f);
        EXPECT_FLOAT_EQ(paint.globalAlpha, 0.5f);
        EXPECT_DOUBLE_EQ(paint.canvas->Alpha(), 0.5);
    }
    // Truncated to (2, 3, 4, 4).
    EXPECT_EQ(At(b, 2, 3), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(b, 5, 6), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(At(b, 6, 6)[3], 0);
    EXPECT_EQ(At(b, 2, 7)[3], 0);
}

TEST(PaintContextOps, StrokeRectangleUsesHighBytesWithoutHalfPixelOffset)
{
    LImageBuffer b;
    Make(b, 12, 12);
    {
        LImageBufferDirectPaintContext paint(&b);
        // The high byte of a channel counts: 0xFF00 gives 255, 0x8000 gives 128 and 0x00FF gives
        // 0. The one-pixel line centred on x = 1.5 fills column 1 exactly.
        paint.StrokeRectangle(0xFF00, 0x8000, 0x00FF, 1.5f, 1.5f, 8, 8);
        EXPECT_DOUBLE_EQ(paint.canvas->LineWidth(), 1.0);
    }
    EXPECT_EQ(At(b, 1, 5), (Bgra{0, 128, 255, 255}));
    EXPECT_EQ(At(b, 9, 5), (Bgra{0, 128, 255, 255}));
    EXPECT_EQ(At(b, 5, 5)[3], 0);

    LImageBuffer c;
    Make(c, 12, 12);
    {
        LImageBufferDirectPaintContext paint(&c);
        paint.StrokeRectangle(0xFF00, 0, 0, 2, 2, 8, 8); // on pixel edges: two half-covered columns
    }
    EXPECT_NEAR(At(c, 1, 5)[3], 128, 2);
    EXPECT_NEAR(At(c, 2, 5)[3], 128, 2);
}

TEST(ImageAssignScaled, ScalesACopyAndLeavesTheSource)
{
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    LGuiImage source;
    source.SetFromRaster(platform::Raster::Copy(4, 4, platform::PixelLayout::StraightRGBA(), 16, px.data()));
    auto original = source.Image();
    LGuiImage target;
    target.AssignScaled(source, 8, 2);
    ASSERT_FALSE(target.IsEmpty());
    EXPECT_EQ(target.GetSize().width, 8);
    EXPECT_EQ(target.GetSize().height, 2);
    EXPECT_EQ(source.Image(), original);
    EXPECT_EQ(source.GetSize().width, 4);

    LGuiImage empty;
    target.AssignScaled(empty, 8, 2);
    EXPECT_TRUE(target.IsEmpty());
}

struct PositionPane : LEmbeddedWindow
{
    void Create() override {}
};

TEST_F(PaintControlOps, EmbeddedPositionInPixelsBelowTheParentsToolBar)
{
    hl::SetScreens({1920, 1080}, 2.0);
    w.Open({100, 100, 400, 300});
    w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
    const int toolbar = GetToolbarHeight(w.view.get());
    ASSERT_GT(toolbar, 0);
    PositionPane pane;
    pane.parent = &w;
    int x = -1, y = -1;
    pane.GetPosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, toolbar) << "no view: only the tool bar";

    pane.AttachToParent(&w);
    ASSERT_TRUE(pane.view);
    pane.view->SetFrame({10.2, 20.3, 50, 50});
    pane.GetPosition(&x, &y);
    EXPECT_EQ(x, 20);
    // 20.3 * 2 = 40.6 rounds to 41, where truncation would give 40; the tool bar height is added
    // without scaling.
    EXPECT_EQ(y, 41 + toolbar);
    pane.DestroyWindow();
}

} // namespace
