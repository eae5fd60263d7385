/*
 * Checks how layout cells measure, place, clone and own what they hold, with most expected sizes
 * worked out from fixed character sizes. ProbeCell stands in for real content: it writes the
 * rectangle it gets into a map shared by the test, under its id, and can count its destruction.
 * The choice cell and AppendCells tests need no native window, while the window cell tests attach
 * panes to a real host. Cells given to a table or a choice cell belong to it from then on, whereas
 * a window cell merely points at its child.
 */
#include "toolkit/window/layout/layout_cells.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/frames/embedded_window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

namespace {

struct Placed
{
    int32_t x, y, w, h;
    bool operator==(const Placed&) const = default;
};

// A fixed-size cell recording where it was placed; counts its deaths.
struct ProbeCell : LGUILayoutCell
{
    // Not owned, and shared by the probes of a test; a later placement under the same id
    // overwrites the earlier one.
    std::map<int, Placed>* placed;
    int id;
    // Null when deaths are not to be counted.
    int* deaths;
    // The 100 is the horizontal weight, so probes share spare width equally; the 0 keeps them from
    // asking for spare height.
    ProbeCell(int id, int32_t w, int32_t h, std::map<int, Placed>* p, int* deaths = nullptr)
        : LGUILayoutCell(w, h, 100, 0), placed(p), id(id), deaths(deaths)
    {
    }
    ~ProbeCell() override
    {
        if (deaths)
            ++*deaths;
    }
    void Layout(LWindow*, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        (*placed)[id] = {x, y, w, h};
    }
    int32_t GetId() override { return id; }
    void CollectIds(std::vector<int32_t>* list) override { list->push_back(id); }
    // The copy writes to the same map but has no death counter, so the count covers the original
    // probes alone.
    LGUILayoutCell* Clone() const override { return new ProbeCell(id, minWidth, minHeight, placed, nullptr); }
};

struct OwnerWindow : LLayoutWindow
{
    OwnerWindow()
    {
        // With these sizes a gap of 1.25 characters is 10 pixels, and one of 0.59 lines is 10.03,
        // cut to 10.
        charWidthPixels = 8;
        charHeightPixels = 17;
    }
};

class ChoiceCellTest : public testing::Test
{
protected:
    // The caller must hand the probe to a cell that takes ownership, as nothing here deletes it.
    ProbeCell* Probe(int id, int32_t w, int32_t h) { return new ProbeCell(id, w, h, &placed, &deaths); }
    OwnerWindow owner;
    std::map<int, Placed> placed;
    int deaths = 0;
};

TEST_F(ChoiceCellTest, ChoosesTheSecondFormAtOrBelowTheThresholdWidth)
{
    // The threshold is 300 and belongs to the second form: 300 picks it, 301 the first. A first
    // form of 250 is raised to 300. One of 350 keeps its width when 1000 is available, but at 320,
    // where it does not fit, the cell asks for 300.
    struct Case
    {
        int32_t firstMin, available;
        bool second;
        int32_t minWidth, minHeight;
    } cases[] = {
        {250, 299, true, 100, 40},
        {250, 300, true, 100, 40},
        {250, 301, false, 300, 20},
        {250, 1000, false, 300, 20},
        {350, 1000, false, 350, 20},
        {350, 320, false, 300, 20},
        // The second form never asks for more than the width there is.
        {250, 80, true, 80, 40},
    };
    for (const Case& c : cases) {
        LGUILayoutChoiceCell cell(300);
        cell.SetFirst(Probe(1, c.firstMin, 20));
        cell.SetSecond(Probe(2, 100, 40));
        cell.MeasureForWidth(c.available);
        EXPECT_EQ(cell.useSecond, c.second) << c.firstMin << " at " << c.available;
        EXPECT_EQ(cell.minWidth, c.minWidth) << c.firstMin << " at " << c.available;
        EXPECT_EQ(cell.minHeight, c.minHeight) << c.firstMin << " at " << c.available;
        EXPECT_TRUE(cell.measured);
    }
}

TEST_F(ChoiceCellTest, InATableTheColumnWidthPicksTheFormThatIsPlaced)
{
    for (int32_t width : {300, 301}) {
        LGUILayoutRootTable root(&owner);
        root.BeginRow();
        // The forms may be set after the cell has joined the table, because the choice is made
        // during Layout, once the column width is known.
        auto* cell = new LGUILayoutChoiceCell(300);
        root.AddCell(cell);
        cell->SetFirst(Probe(1, 250, 20));
        cell->SetSecond(Probe(2, 100, 40));
        root.EndRow();
        // The map outlives the loop pass, so the form placed at 300 would otherwise still be
        // counted at 301.
        placed.clear();
        root.Layout(&owner, 0, 0, width, 100);
        EXPECT_EQ(cell->useSecond, width == 300) << width;
        EXPECT_EQ(placed.count(width == 300 ? 2 : 1), 1u) << width;
        EXPECT_EQ(placed.count(width == 300 ? 1 : 2), 0u) << width;
        // The row takes its height from the chosen form: 40 for the second, 20 for the first.
        EXPECT_EQ(root.minHeight, width == 300 ? 40 : 20) << width;
    }
}

TEST_F(ChoiceCellTest, AMissingFormMeasuresEmptyAndForwardsNothing)
{
    LGUILayoutChoiceCell cell(300);
    cell.SetFirst(Probe(1, 250, 20));
    // 500 is above the threshold and would select the first form, which is present; the cell still
    // counts as empty until both forms are set.
    cell.MeasureForWidth(500);
    EXPECT_EQ(cell.minWidth, 0);
    EXPECT_EQ(cell.minHeight, 0);
    cell.Layout(&owner, 0, 0, 500, 50);
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(cell.FindCell(1), nullptr);
    std::vector<int32_t> ids;
    cell.CollectIds(&ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(cell.IsShown(&owner));
}

TEST_F(ChoiceCellTest, SetFormsKeepTheFirstOfferAndClonesOwnTheirForms)
{
    auto* cell = new LGUILayoutChoiceCell(300);
    ProbeCell* first = Probe(1, 250, 20);
    // Set by hand so that the check below proves SetFirst clears it.
    first->isRoot = true;
    EXPECT_EQ(cell->SetFirst(first), first);
    EXPECT_FALSE(first->isRoot);
    // A second offer does not replace the form: the return value is the cell kept, and the pointer
    // offered is dead after the call.
    EXPECT_EQ(cell->SetFirst(Probe(3, 1, 1)), first);
    EXPECT_EQ(deaths, 1) << "the offered cell is destroyed";
    cell->SetSecond(Probe(2, 100, 40));
    // 200 is below the threshold, so the second form is in use when the ids are collected.
    cell->MeasureForWidth(200);

    std::vector<int32_t> ids;
    cell->CollectIds(&ids);
    // Ids come from both forms, including the one not in use, so its control can still be found.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1}));

    auto* clone = static_cast<LGUILayoutChoiceCell*>(cell->Clone());
    EXPECT_DOUBLE_EQ(clone->threshold, 300);
    // The clone copies the threshold but not the measured state, so it has to be measured before
    // its sizes mean anything.
    EXPECT_FALSE(clone->measured);
    EXPECT_NE(clone->first, cell->first);
    delete cell;
    // The refused offer makes one and the two forms of the deleted cell make three.
    EXPECT_EQ(deaths, 3);
    // The original is gone by now, so this works only if the clone has forms of its own. 400 picks
    // the first, whose 250 is raised to 300.
    clone->MeasureForWidth(400);
    EXPECT_EQ(clone->minWidth, 300);
    delete clone;
}

struct Pane : LEmbeddedWindow
{
    void Create() override {}
};

struct HostWindow : LLayoutWindow
{
    void Make()
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, 600, 400, platform::kStyleTitled, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
        // The test may have destroyed the window itself, so this happens only while it is alive.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class WindowCellTest : public ToolkitUi
{
};

TEST_F(WindowCellTest, PlacesAndShowsALiveChildAndIgnoresADestroyedOne)
{
    HostWindow host;
    host.Make();
    Pane pane;
    pane.AttachToParent(&host);
    LGUILayoutWindowCell cell(&pane, 0, 50, 100, 0);
    cell.Layout(&host, 10, 20, 200, 50);
    EXPECT_EQ(pane.view->Frame(), (platform::Rect{10, 20, 200, 50}));
    cell.Show(&host, false);
    EXPECT_FALSE(cell.IsShown(&host));
    cell.Show(&host, true);
    EXPECT_TRUE(cell.IsShown(&host));

    auto* clone = static_cast<LGUILayoutWindowCell*>(cell.Clone());
    // The clone refers to the same pane. Deleting a cell must leave the child alone, as the pane
    // lives on the test's stack and is used again below.
    EXPECT_EQ(clone->child, &pane);
    delete clone;

    // The pane object outlives its native window, so the cell's pointer stays valid while the
    // window behind it is gone. Show and Layout must then do nothing.
    pane.DestroyWindow();
    EXPECT_FALSE(cell.IsShown(&host));
    cell.Show(&host, true);
    cell.Layout(&host, 0, 0, 10, 10);
    EXPECT_FALSE(cell.IsShown(&host));
}

TEST_F(WindowCellTest, LabelRowsPutLabelGapAndStretchingCellInOneRow)
{
    HostWindow host;
    host.Make();
    Pane pane;
    pane.AttachToParent(&host);
    // The gap is computed from these sizes, so they have to be set before the row is added.
    host.charWidthPixels = 8;
    host.charHeightPixels = 20;
    LGUILayoutRootTable root(&host);
    LGUILayoutTable* row = AddLabelWindowRow(&root, &host, 7001, 80, &pane, 60);
    root.Layout(&host, 0, 0, 500, 100);
    // Label 80, the gap 1.25 characters (10), the child the remaining 410.
    EXPECT_EQ(pane.view->Frame(), (platform::Rect{90, 0, 410, 60}));
    EXPECT_EQ(row->ColumnCount(), 3);
    EXPECT_EQ(row->horizontalWeight, 60);
}

// A page with its own rows: a 300 x 40 control over a 0 x 25 spacer.
struct TablePane : LEmbeddedWindow
{
    void Create() override {}
    // Call once after construction; the rows need 300 across, the wider of 300 and 0, and 40 + 25
    // = 65 down.
    void Rows()
    {
        rootTable.BeginRow();
        rootTable.AddCell(new LGUILayoutControlCell(5, 300, 40, 0, 0));
        rootTable.EndRow();
        rootTable.BeginRow();
        rootTable.AddCell(new LGUILayoutCell(0, 25, 0, 0));
        rootTable.EndRow();
    }
};

// With the flag the cell is as large as the child's rows need (the given
// sizes a floor) and takes the child table's weights, with the two further
// flags also its largest sizes; without it, or for a child without rows,
// the given sizes and weights stand.
TEST_F(WindowCellTest, SizesFromTheChildsOwnTable)
{
    HostWindow host;
    host.Make();
    TablePane pane;
    pane.AttachToParent(&host);
    pane.Rows();
    TablePane empty;
    empty.AttachToParent(&host);
    // The given size is a floor for each direction on its own: 400 x 10 becomes 400 x 65, since
    // 400 beats the rows' 300 but 10 does not beat 65. The weights 7 and 8 give way to the child's
    // 0 and 0 only when the child has rows to measure.
    struct Case
    {
        bool withRows, fromChild, maxW, maxH;
        int32_t givenW, givenH;
        int32_t minW, minH, hWeight, vWeight, maxWidth, maxHeight;
    } cases[] = {
        {true, false, false, false, 10, 10, 10, 10, 7, 8, kLayoutUnlimited, kLayoutUnlimited},
        {true, true, false, false, 10, 10, 300, 65, 0, 0, kLayoutUnlimited, kLayoutUnlimited},
        {true, true, false, false, 400, 10, 400, 65, 0, 0, kLayoutUnlimited, kLayoutUnlimited},
        {true, true, true, true, 0, 0, 300, 65, 0, 0, 300, 65},
        {true, true, true, false, 0, 0, 300, 65, 0, 0, 300, kLayoutUnlimited},
        {false, true, true, true, 10, 20, 10, 20, 7, 8, kLayoutUnlimited, kLayoutUnlimited},
    };
    for (const Case& c : cases) {
        LGUILayoutWindowCell cell(c.withRows ? static_cast<LEmbeddedWindow*>(&pane) : &empty, c.givenW, c.givenH, 7,
                                  8);
        cell.sizeFromChild = c.fromChild;
        cell.maxWidthFromChild = c.maxW;
        cell.maxHeightFromChild = c.maxH;
        cell.Measure(2.0);
        EXPECT_EQ(cell.minWidth, c.minW) << c.fromChild << c.givenW;
        EXPECT_EQ(cell.minHeight, c.minH) << c.fromChild << c.givenW;
        EXPECT_EQ(cell.horizontalWeight, c.hWeight);
        EXPECT_EQ(cell.verticalWeight, c.vWeight);
        EXPECT_EQ(cell.maxWidth, c.maxWidth);
        EXPECT_EQ(cell.maxHeight, c.maxHeight);
    }
    // In a window's table the child's rows decide the row's height.
    LGUILayoutRootTable root(&host);
    root.BeginRow();
    auto* cell = new LGUILayoutWindowCell(&pane, 0, 0, 100, 0);
    cell->sizeFromChild = true;
    root.AddCell(cell);
    root.EndRow();
    root.BeginRow();
    root.AddCell(new LGUILayoutCell(0, 30, 100, 0));
    root.EndRow();
    root.Measure(2.0);
    // The child's 65 plus the 30 of the spacer row below; the width is the child's 300, as the
    // spacer has none.
    EXPECT_EQ(root.minHeight, 95);
    EXPECT_EQ(root.minWidth, 300);
}

// A weighted nested table is one cell of the outer row with its own weight;
// BeginRow opens its one row only once.
TEST_F(WindowCellTest, WeightedNestedTableCarriesItsOwnWeight)
{
    HostWindow host;
    host.Make();
    LGUILayoutTable outer(&host);
    // The weight is a fraction and reaches the layout as a percentage, 0.3 as 30.
    LGUIWeightedNestedTable* a = AddWeightedNestedTable(&outer, &host, 0.3);
    LGUIWeightedNestedTable* b = AddWeightedNestedTable(&outer, &host, 0.6);
    ASSERT_TRUE(a && b);
    // Because the row is not closed, the second nested table lands beside the first instead of
    // below it.
    ASSERT_NE(outer.openRow, nullptr) << "the outer row stays open";
    EXPECT_EQ(outer.openRow->CellCount(), 2);
    std::map<int, Placed> placed;
    int id = 0;
    for (LGUIWeightedNestedTable* t : {a, b}) {
        t->BeginRow();
        t->AddCell(new ProbeCell(++id, 50, 20, &placed));
        // Had this begun a second row, the two probes would be stacked and the table would be 70
        // wide, not 120.
        t->BeginRow();
        t->AddCell(new ProbeCell(++id, 70, 20, &placed));
    }
    outer.Measure(2.0);
    EXPECT_EQ(a->RowCount(), 1);
    EXPECT_EQ(a->ColumnCount(), 2);
    EXPECT_EQ(a->horizontalWeight, 30) << "not the 200 its cells carry";
    EXPECT_EQ(b->horizontalWeight, 60);
    // The spare width goes 30 : 60.
    outer.Layout(&host, 0, 0, 240 + 90, 20);
    EXPECT_EQ(a->GetPlacedWidth(), 120 + 30);
    EXPECT_EQ(b->GetPlacedWidth(), 120 + 60);
    // Inside, its own cells share its width by their weights (100 : 100).
    EXPECT_EQ(placed[1], (Placed{0, 0, 65, 20}));
    // The first table's 30 spare pixels are halved, so 50 and 70 become 65 and 85.
    EXPECT_EQ(placed[2], (Placed{65, 0, 85, 20}));
    // The second table starts where the first ends, at 150, and its 60 spare pixels add 30 to each
    // cell. Positions are those of the outer table, not relative to the nested one.
    EXPECT_EQ(placed[3], (Placed{150, 0, 80, 20}));
    EXPECT_EQ(placed[4], (Placed{230, 0, 100, 20}));
    EXPECT_EQ(a->horizontalWeight, 30) << "after placing too";
    auto* clone = static_cast<LGUIWeightedNestedTable*>(a->Clone());
    EXPECT_DOUBLE_EQ(clone->weight, 0.3);
    delete clone;
    // Without an outer table there is nothing to own the nested one, so none is returned.
    EXPECT_EQ(AddWeightedNestedTable(nullptr, &host, 0.3), nullptr);
}

} // namespace

namespace {

// The cells of the table's first row, in order: (min width, min height, id).
std::vector<std::tuple<int32_t, int32_t, int32_t>> RowCells(LGUILayoutTable& table)
{
    // Stays empty when no row is open, which also fits the cases with a zero or negative count.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> cells;
    // The row AppendCells began is still open.
    if (LLayoutRowT<LWindow>* row = table.openRow)
        for (LGUILayoutCell* c = row->firstCell; c; c = c->next)
            cells.emplace_back(c->minWidth, c->minHeight, c->GetId());
    return cells;
}

TEST(AppendCells, GapsBetweenCellsAndNothingWithoutCellsOwnerOrCount)
{
    OwnerWindow owner; // 8 pixels a character, 17 a line
    // Gap cells carry the id -1 and stand between cells only, never before the first or after the
    // last. With both directions asked for, a single 10 x 10 gap serves both.
    struct Case
    {
        int count;
        bool horizontal, vertical;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> row;
    } cases[] = {
        // 1.25 x 8 = 10; 0.59 x 17 = 10.03 -> 10
        {3, true, false, {{5, 5, 1}, {10, 0, -1}, {5, 5, 2}, {10, 0, -1}, {5, 5, 3}}},
        {3, false, true, {{5, 5, 1}, {0, 10, -1}, {5, 5, 2}, {0, 10, -1}, {5, 5, 3}}},
        {2, true, true, {{5, 5, 1}, {10, 10, -1}, {5, 5, 2}}},
        {3, false, false, {{5, 5, 1}, {5, 5, 2}, {5, 5, 3}}},
        {1, true, true, {{5, 5, 1}}},
        {0, true, true, {}},
        {-1, true, true, {}},
    };
    for (const Case& c : cases) {
        LGUILayoutTable table(&owner);
        std::map<int, Placed> placed;
        // Holds the probes until it is known how many the table took.
        std::vector<std::unique_ptr<ProbeCell>> cells;
        LGUILayoutCell* pointers[3];
        for (int i = 0; i < 3; ++i) {
            cells.emplace_back(new ProbeCell(i + 1, 5, 5, &placed));
            pointers[i] = cells.back().get();
        }
        const int32_t appended = AppendCells(&table, pointers, c.count, c.horizontal, c.vertical);
        // A negative count is treated as zero.
        EXPECT_EQ(appended, std::max(0, c.count)) << c.count;
        EXPECT_EQ(RowCells(table), c.row) << c.count << c.horizontal << c.vertical;
        // Cells past the count are left untouched and keep the flag they were built with.
        for (int i = 0; i < 3; ++i) {
            if (i < appended)
                EXPECT_FALSE(cells[size_t(i)]->isRoot) << "appending clears the cell's first flag";
            else
                EXPECT_TRUE(cells[size_t(i)]->isRoot);
        }
        // The table owns what it took.
        for (int i = 0; i < appended; ++i)
            cells[size_t(i)].release();
    }
    // A null cell ends the list; no cells or no owner append nothing.
    LGUILayoutTable table(&owner);
    std::map<int, Placed> placed;
    auto* first = new ProbeCell(1, 5, 5, &placed);
    // May live on the stack because no table takes it: the null before it ends the first list, and
    // the table without an owner refuses it.
    ProbeCell kept(3, 5, 5, &placed);
    LGUILayoutCell* withNull[3] = {first, nullptr, &kept};
    EXPECT_EQ(AppendCells(&table, withNull, 3, true, false), 1);
    EXPECT_EQ(RowCells(table).size(), 1u);
    EXPECT_EQ(AppendCells(&table, nullptr, 2, true, false), 0);
    LGUILayoutTable ownerless(nullptr);
    // Starts at the third entry, a valid cell, so the missing owner is the sole reason for the 0.
    EXPECT_EQ(AppendCells(&ownerless, withNull + 2, 1, true, false), 0);
    EXPECT_EQ(ownerless.openRow, nullptr);
}

TEST(AppendCells, LabelControlRowTakesTheSizeRecords)
{
    OwnerWindow owner;
    LGUILayoutTable table(&owner);
    // Fields left alone keep the record's defaults; neither record sets a priority, yet both cells
    // end up with 2.0.
    LGUILayoutCellSizes label;
    label.minWidth = 160;
    label.minHeight = 21;
    label.maxWidth = 200;
    LGUILayoutCellSizes value;
    value.minHeight = 21;
    // Becomes the value cell's horizontal weight, so the value takes the spare width.
    value.widthPercent = 100;
    AddLabelControlRow(&table, 11, label, 12, value, true, false);
    ASSERT_NE(table.openRow, nullptr);
    LGUILayoutCell* labelCell = table.openRow->firstCell;
    ASSERT_NE(labelCell, nullptr);
    EXPECT_EQ(labelCell->GetId(), 11);
    EXPECT_EQ(labelCell->minWidth, 160);
    EXPECT_EQ(labelCell->maxWidth, 200);
    EXPECT_EQ(labelCell->priority, 2.0);
    LGUILayoutCell* gap = labelCell->next;
    ASSERT_NE(gap, nullptr);
    // The same 1.25 x 8 gap that AppendCells puts between cells.
    EXPECT_EQ(gap->minWidth, 10);
    // The cast checks the kind of cell as well as its place: a plain control cell would give null
    // here.
    auto* valueCell = dynamic_cast<LGUILayoutValueCell*>(gap->next);
    ASSERT_NE(valueCell, nullptr);
    EXPECT_EQ(valueCell->GetId(), 12);
    EXPECT_EQ(valueCell->horizontalWeight, 100);
    EXPECT_EQ(valueCell->priority, 2.0);
}

// The value cell puts its control one pixel lower, 1.23 lines high,
// whatever height its row gives it.
TEST_F(ToolkitUi, ValueCellPlacesItsControlOnTheTextLine)
{
    RecordingWindow window;
    window.Open();
    // Created at 0, 0 with a width of 100, so the rectangle read back can only match if Layout
    // moved the control.
    LPullDownList::CreateAt(&window, 77, 0, 0, 100);
    window.charHeightPixels = 20;
    LGUILayoutValueCell cell(77, 0, 0, 100, 0);
    // The row offers a height of 60, which the cell ignores; x and width pass through, and y goes
    // from 40 to 41.
    cell.Layout(&window, 30, 40, 150, 60);
    int x, y, w, h;
    GetControlRect(&window, 77, &x, &y, &w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 41);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, 25); // 1.23 x 20 = 24.6
    window.DestroyWindow();
}

} // namespace
