/*
 * Lays out tables at chosen pixel sizes and compares the positions, sizes and visibility the cells
 * receive. Probe cells write what they are told into maps keyed by id, which the tests clear
 * between passes where an old entry could stand in for a new one. A layout pass divides its width
 * by the owner's character width to pick a starting threshold, then lowers that threshold until
 * the content fits, so the widths used here are really character counts. Layout measures by
 * itself, and Measure is called alone where only track sizes matter. The dialog button tests run
 * the same arithmetic through child views found by tag and through a view container that answers
 * for itself.
 */
#include "toolkit/window/layout/layout_table.h"
#include "toolkit/window/layout/layout_column_table.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Placed
{
    // Position and size exactly as the table passed them to Layout, in pixels of the owner's
    // client area.
    int32_t x, y, w, h;
    bool operator==(const Placed&) const = default;
};

// A fixed-size cell that records where it was placed and whether it shows.
struct ProbeCell : LGUILayoutCell
{
    // The maps belong to the test, not to the cell, so they must outlive each Layout or Show call.
    // A cell and its clones share them and write under the same id.
    std::map<int, Placed>* placed;
    // May be null, in which case Show records nothing.
    std::map<int, bool>* shown;
    int id;
    ProbeCell(int id, int32_t w, int32_t h, int32_t hw, int32_t vw, std::map<int, Placed>* p,
              std::map<int, bool>* s = nullptr)
        : LGUILayoutCell(w, h, hw, vw), placed(p), shown(s), id(id)
    {
    }
    void Layout(LWindow*, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        (*placed)[id] = {x, y, w, h};
    }
    void Show(LWindow*, bool show) override
    {
        if (shown)
            (*shown)[id] = show;
    }
    int32_t GetId() override { return id; }
    // The copy constructor takes over the id, sizes, weights and both map pointers, so a clone can
    // be found by the same id while being a separate object.
    LGUILayoutCell* Clone() const override { return new ProbeCell(*this); }
};

// Sets the character size directly, so thresholds and expected pixels don't depend on a font. No
// native window is opened for it.
struct OwnerWindow : LLayoutWindow
{
    OwnerWindow(float cw, float ch)
    {
        charWidthPixels = cw;
        charHeightPixels = ch;
    }
};

// The character count is the width divided by the character width, cut to a whole number. With 8
// pixels, 247 gives 30 characters and still 0.3, while 248 gives 31 and moves up to 0.6. The other
// steps lie the same way just past 60, 100 and 125 characters, and each pair of cases sits on both
// sides of one.
TEST(LayoutStartThreshold, FollowsAverageCharactersPerWidth)
{
    struct Case
    {
        // A width of 0.4 gives the lowest threshold even at 5000 pixels, where a plain division
        // would yield 12500 characters. It must not count as a very wide window.
        float charWidth;
        int32_t width;
        double threshold;
    } cases[] = {
        {8, 240, 0.3},  {8, 247, 0.3},   {8, 248, 0.6},  {8, 487, 0.6},     {8, 488, 1.0},    {8, 807, 1.0},
        {8, 808, 1.25}, {8, 1007, 1.25}, {8, 1008, 1.5}, {0.4f, 5000, 0.3}, {7.6f, 248, 0.6},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LayoutStartThreshold(c.charWidth, c.width), c.threshold)
            << c.charWidth << " " << c.width;

    OwnerWindow owner(8, 17);
    LGUILayoutRootTable root(&owner);
    EXPECT_DOUBLE_EQ(root.GetStartThreshold(&owner, 1008), 1.5);
    // Mode 2 sets the start at 2.0 whatever the width: the same 1008 pixels gave 1.5 just before.
    root.thresholdMode = 2;
    EXPECT_DOUBLE_EQ(root.GetStartThreshold(&owner, 1008), 2.0);
}

