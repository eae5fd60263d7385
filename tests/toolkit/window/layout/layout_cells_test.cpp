#include "toolkit/window/layout/layout_cells.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/frames/embedded_window.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Placed
{
    int32_t x, y, w, h;
    bool operator==(const Placed&) const = default;
};

// A fixed-size cell recording where it was placed; counts its deaths.
struct ProbeCell : LGUILayoutCell
{
    std::map<int, Placed>* placed;
    int id;
    int* deaths;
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
    LGUILayoutCell* Clone() const override { return new ProbeCell(id, minWidth, minHeight, placed, nullptr); }
};

struct OwnerWindow : LLayoutWindow
{
    OwnerWindow()
    {
        charWidthPixels = 8;
        charHeightPixels = 17;
    }
};

class ChoiceCellTest : public testing::Test
{
protected:
    ProbeCell* Probe(int id, int32_t w, int32_t h) { return new ProbeCell(id, w, h, &placed, &deaths); }
    OwnerWindow owner;
    std::map<int, Placed> placed;
    int deaths = 0;
};

TEST_F(ChoiceCellTest, ChoosesTheSecondFormAtOrBelowTheThresholdWidth)
{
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
        auto* cell = new LGUILayoutChoiceCell(300);
        root.AddCell(cell);
        cell->SetFirst(Probe(1, 250, 20));
        cell->SetSecond(Probe(2, 100, 40));
        root.EndRow();
        placed.clear();
        root.Layout(&owner, 0, 0, width, 100);
        EXPECT_EQ(cell->useSecond, width == 300) << width;
        EXPECT_EQ(placed.count(width == 300 ? 2 : 1), 1u) << width;
        EXPECT_EQ(placed.count(width == 300 ? 1 : 2), 0u) << width;
        EXPECT_EQ(root.minHeight, width == 300 ? 40 : 20) << width;
    }
}

TEST_F(ChoiceCellTest, AMissingFormMeasuresEmptyAndForwardsNothing)
{
    LGUILayoutChoiceCell cell(300);
    cell.SetFirst(Probe(1, 250, 20));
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
    first->isRoot = true;
    EXPECT_EQ(cell->SetFirst(first), first);
    EXPECT_FALSE(first->isRoot);
    EXPECT_EQ(cell->SetFirst(Probe(3, 1, 1)), first);
    EXPECT_EQ(deaths, 1) << "the offered cell is destroyed";
    cell->SetSecond(Probe(2, 100, 40));
    cell->MeasureForWidth(200);

    std::vector<int32_t> ids;
    cell->CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1}));

    auto* clone = static_cast<LGUILayoutChoiceCell*>(cell->Clone());
    EXPECT_DOUBLE_EQ(clone->threshold, 300);
    EXPECT_FALSE(clone->measured);
    EXPECT_NE(clone->first, cell->first);
    delete cell;
    EXPECT_EQ(deaths, 3);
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
        ASSERT_TRUE(CreateTopLevelWindow(this, 600, 400, plat::kStyleTitled, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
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
    EXPECT_EQ(pane.view->Frame(), (plat::Rect{10, 20, 200, 50}));
    cell.Show(&host, false);
    EXPECT_FALSE(cell.IsShown(&host));
    cell.Show(&host, true);
    EXPECT_TRUE(cell.IsShown(&host));

    auto* clone = static_cast<LGUILayoutWindowCell*>(cell.Clone());
    EXPECT_EQ(clone->child, &pane);
    delete clone;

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
    host.charWidthPixels = 8;
    host.charHeightPixels = 20;
    LGUILayoutRootTable root(&host);
    LGUILayoutTable* row = AddLabelWindowRow(&root, &host, 7001, 80, &pane, 60);
    root.Layout(&host, 0, 0, 500, 100);
    // Label 80, the gap 1.25 characters (10), the child the remaining 410.
    EXPECT_EQ(pane.view->Frame(), (plat::Rect{90, 0, 410, 60}));
    EXPECT_EQ(row->ColumnCount(), 3);
    EXPECT_EQ(row->horizontalWeight, 60);
}

} // namespace
