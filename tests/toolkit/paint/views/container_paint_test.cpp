/*
 * Paints small trees of views into a bitmap and checks two things side by side: the log, which
 * tells which children were asked to paint and in what order, and the pixels, which tell what the
 * clip let through. The painting tests fill a TestRoot through Child, clear the shared log, narrow
 * the dirty rectangle in the context's area where clipping matters, and then call Paint on the
 * root. The last test paints nothing and calls the two conversions of the dirty rectangle
 * directly.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using viewtest::Bitmap;
using viewtest::LogView;
using viewtest::SetBoundsOf;
using viewtest::SetColourOf;
using viewtest::TestRoot;

using Rgb = std::array<int, 3>;
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// Adds a named child that writes to the shared log and fills its box with one colour. Boxes
// include their last pixel: {0, 0, 4, 4} covers five columns and five rows. Tests clear the log
// after building the tree, so that it holds only what Paint adds.
LogView* Child(LViewContainer* parent, std::vector<std::string>* log, const char* name, LViewBox b, Rgb colour)
{
    auto* v = parent->AddChild<LogView>(1, log, name);
    SetBoundsOf(v, b.x1, b.y1, b.x2, b.y2);
    SetColourOf(v, uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]));
    return v;
}

TEST(ViewPainting, ChildrenPaintInListOrderAndHiddenOnesNot)
{
    std::vector<std::string> log;
    TestRoot root(40, 40);
    Child(&root, &log, "A", {0, 0, 19, 19}, kRed);
    Child(&root, &log, "B", {10, 10, 29, 29}, kGreen);
    // It covers the whole root and comes last in the list, so if it were painted all three pixels
    // checked below would be blue.
    auto* hidden = Child(&root, &log, "H", {0, 0, 39, 39}, kBlue);
    LTypedValue off(viewmsg::kSetVisible, 0, 0);
    hidden->HandleEvent(off);
    log.clear();
    Bitmap bmp(40, 40);
    root.Paint(bmp.ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"A paint", "B paint"}));
    EXPECT_EQ(bmp.Rgb(5, 5), kRed);
    EXPECT_EQ(bmp.Rgb(15, 15), kGreen) << "the later child covers the earlier";
    EXPECT_EQ(bmp.Rgb(35, 35), kBlack);
}

// The dirty rectangle is (0, 0) to (10, 10); each child fills its whole box.
TEST(ViewPainting, EachChildIsClippedToTheDirtyPartOfItsBounds)
{
    struct Row
    {
        LViewBox box;
        bool painted;
        std::vector<std::pair<int, int>> lit, dark;
        const char* what;
    } rows[] = {
        {{5, 5, 14, 14}, true, {{5, 5}, {9, 9}, {10, 10}}, {{11, 11}, {14, 5}, {4, 4}}, "straddling"},
        {{10, 0, 19, 9}, true, {{10, 0}, {10, 9}}, {{11, 0}, {15, 5}}, "touching the right edge: one column"},
        {{0, 10, 9, 19}, true, {{0, 10}, {9, 10}}, {{0, 11}, {5, 15}}, "touching the bottom edge: one row"},
        {{11, 0, 19, 9}, false, {}, {{11, 0}, {15, 5}}, "one pixel beyond"},
        {{20, 20, 29, 29}, false, {}, {{25, 25}}, "wholly outside"},
    };
    for (const Row& r : rows) {
        std::vector<std::string> log;
        TestRoot root(40, 40);
        Child(&root, &log, "C", r.box, kRed);
        log.clear();
        Bitmap bmp(40, 40);
        bmp.ctx.area = {0, 0, 10, 10};
        root.Paint(bmp.ctx);
        // A child outside the dirty rectangle must not be called at all; clipping its pixels away
        // would not be enough.
        EXPECT_EQ(!log.empty(), r.painted) << r.what;
        for (auto [x, y] : r.lit)
            EXPECT_EQ(bmp.Rgb(x, y), kRed) << r.what << " at " << x << "," << y;
        for (auto [x, y] : r.dark)
            EXPECT_FALSE(bmp.Painted(x, y)) << r.what << " at " << x << "," << y;
    }
}

TEST(ViewPainting, WithoutClippingEveryVisibleChildPaints)
{
    std::vector<std::string> log;
    TestRoot root(40, 40);
    Child(&root, &log, "In", {0, 0, 9, 9}, kRed);
    Child(&root, &log, "Out", {20, 20, 29, 29}, kGreen);
    // Turning this off drops both the skipping and the clip: the second child starts at 20, beyond
    // the dirty rectangle, and still appears in full.
    root.clipChildren = false;
    log.clear();
    Bitmap bmp(40, 40);
    bmp.ctx.area = {0, 0, 10, 10};
    root.Paint(bmp.ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"In paint", "Out paint"}));
    EXPECT_EQ(bmp.Rgb(25, 25), kGreen);
}

TEST(ViewPainting, TheTopChildPaintsLastUnclipped)
{
    std::vector<std::string> log;
    TestRoot root(40, 40);
    // Added first, so by list order it would be painted under A; only the topChild handle set
    // below moves it to the end.
    auto* top = Child(&root, &log, "Top", {5, 5, 34, 34}, kBlue);
    Child(&root, &log, "A", {0, 0, 19, 19}, kRed);
    root.topChild = top->handle;
    log.clear();
    Bitmap bmp(40, 40);
    bmp.ctx.area = {0, 0, 10, 10};
    root.Paint(bmp.ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"A paint", "Top paint"}));
    EXPECT_EQ(bmp.Rgb(7, 7), kBlue) << "over the other child";
    EXPECT_EQ(bmp.Rgb(30, 30), kBlue) << "outside the dirty rectangle too";
    EXPECT_EQ(bmp.Rgb(2, 2), kRed);
    // A hidden top child is not painted at all.
    LTypedValue off(viewmsg::kSetVisible, 0, 0);
    top->HandleEvent(off);
    // The bitmap still holds the blue of the first pass, so this second pass is judged by the log
    // alone.
    log.clear();
    root.Paint(bmp.ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"A paint"}));
}

TEST(ViewPainting, NestedContainersPaintInLocalCoordinatesAndRestoreTheContext)
{
    std::vector<std::string> log;
    TestRoot root(60, 60);
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 10, 20, 39, 49);
    Child(inner, &log, "C", {0, 0, 4, 4}, kGreen);
    Child(inner, &log, "Far", {25, 25, 29, 29}, kRed);
    Bitmap bmp(60, 60);
    // In the inner container, which starts at (10, 20), this leaves 0 to 10 both ways: the child
    // at 0 to 4 is inside, the one starting at 25 is not.
    bmp.ctx.area = {0, 0, 20, 30};
    float before[16] = {}, after[16] = {};
    bmp.ctx.GetCurrentTransform(before);
    log.clear();
    root.Paint(bmp.ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"C paint"})) << "the far child lies outside the dirty rectangle";
    // The child's own corners (0, 0) and (4, 4) land at (10, 20) and (14, 24) in the root, and the
    // pixels just beyond them stay unpainted.
    EXPECT_EQ(bmp.Rgb(10, 20), kGreen);
    EXPECT_EQ(bmp.Rgb(14, 24), kGreen);
    EXPECT_FALSE(bmp.Painted(15, 25));
    EXPECT_FALSE(bmp.Painted(9, 19));
    bmp.ctx.GetCurrentTransform(after);
    for (int i : {0, 1, 4, 5, 12, 13})
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(bmp.ctx.area.x, 0);
    EXPECT_EQ(bmp.ctx.area.y, 0);
    EXPECT_EQ(bmp.ctx.area.width, 20);
    EXPECT_EQ(bmp.ctx.area.height, 30);
    // Zero means that each clip pushed during the pass was popped again.
    EXPECT_EQ(bmp.ctx.clipDepth, 0u);
    // Drawing after the pass is not clipped to a child.
    bmp.ctx.FillRect(LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(0, 0, 255), 255}), 50, 50, 5, 5);
    EXPECT_EQ(bmp.Rgb(52, 52), kBlue);
}

TEST(ViewPainting, DirtyRectangleIntoLocalAndContentCoordinates)
{
    TestRoot root(200, 200);
    auto* inner = root.AddChild<LViewContainer>(5);
    SetBoundsOf(inner, 9.6f, 20, 100, 100); // x1 rounds to 10
    Bitmap bmp(10, 10);
    bmp.ctx.area = {15.7, 25.2, 30.5, 10.9};
    LRectangle r;
    LViewBox f;
    inner->DirtyRectToLocal(bmp.ctx, &r, &f);
    // (15, 25) to (46, 36), less (10, 20).
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 36);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_EQ(f, (LViewBox{5, 5, 36, 16}));
    // The context's own area is rewritten along with the two results. Its width comes from the
    // whole-pixel edges, 46 - 15 = 31, and not from rounding 30.5 by itself.
    EXPECT_EQ(bmp.ctx.area.width, 31);

    // Content offsets (-30, -100) on a container at (5, 7): minus (-25, -93).
    LViewBox c = DirtyRectToContent({10, 20, 110, 220}, -30, -100, {5, 7, 300, 300}, bmp.ctx);
    // Subtracting a negative offset moves the rectangle right and down: 10 + 25 = 35 and 20 + 93 =
    // 113. Its size of 100 by 200 is unchanged, and the context's area takes the same rectangle.
    EXPECT_EQ(c, (LViewBox{35, 113, 135, 313}));
    EXPECT_EQ(bmp.ctx.area.x, 35);
    EXPECT_EQ(bmp.ctx.area.y, 113);
    EXPECT_EQ(bmp.ctx.area.width, 100);
    EXPECT_EQ(bmp.ctx.area.height, 200);
}

} // namespace