class LayoutTableGrid : public testing::Test
{
protected:
    // Declared before the root table, because members are initialised in this order and the root
    // is constructed with the owner's address.
    OwnerWindow owner{8, 17};
    LGUILayoutRootTable root{&owner};
    std::map<int, Placed> placed;
    std::map<int, bool> shown;
    // Weights default to zero, which makes a cell that takes no share of spare space. Tests that
    // want growth pass a weight.
    ProbeCell* Probe(int id, int32_t w, int32_t h, int32_t hw = 0, int32_t vw = 0)
    {
        return new ProbeCell(id, w, h, hw, vw, &placed, &shown);
    }
};

TEST_F(LayoutTableGrid, EmptyTableMeasuresZeroAndPlacesNothing)
{
    // No Measure call comes first: Layout has to set the minimum sizes on its own, also for a
    // table without rows.
    root.Layout(&owner, 0, 0, 500, 300);
    EXPECT_EQ(root.minWidth, 0);
    EXPECT_EQ(root.minHeight, 0);
    EXPECT_TRUE(placed.empty());
}

TEST_F(LayoutTableGrid, SpareWidthGoesByWeightAndAlignmentAppliesInLargerSlots)
{
    root.BeginRow();
    root.AddCell(Probe(1, 100, 20, 100, 0));
    auto* right = root.AddCell(Probe(2, 50, 10));
    // Value 2 puts the cell at the bottom of its slot, which matters only because its neighbour
    // makes the row 20 high while this cell is 10.
    right->verticalAlignment = 2;
    root.EndRow();
    root.Layout(&owner, 10, 5, 300, 40);
    EXPECT_EQ(root.minWidth, 150);
    EXPECT_EQ(root.minHeight, 20);
    // Column 0 takes all 150 pixels of extra width; row weight 0 keeps the
    // minimum positions, so the extra height is not handed out.
    EXPECT_EQ(placed[1], (Placed{10, 5, 250, 20}));
    // The slot starts at 10 + 250 = 260. The row spans y 5 to 25, so a cell 10 high at the bottom
    // starts at 5 + 20 - 10 = 15.
    EXPECT_EQ(placed[2], (Placed{260, 15, 50, 10}));
}

TEST_F(LayoutTableGrid, TruncationLossesEndInTheLastBoundary)
{
    // Three columns of no minimum width and equal weight share 10 pixels. A third is 3 after
    // truncation, so the columns start at 0, 3 and 6, and the last one runs to the table's edge
    // and gets 10 - 6 = 4. Without that the row would end one pixel short.
    root.BeginRow();
    for (int id = 1; id <= 3; ++id)
        root.AddCell(Probe(id, 0, 10, 1, 0));
    root.EndRow();
    root.Layout(&owner, 0, 0, 10, 10);
    EXPECT_EQ(placed[1].w, 3);
    EXPECT_EQ(placed[2].x, 3);
    EXPECT_EQ(placed[2].w, 3);
    EXPECT_EQ(placed[3].x, 6);
    EXPECT_EQ(placed[3].w, 4);
}

TEST_F(LayoutTableGrid, SpanningCellWidensTheLastColumnItSpans)
{
    root.BeginRow();
    root.AddCell(Probe(1, 40, 10));
    root.AddCell(Probe(2, 30, 10));
    root.EndRow();
    root.BeginRow();
    // The span is set on the cell after it is added but before measuring, which is when it is read
    // into the column positions.
    root.AddCell(Probe(3, 100, 10))->columnSpan = 2;
    root.EndRow();
    root.Measure(2.0);
    // The single cells alone would put the boundaries at 0, 40 and 70. The spanning cell needs
    // 100, and the missing 30 pixels all go to the second column, so the boundary at 40 stays.
    EXPECT_EQ(root.ColumnMinPositions(), (std::vector<int32_t>{0, 40, 100}));
    EXPECT_EQ(root.RowMinPositions(), (std::vector<int32_t>{0, 10, 20}));
}

