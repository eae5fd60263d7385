// The tab strip painted into an image headless and read back pixel by pixel:
// the dark and light colours of tabs, the base line open under the selected
// tab, the close cross by state, the arrow panels and the glyph's path.

#include "tests/editor/furniture/tabstrip/tab_strip_helper.h"

#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"
#include "toolkit/window/paint/vector_path.h"

#include <ostream>
#include <vector>

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

class TabStripPaint : public TabStripUi
{
protected:
    void SetUp() override
    {
        TabStripUi::SetUp();
        Resize(700);
        Add(1, "one.wav");
        Add(2, "two.wav");
        Add(3, "three.wav");
        strip.SelectTabById(2);
    }
    void Paint()
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = strip.width;
        f.height = strip.height;
        picture.Release();
        ASSERT_TRUE(picture.Create(f));
        LImageBufferPaintContext surface(&picture);
        surface.paint.area = {0, 0, double(f.width), double(f.height)};
        strip.Paint(surface.paint);
        surface.Flush();
    }
    Rgb At(int x, int y)
    {
        const uint8_t* p = picture.PrepareAndGetPixels() + y * picture.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }
    // The centre pixel of a tab's close cross.
    Rgb CrossCentre(const DocumentTab* t)
    {
        return At((t->closeRect.left + t->closeRect.right) / 2, (t->closeRect.top + t->closeRect.bottom) / 2);
    }
    // Light text pixels inside each text rectangle (dark appearance).
    void ExpectTitlesDrawn()
    {
        for (const DocumentTab* t = strip.tabs; t; t = t->next) {
            int light = 0;
            for (int y = t->textRect.top; y < t->textRect.bottom; ++y)
                for (int x = t->textRect.left; x < t->textRect.right; ++x)
                    light += At(x, y).r > 150 ? 1 : 0;
            EXPECT_GT(light, 20) << t->title << " at height " << strip.height;
        }
    }
    LImageBuffer picture;
};

TEST_F(TabStripPaint, DarkTabsTheOpenBaseLineAndTheCrossByState)
{
    win.darkTheme = true;
    Paint();
    const DocumentTab* sel = Tab(1);
    const int yb = 27;
    // Inside the selected tab, clear of its text: the dark selection blue.
    EXPECT_EQ(At(sel->tabRect.left + 3, sel->tabRect.top + 3), (Rgb{76, 118, 200}));
    EXPECT_EQ(At(sel->tabRect.left + 3, 24), (Rgb{76, 118, 200}));
    // An unselected tab, the strip above it and the band below the base line.
    EXPECT_EQ(At(Tab(0)->tabRect.left + 3, 7), (Rgb{39, 39, 46}));
    EXPECT_EQ(At(Tab(0)->tabRect.left + 3, 2), (Rgb{48, 49, 55}));
    EXPECT_EQ(At(5, 29), (Rgb{55, 56, 64}));
    // The base line (1.0 wide on row 27) is drawn beside the selected tab, not under it.
    EXPECT_EQ(At(sel->tabRect.left + 3, yb), (Rgb{55, 56, 64}));
    EXPECT_NE(At(Tab(2)->tabRect.left + 30, yb), (Rgb{55, 56, 64}));
    EXPECT_NE(At(sel->tabRect.left + 3, yb), At(Tab(2)->tabRect.left + 30, yb));

    ExpectTitlesDrawn();

    // The cross: normal, hovered, armed (armed wins over hovered).
    EXPECT_EQ(CrossCentre(Tab(0)), (Rgb{160, 160, 160}));
    strip.closeHovered = Tab(0);
    Paint();
    EXPECT_EQ(CrossCentre(Tab(0)), (Rgb{255, 255, 255}));
    strip.closePressed = Tab(0);
    Paint();
    EXPECT_EQ(CrossCentre(Tab(0)), (Rgb{205, 205, 205}));
    // A hovered tab, and a pressed one over its selection.
    strip.hovered = Tab(2);
    strip.pressed = Tab(1);
    Paint();
    EXPECT_EQ(At(Tab(2)->tabRect.left + 3, 9), (Rgb{65, 67, 76}));
    // Pressed wins over selected: (64, 64, 64) at the top down to (55, 56, 64).
    const Rgb top = At(sel->tabRect.left + 3, sel->tabRect.top + 1);
    const Rgb low = At(sel->tabRect.left + 3, yb - 1);
    EXPECT_NEAR(top.r, 64, 1);
    EXPECT_EQ(top.b, 64);
    EXPECT_NEAR(low.r, 55, 1);
    EXPECT_NEAR(low.g, 56, 1);

    // The container's 26-pixel strip: a text box lower than a line still shows the title.
    strip.hovered = strip.pressed = strip.closeHovered = strip.closePressed = nullptr;
    Resize(700, 26);
    Paint();
    ExpectTitlesDrawn();
}

TEST_F(TabStripPaint, LightColoursAndTheNewTabButton)
{
    win.darkTheme = false;
    strip.newTabHovered = true;
    Paint();
    // The system control background for unselected tabs; light crosses.
    EXPECT_EQ(At(Tab(0)->tabRect.left + 3, 7), (Rgb{255, 255, 255}));
    EXPECT_EQ(CrossCentre(Tab(0)), (Rgb{150, 150, 150}));
    strip.closeHovered = Tab(0);
    strip.closePressed = Tab(2);
    Paint();
    EXPECT_EQ(CrossCentre(Tab(0)), (Rgb{240, 50, 50}));
    EXPECT_EQ(CrossCentre(Tab(2)), (Rgb{255, 128, 0}));
    // The hovered button's square with the plus, both sharp.
    const LRectangle& b = strip.newTabRect;
    EXPECT_EQ(At(b.left + 1, b.top + 1), (Rgb{96, 96, 96}));
    EXPECT_EQ(At(b.left + 10, b.top + 10), (Rgb{205, 205, 205}));
    EXPECT_EQ(At(b.left + 10, b.top + 3), (Rgb{205, 205, 205}));
    EXPECT_EQ(At(b.left + 10, b.top + 1), (Rgb{96, 96, 96}));
}

