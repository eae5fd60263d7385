/*
 * Checks three things: the pointer position turned into top-down pixels, a font's size and weight
 * changed in place, and lines drawn through a paint surface into an image buffer. The pointer
 * cases set up headless screens and move a simulated pointer, while the font and surface cases
 * work on plain objects and read the results back directly.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/meters/cursor_position.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace hl = platform::headless;

class CursorPosition : public ToolkitUi
{
};

TEST_F(CursorPosition, GlobalPixelsFromTheTopOfThePrimaryScreen)
{
    struct Case
    {
        const char* name;
        double scale;
        hl::Second second;
        platform::Point pointer; // screen points, y up from the bottom of the primary
        // Expected pixels, y down from the top. The row is flipped in points first, then scaled: y
        // 1000 of 1080 is row 79, which at scale 2 gives 158.
        int x, y;
    } cases[] = {
        {"primary at 1", 1.0, hl::Second::None, {100, 1000}, 100, 1080 - 1001},
        {"primary at 2", 2.0, hl::Second::None, {100, 1000}, 200, (1080 - 1001) * 2},
        {"second screen right of the primary", 1.0, hl::Second::Right, {1920 + 50, 500}, 1970, 1080 - 501},
        {"off every screen", 1.0, hl::Second::None, {-500, -500}, 0, 0},
        {"right of the only screen", 2.0, hl::Second::None, {5000, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        hl::SetScreens({1920, 1080}, c.scale, c.second, {1280, 1024}, 1.0);
        hl::Move(nullptr, c.pointer);
        // Starts at a value no case expects, so the 0, 0 of the off-screen cases must really have
        // been written.
        LPoint p{-7, -7};
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.x) << c.name;
        EXPECT_EQ(p.y, c.y) << c.name;
    }
}

TEST(GuiFontOps, SetPixelSizeAndMakeBold)
{
    // Pixel size divided by this scale gives the point size the font object reports.
    double h = GetFontHeightScale();
    LGuiFont font;
    font.Set("DejaVu Serif", false, true, 0, 12);
    ASSERT_TRUE(font.font);
    font.SetPixelSize(26);
    EXPECT_NEAR(font.font->PointSize(), 26 / h, 1e-9);
    font.SetPixelSize(-13); // the size's magnitude
    EXPECT_NEAR(font.font->PointSize(), 13 / h, 1e-9);
    EXPECT_EQ(font.font->Family(), "DejaVu Serif");
    EXPECT_TRUE(font.font->Italic());

    auto before = font.font;
    font.MakeBold();
    EXPECT_TRUE(font.font->Bold());
    EXPECT_NE(font.font, before) << "a new object";
    EXPECT_EQ(font.font->Family(), "DejaVu Serif");
    EXPECT_TRUE(font.font->Italic()) << "the other traits stay";
    EXPECT_NEAR(font.font->PointSize(), 13 / h, 1e-9);
    auto bold = font.font;
    font.MakeBold();
    EXPECT_EQ(font.font, bold) << "already bold: kept";

    // The system font stays the system font; a light weight becomes bold.
    LGuiFont system;
    system.SetSystemFont(20, 300);
    ASSERT_TRUE(system.font);
    system.MakeBold();
    EXPECT_TRUE(system.font->Bold());
    // A weight of 0 counts as 700 here, since the bold trait was already checked above.
    EXPECT_GE(system.font->Weight() == 0 ? 700 : system.font->Weight(), 600);

    LGuiFont none; // no font object: nothing to change
    none.SetPixelSize(10);
    none.MakeBold();
    EXPECT_FALSE(none.font);
}

TEST(PaintSurface, ColumnLinesLandInTheBuffer)
{
    LImageBuffer b;
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 6;
    f.height = 4;
    ASSERT_TRUE(b.Create(f));
    {
        // The inner scope destroys the surface before the buffer is read.
        LPaintSurface s(&b);
        ASSERT_NE(s.paint.canvas, nullptr);
        // One-pixel vertical lines, a colour per column, as the meters build their gradients.
        for (int x = 0; x < 6; ++x)
            s.paint.DrawLineRGB(uint16_t(x * 40 << 8), 0, uint16_t((255 - x * 40) << 8), x + 0.5f, 0,
                                x + 0.5f, 4);
    }
    const uint8_t* p = b.Pixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const uint8_t* q = p + y * b.format.rowStride + x * 4;
            // Bytes run B, G, R, A. Column 3 was drawn with 120 << 8 red and 135 << 8 blue, so the
            // high bytes 120 and 135 must come back exactly; centring each line at x + 0.5 keeps
            // it from blending into its neighbours.
            EXPECT_EQ(q[2], x * 40) << x << "," << y;
            EXPECT_EQ(q[0], 255 - x * 40) << x << "," << y;
            EXPECT_EQ(q[3], 255) << x << "," << y;
        }
}

} // namespace