TEST_F(LayoutTableGrid, EmptyRowAddsATrackEvenUnderARowSpan)
{
    root.BeginRow();
    root.AddCell(Probe(1, 10, 10))->rowSpan = 2;
    root.EndRow();
    root.BeginRow();
    root.EndRow();
    root.Measure(2.0);
    // The spanning cell covers rows 0 and 1. The empty row doesn't merge into row 1 but adds a
    // track of its own, which makes three rather than two.
    EXPECT_EQ(root.RowCount(), 3);
}

TEST_F(LayoutTableGrid, ThresholdSearchHidesPriorityColumnUntilContentFits)
{
    root.BeginRow();
    root.AddCell(Probe(1, 500, 20));
    root.AddCell(Probe(2, 500, 20));
    root.EndRow();
    auto* optional = root.ColumnAttributes(1);
    optional->hasPriority = true;
    // A column with a priority is shown while the threshold is at least that value. At exactly
    // 1.25 it is still there, so the search has to go just below to remove it.
    optional->priority = 1.25;

    struct Case
    {
        int32_t width;
        int32_t minWidth;
        bool secondShown;
    } cases[] = {
        {1040, 1000, true}, // 130 characters: threshold 1.5, both fit
        {900, 500, false},  // 112 characters: 1.25 is too wide, 1.2499 hides the column
        {1000, 1000, true}, // back again once there is room
    };
    // The same table is laid out three times, so a column hidden by one pass has to come back in a
    // later one. The last case has 125 characters and starts at 1.25, where the full 1000 pixels
    // fit exactly.
    for (const auto& c : cases) {
        placed.clear();
        // After clearing, a true entry can only come from a Show call made during this pass.
        shown.clear();
        root.Layout(&owner, 0, 0, c.width, 100);
        EXPECT_EQ(root.minWidth, c.minWidth) << c.width;
        EXPECT_EQ(shown[2], c.secondShown) << c.width;
        // The cell has no weight, so it stays at 500 even when the hidden neighbour leaves 400
        // pixels free.
        EXPECT_EQ(placed[1].w, 500) << c.width;
        if (!c.secondShown) {
            EXPECT_EQ(placed[2].w, 0) << "a hidden column's cell gets an empty slot";
        }
    }
}

TEST_F(LayoutTableGrid, StackingTableStacksWhenTheThresholdFalls)
{
    // With one pixel per character, 200 and 130 pixels both start at 1.5. What separates the two
    // passes is whether 100 + 80 = 180 pixels fit.
    owner.charWidthPixels = 1; // threshold follows the width in pixels
    LGUILayoutTable* group = root.AddStackingTable(&owner, 0.6);
    // The alignments show only once the group is stacked: side by side, each slot is just as wide
    // as its cell.
    group->AddCell(Probe(1, 100, 20))->horizontalAlignment = 1;
    group->AddCell(Probe(2, 80, 30))->horizontalAlignment = 2;

    // 200 characters: side by side. A grid group of fixed cells has no
    // weight, so the root's slot is no larger than the group.
    root.Layout(&owner, 0, 0, 200, 60);
    EXPECT_FALSE(group->stacked);
    EXPECT_EQ(placed[1], (Placed{0, 0, 100, 20}));
    EXPECT_EQ(placed[2], (Placed{100, 0, 80, 30}));

    // 130 characters: 1.5 does not fit (180 wide), 0.6 stacks.
    placed.clear();
    root.Layout(&owner, 0, 0, 130, 60);
    EXPECT_TRUE(group->stacked);
    // Stacked, the width is the wider cell's 100 and the height is 20 + 30 = 50.
    EXPECT_EQ(root.minWidth, 100);
    EXPECT_EQ(root.minHeight, 50);
    EXPECT_EQ(placed[1], (Placed{15, 0, 100, 20}));
    // The block 100 wide is centred in 130 pixels and starts at (130 - 100) / 2 = 15. The
    // right-aligned cell of 80 then starts at 15 + 100 - 80 = 35, so both cells end at 115.
    EXPECT_EQ(placed[2], (Placed{35, 20, 80, 30}));
}