TEST_F(TabStripPaint, ArrowPanelsShowOnlyWhileTheTabsOverflow)
{
    win.darkTheme = true;
    Paint();
    EXPECT_EQ(At(10, 13), (Rgb{48, 49, 55})) << "all fit: no left arrow";
    Resize(400);
    strip.scrollOffset = -100;
    strip.Layout();
    ASSERT_TRUE(strip.CanScrollLeft() && strip.CanScrollRight());
    Paint();
    // The left glyph is centred at (13, 13.5) in the unhovered dark glyph grey.
    EXPECT_EQ(At(13, 13), (Rgb{205, 205, 205}));
    strip.leftArrowHovered = true;
    Paint();
    EXPECT_EQ(At(13, 13), (Rgb{255, 255, 255}));

    // The glyph path: a triangle 13.5 high pointing left.
    LVectorPath glyph;
    BuildArrowGlyph(glyph, true, 13.5f, 13.0f, 13.5f);
    const platform::Path path = glyph.CreatePlatformPath();
    ASSERT_GE(path.Elements().size(), 3u);
    EXPECT_FLOAT_EQ(float(path.Elements()[0].v[0]), 13.0f + 13.5f / 4);
    EXPECT_FLOAT_EQ(float(path.Elements()[0].v[1]), 13.5f - 13.5f / 2);
    EXPECT_FLOAT_EQ(float(path.Elements()[1].v[0]), 13.0f - 13.5f / 4);
    EXPECT_FLOAT_EQ(float(path.Elements()[2].v[1]), 13.5f + 13.5f / 2);
}

TEST_F(TabStripPaint, ABadFileNameDrawsAsItsReplacementCharacter)
{
    strip.SetTabTitle(3, "caf\xe9.wav");
    Paint();
    std::vector<uint8_t> bad(picture.Pixels(), picture.Pixels() + picture.format.rowStride * 30);
    strip.SetTabTitle(3, "caf\xEF\xBF\xBD.wav");
    Paint();
    std::vector<uint8_t> good(picture.Pixels(), picture.Pixels() + picture.format.rowStride * 30);
    EXPECT_TRUE(bad == good);
    strip.SetTabTitle(3, "caf");
    Paint();
    std::vector<uint8_t> cut(picture.Pixels(), picture.Pixels() + picture.format.rowStride * 30);
    EXPECT_FALSE(bad == cut) << "the name is not cut at the bad byte";
}

TEST_F(TabStripPaint, WithoutAHostWindowTheLightNotEnabledColoursAreUsed)
{
    win.darkTheme = true; // not asked: there is no host
    DocumentTabStrip bare;
    bare.width = 700;
    bare.height = 30;
    bare.showCloseButtons = true;
    bare.fixedWidth = true;
    bare.fixedTabWidth = 200;
    for (uint64_t k = 1; k <= 2; ++k) {
        auto* tab = new DocumentTab;
        tab->key = k;
        tab->hasCloseButton = true;
        CopyTabText(tab->title, "x.wav");
        bare.AppendTab(tab);
    }
    bare.SelectTabById(1);
    LImageFormat f;
    f.pixelFormat = kPixelFormatBGRA32;
    f.width = 700;
    f.height = 30;
    picture.Release();
    ASSERT_TRUE(picture.Create(f));
    {
        LImageBufferPaintContext surface(&picture);
        surface.paint.area = {0, 0, 700.0, 30.0};
        bare.Paint(surface.paint);
        surface.Flush();
    }
    const DocumentTab* other = bare.tabs->next;
    EXPECT_EQ(At(other->tabRect.left + 3, 9), (Rgb{128, 128, 128})) << "other, not enabled";
    EXPECT_EQ(At(other->tabRect.left + 3, 2), (Rgb{255, 255, 255})) << "the system background";
    // Selected, not enabled: from (210, 210, 210) at the top towards (227, 238, 251).
    const Rgb selected = At(bare.tabs->tabRect.left + 3, bare.tabs->tabRect.top + 1);
    EXPECT_NEAR(selected.r, 210, 3);
    EXPECT_NEAR(selected.g, 210, 3);
    // No host: U counts 0, so the cross ends at the tab's right edge.
    ASSERT_EQ(other->closeRect.right, 415);
    EXPECT_EQ(At(407, 16), (Rgb{190, 190, 190})) << "the light cross, not enabled";
}

TEST(VectorPathAddLine, MovesFirstThenRunsOnePolylineThroughBothPoints)
{
    LVectorPath path;
    path.AddLine(1, 2, 3, 4);
    path.AddLine(5, 6, 7, 8);
    const auto& e = path.Elements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].op, kPathMove);
    EXPECT_EQ(e[1].op, kPathLine);
    EXPECT_EQ(e[2].op, kPathPolyline);
    EXPECT_EQ(e[2].points, (std::vector<float>{5, 6, 7, 8}));
    const platform::Path p = path.CreatePlatformPath();
    ASSERT_EQ(p.Elements().size(), 4u);
    EXPECT_EQ(p.Elements()[3].v[0], 7);
}

} // namespace
