// The view layout grid over a test container whose unit is 8 pixels across:
// scales for widths, the two boundary passes, weights and their truncating
// share of the extra room, alignment, column flags and the stacked form.

#include "editor/furniture/startscreen/view_layout_grid.h"
#include "tests/toolkit/paint/views/views_test_helper.h"

#include <gtest/gtest.h>

namespace {

using viewtest::LogView;
using viewtest::TestRoot;

// Checks the grid's arithmetic by building small tables, laying them out and comparing the edges
// that the views receive. A test resets the grid to a root, adds items from left to right with
// BeginRow between rows, and may then call Measure to see the boundaries alone. Layout takes a
// position and a size, and moves the root's views that have the items' ids. A grid keeps its flags
// and results between calls, so several tests lay out the same grid twice to see what carries
// over. Box holds the four edges wanted.
struct Box
{
    float x1, y1, x2, y2;
};

// The edges are floats but are compared exactly, since the grid works in whole pixels. The id in
// the message tells which view was off.
void ExpectBox(const LView* v, Box want)
{
    EXPECT_EQ(v->bounds.x1, want.x1) << "view " << v->id;
    EXPECT_EQ(v->bounds.y1, want.y1) << "view " << v->id;
    EXPECT_EQ(v->bounds.x2, want.x2) << "view " << v->id;
    EXPECT_EQ(v->bounds.y2, want.y2) << "view " << v->id;
}

class LayoutGrid : public ::testing::Test
{
protected:
    // The id is the only link between a view and a grid item: AddViewItem is given the same
    // number.
    LogView* View(int32_t id) { return root.AddChild<LogView>(id); }
    TestRoot root{2000, 1000};
};

TEST(LayoutGridScale, WidthInUnitsChoosesTheScale)
{
    struct Case
    {
        int32_t units;
        double scale;
    } cases[] = {{0, 0.3}, {30, 0.3}, {31, 0.6}, {60, 0.6}, {61, 1.0}, {100, 1.0},
                 {101, 1.25}, {125, 1.25}, {126, 1.5}, {400, 1.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(LayoutScaleForUnits(c.units * 8, 8), c.scale) << c.units << " units";
        // A part of a unit does not count.
        EXPECT_DOUBLE_EQ(LayoutScaleForUnits(c.units * 8 + 7, 8), c.scale) << c.units << " units and a bit";
    }
    // A unit of zero pixels gives the smallest scale instead of a division by zero.
    EXPECT_DOUBLE_EQ(LayoutScaleForUnits(5000, 0), 0.3);

    TestRoot root;
    LViewLayoutTable grid;
    EXPECT_DOUBLE_EQ(grid.ScaleForWidth(&root, 101 * 8), 1.25);
}

TEST_F(LayoutGrid, ASpanGrowsTheBoundariesOnlyAfterTheSingleColumns)
{
    // The spanning item comes first; measured in one pass it would push the
    // second column out to 60.
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.AddGap(50, 10)->colspan = 2;
    grid.BeginRow();
    grid.AddGap(10, 10);
    grid.AddGap(10, 20);
    grid.Measure(1.0);
    EXPECT_EQ(grid.columnCount, 2);
    EXPECT_EQ(grid.rowCount, 2);
    // The single columns give 0, 10, 20 first. The span then needs its right edge at 50, so only
    // the last boundary moves and the first column stays 10 wide.
    EXPECT_EQ(grid.colBounds, (std::vector<int32_t>{0, 10, 50}));
    EXPECT_EQ(grid.rowBounds, (std::vector<int32_t>{0, 10, 30}));
    EXPECT_EQ(grid.width, 50);
    EXPECT_EQ(grid.height, 30);
}

TEST_F(LayoutGrid, ExtraWidthGoesToColumnsByTheirSmallestWeight)
{
    LogView* a = View(1);
    LogView* b = View(2);
    LogView* c = View(3);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.root = false;
    // Column 0 holds a weight 0 and a weight 5 item: it stretches not at all.
    grid.AddViewItem(1, 10, 10, 0);
    grid.AddViewItem(2, 20, 10, 1);
    grid.AddViewItem(3, 20, 10, 2);
    grid.BeginRow();
    grid.AddGap(10, 10, 5);
    grid.Measure(1.0);
    EXPECT_EQ(grid.hweight, 3);
    // Running sums of the weights 0, 1 and 2. An entry is the share of the extra width that lies
    // to the left of that boundary, out of 3.
    EXPECT_EQ(grid.colWeightPos, (std::vector<int32_t>{0, 0, 1, 3}));
    // 50 wide, 100 extra: column 1 takes 100 * 1 / 3 = 33 (truncated).
    grid.Layout(&root, 5, 7, 150, 20);
    ExpectBox(a, {5, 7, 15, 17});
    ExpectBox(b, {15, 7, 15 + 20 + 33, 17});
    // The last boundary gets 100 * 3 / 3, the full extra, so truncation loses nothing: column 1
    // grows by 33, column 2 by 67, and the right edge is 5 + 50 + 100 = 155.
    ExpectBox(c, {68, 7, 155, 17});
}

TEST_F(LayoutGrid, AllColumnsWithoutWeightLeaveTheExtraOnTheRight)
{
    LogView* a = View(1);
    LogView* b = View(2);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.root = false;
    grid.AddViewItem(1, 10, 10);
    grid.AddViewItem(2, 30, 10);
    // The columns need 40 of the 500 pixels. The weights add up to zero, so there is nothing to
    // share the other 460 by and the columns keep their widths.
    grid.Layout(&root, 0, 0, 500, 10);
    ExpectBox(a, {0, 0, 10, 10});
    ExpectBox(b, {10, 0, 40, 10});
}

TEST_F(LayoutGrid, ItemsNarrowerThanTheirSlotAreAligned)
{
    struct Case
    {
        int32_t halign, valign;
        Box want;
    } cases[] = {{0, 0, {0, 0, 10, 10}}, {1, 1, {15, 7, 25, 17}}, {2, 2, {31, 15, 41, 25}}};
    // 0 is left or top, 1 the middle, 2 right or bottom. In the middle the odd rest is truncated:
    // (41 - 10) / 2 = 15 and (25 - 10) / 2 = 7.
    for (const Case& c : cases) {
        TestRoot r{200, 200};
        LogView* v = r.AddChild<LogView>(9);
        LViewLayoutTable grid;
        grid.Reset(&r);
        grid.root = false;
        // A 41 x 25 slot from a wider and taller neighbour row.
        grid.AddViewItem(9, 10, 10, 0, 0, c.halign, c.valign);
        grid.AddGap(0, 25);
        grid.BeginRow();
        grid.AddGap(41, 0);
        grid.Layout(&r, 0, 0, 41, 25);
        ExpectBox(v, c.want);
    }
}

TEST_F(LayoutGrid, AStretchingItemStopsAtItsMaximum)
{
    LogView* a = View(1);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.root = false;
    LViewLayoutViewItem* item = grid.AddViewItem(1, 10, 10, 1, 0, 1);
    // The maximum limits the item and not its column, which still stretches to 100. The 60 left
    // over are split by the alignment, so the item starts at 30.
    item->maxWidth = 40;
    grid.Layout(&root, 0, 0, 100, 10);
    // Slot 100, own 40, centred.
    ExpectBox(a, {30, 0, 70, 10});
    EXPECT_EQ(grid.lastWidth, 40);
}

TEST_F(LayoutGrid, ADirtyHiddenColumnHidesItsItemsAtTheNextLayout)
{
    LogView* a = View(1);
    LogView* b = View(2);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.AddViewItem(1, 100, 10);
    grid.AddViewItem(2, 100, 10, 1);
    grid.Layout(&root, 0, 0, 1600, 10);
    EXPECT_TRUE(b->visible);

    // Hidden but not marked: the item keeps showing, with no width.
    grid.ColumnFlags(1).shown = false;
    grid.Layout(&root, 0, 0, 1600, 10);
    EXPECT_TRUE(b->visible);
    EXPECT_EQ(b->bounds.Width(), 0);
    EXPECT_EQ(grid.width, 100);

    grid.ColumnFlags(1).dirty = true;
    grid.Layout(&root, 0, 0, 1600, 10);
    EXPECT_FALSE(b->visible);
    EXPECT_TRUE(a->visible);
    EXPECT_FALSE(grid.columnFlags[1].dirty);

    grid.ColumnFlags(1).shown = true;
    grid.ColumnFlags(1).dirty = true;
    grid.Layout(&root, 0, 0, 1600, 10);
    EXPECT_TRUE(b->visible);
    // Column 1 has the only weight, so it takes all the room beyond the two widths: 1600 - 200 =
    // 1400 on top of its own 100.
    ExpectBox(b, {100, 0, 1600, 10});
}

TEST_F(LayoutGrid, TheRootTriesTheNextScaleUntilItFits)
{
    LogView* wide = View(2);
    LViewLayoutTable grid;
    grid.Reset(&root);
    // No view with id 1 was added to the root, yet the item still counts with its 500 pixels.
    grid.AddViewItem(1, 500, 10);
    grid.AddViewItem(2, 800, 10);
    grid.ColumnFlags(1).hasThreshold = true;
    grid.ColumnFlags(1).threshold = 1.5;

    // 130 units: scale 1.5 shows both (1300 pixels), too wide for 1040; the
    // next scale just below 1.5 drops the second column.
    grid.Layout(&root, 0, 0, 130 * 8, 10);
    EXPECT_EQ(grid.width, 500);
    EXPECT_FALSE(grid.columnFlags[1].shown);
    EXPECT_FALSE(wide->visible);
    // The bound is the threshold less 0.0001, so trying it as the next scale falls just short of
    // what column 1 asks for.
    EXPECT_NEAR(grid.scaleBound, 1.4999, 1e-9);

    // Room enough: both show.
    grid.Layout(&root, 0, 0, 1400, 10);
    EXPECT_EQ(grid.width, 1300);
    // 1400 pixels are 175 units, scale 1.5 again. The column comes back by its threshold, without
    // being marked dirty by the test.
    EXPECT_TRUE(wide->visible);
}

TEST_F(LayoutGrid, TheNextScaleIsTheLargestBoundBelowTheScale)
{
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.AddGap(1, 1)->scaleBound = 0.6;
    grid.AddGap(1, 1)->scaleBound = 1.25;
    grid.AddGap(1, 1)->scaleBound = 2.0;
    grid.Measure(1.5);
    EXPECT_DOUBLE_EQ(grid.scaleBound, 1.25);
    grid.Measure(1.0);
    EXPECT_DOUBLE_EQ(grid.scaleBound, 0.6);
    grid.Measure(0.3);
    // No bound lies below 0.3, so the scale itself comes back, which tells that there is no
    // smaller one to try.
    EXPECT_DOUBLE_EQ(grid.scaleBound, 0.3);
}

TEST_F(LayoutGrid, CollapsedItemsStackAndNarrowToTheGrid)
{
    LogView* a = View(1);
    LogView* b = View(2);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.collapseEnabled = true;
    grid.collapseThreshold = 1.0;
    grid.AddViewItem(1, 300, 20, 0, 0, 1);
    grid.AddViewItem(2, 50, 30, 0, 0, 2);
    // 100 units: scale 1.0, at the threshold.
    grid.Layout(&root, 4, 6, 800 / 8 * 8, 200);
    ASSERT_TRUE(grid.collapsed);
    // Centred in 800: (800 - 300) / 2 = 250. The second item is right aligned at 800 - 50 = 750
    // and starts below the first, at 6 + 20 = 26.
    ExpectBox(a, {4 + 250, 6, 4 + 550, 26});
    ExpectBox(b, {4 + 750, 26, 804, 56});
    EXPECT_EQ(grid.height, 50);
    // The stacked form places items without columns, so no boundaries are left for code that would
    // read them.
    EXPECT_TRUE(grid.colBounds.empty());

    grid.Layout(&root, 0, 0, 200, 200); // 25 units: still stacked
    // The item wants 300 but the grid has 200, so it is narrowed to the full width and its
    // centring has no effect.
    ExpectBox(a, {0, 0, 200, 20});
}

TEST_F(LayoutGrid, NestedGridsAreFoundMeasuredAndCloned)
{
    LogView* a = View(7);
    LViewLayoutTable grid;
    grid.Reset(&root);
    grid.AddGap(10, 10);
    LViewLayoutTable* inner = grid.AddNestedTable();
    EXPECT_FALSE(inner->root);
    inner->AddViewItem(7, 30, 12);
    inner->BeginRow();
    inner->AddViewItem(7, 20, 5);
    grid.Layout(&root, 0, 0, 1000, 100);
    // The gap's 10 plus the inner grid's widest row, 30. The height is the inner rows together, 12
    // + 5.
    EXPECT_EQ(grid.width, 40);
    EXPECT_EQ(grid.height, 17);
    // Both inner items carry id 7 and so move the same view.
    ExpectBox(a, {10, 12, 30, 17}); // the second item sent last
    EXPECT_EQ(grid.FindItem(7), inner->FindItem(7));
    std::vector<LViewLayoutItem*> found;
    grid.CollectById(7, found);
    EXPECT_EQ(found.size(), 2u);

    std::unique_ptr<LViewLayoutItem> copy = grid.Clone();
    auto* table = dynamic_cast<LViewLayoutTable*>(copy.get());
    ASSERT_NE(table, nullptr);
    // The copy does not take over the measured state, so it has to be measured before its sizes
    // mean anything.
    EXPECT_FALSE(table->measured);
    LViewLayoutItem* copied = table->FindItem(7);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, grid.FindItem(7));
    // Widening the copy's item must leave the original alone: the copy measures 10 + 500 = 510 and
    // the original still 40, so nested items are copied too and not shared.
    copied->width = 500;
    table->Measure(1.0);
    grid.Measure(1.0);
    EXPECT_EQ(table->width, 510);
    EXPECT_EQ(grid.width, 40);
}

TEST_F(LayoutGrid, HeightForWidthRebuildsTheRows)
{
    struct Wrapping : LViewLayoutItem
    {
        // Ten pixels of height per 100 of width short of 400.
        void HeightForWidth(int32_t w) override { height = w >= 400 ? 10 : 10 + (400 - w) / 10; }
        std::unique_ptr<LViewLayoutItem> Clone() const override { return std::make_unique<Wrapping>(*this); }
    };
    LViewLayoutTable grid;
    grid.Reset(&root);
    auto item = std::make_unique<Wrapping>();
    item->width = 100;
    item->height = 10;
    item->hweight = 1;
    grid.AddItem(std::move(item));
    grid.BeginRow();
    // The gap needs a weight as well. With 0 it would hold the whole column at its natural width,
    // and the item above would not get the grid's full width.
    grid.AddGap(10, 7, 1);
    grid.Layout(&root, 0, 0, 200, 100);
    // At 200 wide the item needs 10 + (400 - 200) / 10 = 30, three times what it was measured
    // with, and the row below moves down with it.
    EXPECT_EQ(grid.height, 30 + 7);
    grid.Layout(&root, 0, 0, 400, 100);
    // The height is worked out afresh from the new width, so a row that had grown to 30 shrinks
    // back to 10.
    EXPECT_EQ(grid.height, 17);
}

} // namespace