TEST_F(LayoutTableGrid, AlternativeCellChangesBelowItsThreshold)
{
    root.BeginRow();
    auto* alt = new LGUILayoutAlternativeCell(0.3);
    root.AddCell(alt);
    alt->SetFirst(Probe(1, 400, 20));
    alt->SetSecond(Probe(2, 100, 40));
    root.EndRow();

    root.Layout(&owner, 0, 0, 600, 100); // 75 characters: 1.0
    EXPECT_FALSE(alt->useSecond);
    EXPECT_EQ(placed.count(1), 1u);
    // Only the chosen cell is laid out; the other one gets no rectangle at all, unlike the cell of
    // a hidden column, which gets an empty slot.
    EXPECT_EQ(placed.count(2), 0u);

    placed.clear();
    root.Layout(&owner, 0, 0, 300, 100); // 0.6: first too wide, change-over 0.3 fits
    // 300 pixels are 37 characters, so the search starts at 0.6 with the first cell. That needs
    // 400 pixels, and lowering the threshold to 0.3 brings in the second, which needs 100.
    EXPECT_TRUE(alt->useSecond);
    EXPECT_EQ(root.minHeight, 40);
    EXPECT_EQ(placed.count(2), 1u);

    // A second SetSecond keeps the cell already there.
    auto* extra = Probe(3, 1, 1);
    EXPECT_EQ(alt->SetSecond(extra), alt->second);
}

TEST_F(LayoutTableGrid, CloneCopiesRowsAndColumnAttributes)
{
    root.BeginRow();
    root.AddCell(Probe(1, 40, 10));
    root.AddCell(Probe(2, 30, 10));
    root.EndRow();
    root.ColumnAttributes(1)->hasPriority = true;
    // Clone returns an owning raw pointer, which the unique_ptr takes at once.
    std::unique_ptr<LGUILayoutCell> copy(root.Clone());
    auto* table = static_cast<LGUILayoutTable*>(copy.get());
    EXPECT_EQ(table->GetMaxCellsPerRow(), 2);
    EXPECT_TRUE(table->ColumnAttributes(1)->hasPriority);
    EXPECT_FALSE(table->measured);
    // The same id must lead to a different object in each table, which shows that the cells were
    // copied and not shared.
    EXPECT_NE(table->FindCell(2), root.FindCell(2));
    EXPECT_NE(table->FindCell(2), nullptr);
}

using LayoutDialogButtons = ToolkitUi;

TEST_F(LayoutDialogButtons, ButtonRowKeepsSixtyCharactersAndNarrowsBelowIt)
{
    RecordingWindow w;
    w.Open({100, 100, 1000, 200});
    w.charWidthPixels = 8;
    w.charHeightPixels = 17;
    for (int32_t id : {kCmdOK, kCmdCancel, kCmdHelp}) {
        auto button = platform::MakeRef<platform::View>(platform::Rect{0, 0, 10, 10});
        // Buttons are matched to the row's cells by tag, so the tags have to be set before the
        // layout looks them up.
        button->SetTag(id);
        w.view->AddSubview(button.get());
    }
    LGUILayoutRootTable root(&w);
    root.Reset(&w);
    root.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    // Dereferences the result of Find without a check, so it is used just for the three ids added
    // above.
    auto frame = [&](int32_t id) { return LControl::Find(w.view.get(), id)->Frame(); };

    root.Layout(&w, 0, 0, 1000, 200);
    // Sixty characters of 8 pixels. The buttons need less than that; the row keeps this minimum as
    // long as it fits.
    EXPECT_EQ(root.minWidth, 480);
    EXPECT_EQ(frame(kCmdOK).x, 1000 - 16 - 96);
    EXPECT_EQ(frame(kCmdOK).width, 96);
    EXPECT_EQ(frame(kCmdOK).height, 21);
    EXPECT_EQ(frame(kCmdCancel).x, 1000 - 16 - 96 - 10 - 96);
    EXPECT_EQ(frame(kCmdHelp).x, 16);

    root.Layout(&w, 0, 0, 400, 200); // 50 characters: the second arrangement
    // The sum is 265 pixels: margin, Help, gap, two buttons with a gap between them, margin. The
    // 480 of the first arrangement can't fit into 400, so the row falls back to this one.
    EXPECT_EQ(root.minWidth, 16 + 21 + 10 + 96 + 10 + 96 + 16);
    EXPECT_EQ(frame(kCmdOK).x, 400 - 16 - 96);
    EXPECT_EQ(frame(kCmdHelp).x, 16);
}

// A retained view container of a custom-drawn dialog as its layout table
// sees it: an average character width it answers itself, a line height, and
// child controls placed and shown by id.
struct ViewContainer : LControlLayoutOwner
{
    int32_t charWidth = 8;
    float lineHeight = 17;
    // Collects the argument of each width query, so a test can check both the value and how often
    // it was asked.
    std::vector<float> offsetsAsked;
    std::map<int, Placed> placed;
    std::map<int, bool> shown;
    int32_t GetAverageCharWidth(float roundingOffset) override
    {
        offsetsAsked.push_back(roundingOffset);
        return charWidth;
    }
    float GetLineHeight() override { return lineHeight; }
    void PlaceControl(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        placed[id] = {x, y, w, h};
    }
    void ShowControl(int32_t id, bool show) override { shown[id] = show; }
    // A control never mentioned counts as shown. The count test must come first, because indexing
    // the map would insert a false entry and turn an unknown control into a hidden one.
    bool IsControlShown(int32_t id) override { return !shown.count(id) || shown[id]; }
};

TEST(ControlLayoutTable, StartThresholdComesFromTheViewsOwnCharacterWidth)
{
    struct Case
    {
        // The character width is a whole number here, since the view rounds it itself. Zero gives
        // the lowest threshold instead of a division by zero.
        int32_t charWidth, width;
        double threshold;
    } cases[] = {
        {8, 240, 0.3},  {8, 247, 0.3},   {8, 248, 0.6},  {8, 487, 0.6},  {8, 488, 1.0}, {8, 807, 1.0},
        {8, 808, 1.25}, {8, 1007, 1.25}, {8, 1008, 1.5}, {0, 5000, 0.3}, {7, 216, 0.3}, {7, 217, 0.6},
    };
    for (const Case& c : cases) {
        // A fresh view for each case keeps its list of queries to those of one table, so the check
        // below also means that the width is asked for exactly once.
        ViewContainer view;
        view.charWidth = c.charWidth;
        LControlLayoutTable table(&view);
        EXPECT_DOUBLE_EQ(table.GetStartThreshold(&view, c.width), c.threshold)
            << c.charWidth << " " << c.width;
        EXPECT_EQ(view.offsetsAsked, (std::vector<float>{0.5f})) << "asked with the rounding offset";
    }
}

TEST(ControlLayoutTable, PlacesAViewsControlsAsAWindowTableWould)
{
    ViewContainer view;
    LControlLayoutTable table(&view);
    table.Reset(&view);
    table.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    // Leaves out y, which is compared separately below.
    auto across = [&](int id) {
        return std::vector<int32_t>{view.placed[id].x, view.placed[id].w, view.placed[id].h};
    };

    table.Layout(&view, 0, 0, 1000, 200);
    EXPECT_EQ(table.minWidth, 480) << "sixty characters";
    EXPECT_EQ(across(kCmdOK), (std::vector<int32_t>{1000 - 16 - 96, 96, 21}));
    EXPECT_EQ(across(kCmdCancel), (std::vector<int32_t>{1000 - 16 - 96 - 10 - 96, 96, 21}));
    EXPECT_EQ(across(kCmdHelp), (std::vector<int32_t>{16, 21, 21}));
    EXPECT_EQ(view.placed[kCmdOK].y, view.placed[kCmdCancel].y);
    EXPECT_EQ(view.placed[kCmdOK].y, 16) << "below the top margin";

    table.Layout(&view, 0, 0, 400, 200); // fifty characters: the narrow arrangement
    EXPECT_EQ(table.minWidth, 16 + 21 + 10 + 96 + 10 + 96 + 16);
    EXPECT_EQ(view.placed[kCmdOK].x, 400 - 16 - 96);
    EXPECT_EQ(view.placed[kCmdHelp].x, 16);

    // A priority column that no longer fits is hidden through the owner.
    LControlLayoutTable columns(&view);
    columns.BeginRow();
    columns.AddCell(new LControlLayoutControlCell(300, 200, 20, 0, 0));
    columns.AddCell(new LControlLayoutControlCell(301, 200, 20, 0, 0));
    columns.EndRow();
    columns.ColumnAttributes(1)->hasPriority = true;
    // 300 pixels are 37 characters and start at 0.6, already below this priority, so the column is
    // hidden from the start. At 900 pixels, 112 characters start at 1.25 and the column returns.
    columns.ColumnAttributes(1)->priority = 1.0;
    columns.Layout(&view, 0, 0, 300, 100);
    // Since unknown controls count as shown, this holds only if the table really called
    // ShowControl with false.
    EXPECT_FALSE(view.IsControlShown(301));
    EXPECT_TRUE(view.IsControlShown(300));
    columns.Layout(&view, 0, 0, 900, 100);
    EXPECT_TRUE(view.IsControlShown(301));
    EXPECT_EQ(view.placed[301].x, 200);
}

} // namespace

// A column table stacks its cells whatever the caller's row calls; spacer
// rows take their height; a clone is a column table with the same rows.
TEST_F(LayoutTableGrid, ColumnTablePutsEveryCellInARowOfItsOwn)
{
    // Counts by walking the linked rows, because the rows themselves are the point here, whatever
    // the cells span.
    auto rows = [](const LGUILayoutTable* t) {
        int n = 0;
        for (LGUILayoutRow* r = t->FirstRow(); r; r = r->next)
            ++n;
        return n;
    };
    auto* column = new LGUILayoutColumnTable(&owner);
    column->BeginRow();
    column->AddCell(Probe(1, 120, 20));
    LGUILayoutCell* spacer = AddSpacerCell<LWindow>(column, 10, 0);
    column->AddCell(Probe(2, 80, 20));
    column->EndRow();
    column->AddCell(Probe(3, 100, 20));
    // Three cells and a spacer give four rows, though two cells were added between one BeginRow
    // and EndRow: those calls have no effect on a column table.
    EXPECT_EQ(rows(column), 4);
    EXPECT_EQ(column->GetMaxCellsPerRow(), 1);
    EXPECT_EQ(spacer->minWidth, 0);
    EXPECT_EQ(spacer->minHeight, 10);
    EXPECT_EQ(spacer->horizontalWeight, 100);
    EXPECT_EQ(spacer->verticalWeight, 0);

    std::unique_ptr<LGUILayoutCell> copy(column->Clone());
    // The dynamic type has to survive cloning. A plain table would not start a new row for the
    // cell added below.
    auto* copied = dynamic_cast<LGUILayoutColumnTable*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(rows(copied), 4);
    copied->AddCell(Probe(4, 10, 10));
    EXPECT_EQ(rows(copied), 5);
    EXPECT_EQ(rows(column), 4);

    root.BeginRow();
    root.AddCell(new LGUILayoutCell(24, 0, 0, 0)); // an indent
    root.AddCell(column);
    root.EndRow();
    root.Layout(&owner, 0, 0, 200, 100);
    EXPECT_EQ(placed[1], (Placed{24, 0, 120, 20}));
    // The indent moves x to 24. The first cell ends at 20 and the spacer adds 10, so this one
    // starts at 30 and the next at 30 + 20 = 50.
    EXPECT_EQ(placed[2], (Placed{24, 30, 80, 20}));
    EXPECT_EQ(placed[3], (Placed{24, 50, 100, 20}));
}
