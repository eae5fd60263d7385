// Layout cells of native-control dialogs: controls placed through the
// control move, list columns hidden by level with the user's widths kept
// over resizes, and group box tables with their margins; single-line and
// pair cells with heights from the line height.

#include "toolkit/paint/dialogs/list_layout_cells.h"

#include "core/settings/settings_store.h"
#include "platform/ui/controls.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/paint/meters/line_cells.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"

#include <memory>

namespace {

constexpr int32_t kList = 300;

// The row with the null name ends the table, so a list made from it has columns 0 and 1.
const LVColDynamicGlobal kTwo[] = {{"Name", 10, 0, false}, {"Size", 8, 1, false}, {nullptr, 0, 0, false}};

// Each test places real controls in one light-themed window and compares the frames that the cells
// give them.
class LayoutCells : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUiWithSettings::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 600, 500});
        // The expected frames are whole numbers worked out for a scale of 1; another scale could
        // round them differently.
        ASSERT_EQ(GetBackingScaleFactor(win.view.get()), 1.0);
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        // Posts left over from the window are run here, so that none of them fires during the next
        // test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUiWithSettings::TearDown();
    }
    template <class T = platform::View> T* AddControl(int32_t id)
    {
        // The small rectangle is only a starting place. A control that still has it was not moved,
        // which the pair cell test relies on.
        auto v = platform::MakeRef<T>(platform::Rect{0, 0, 10, 10});
        v->SetTag(id);
        win.view->AddSubview(v.get());
        // The local reference ends here; the window's view keeps the control alive, so the plain
        // pointer stays valid while the control is in it.
        return v.get();
    }
    platform::View* Get(int32_t id) { return LControl::Find(win.view.get(), id); }
    LCocoaListViewManager* MakeList(const char* key)
    {
        EXPECT_NE(LListView::CreateAt(&win, kList, LListFlags{}, kTwo, key, 10, 10, 300, 200), nullptr);
        return LListView::Manager(win.view.get(), kList);
    }

    RecordingWindow win;
};

TEST_F(LayoutCells, AControlCellMovesItsControlWithTheBezelAllowance)
{
    // A push button is drawn 6 points in from each side and 1 from the top.
    AddControl<platform::Button>(10);
    // The cell cloned here is a temporary that is gone after this statement, so the clone must
    // carry all it needs itself.
    std::unique_ptr<LGUILayoutCell> cell(LControlCell(10, 80, 21, 0, 0).Clone());
    cell->Layout(&win, 100, 50, 80, 21);
    // x is 100 - 6 and the width 80 + 2 x 6. y is 50 - 1, and the height grows from 21 to 24: 1
    // above and 2 below.
    EXPECT_EQ(Get(10)->Frame(), (platform::Rect{94, 49, 92, 24}));
    EXPECT_EQ(cell->GetId(), 10);
}

TEST_F(LayoutCells, ListColumnsHideByLevelAndLevelTwoNeverHides)
{
    LCocoaListViewManager* m = MakeList(nullptr);
    // The sixth argument is the move flag: false here, so Layout changes the columns and not the
    // list's frame.
    LListViewColumnsCell cell(kList, 100, 100, 1, 1, false, nullptr);
    cell.AddColumn(1.0);
    cell.AddColumn(2.0);
    struct Case
    {
        double level;
        bool firstHidden;
    };
    // Column 0 was added with 1.0 and shows only when the level is above that, so 1.0 itself still
    // hides it. Hidden and shown cases are mixed because all clones work on the same list, and
    // each must undo what the one before it did.
    for (const Case c : {Case{0.6, true}, Case{1.25, false}, Case{0.3, true}, Case{1.0, true}, Case{1.5, false}}) {
        SCOPED_TRACE(c.level);
        std::unique_ptr<LGUILayoutCell> clone(cell.Clone());
        // Measure hands the level to the cell and Layout applies it to the list, so the order
        // matters.
        clone->Measure(c.level);
        clone->Layout(&win, 0, 0, 50, 50);
        EXPECT_EQ(m->isColumnHidden(0), c.firstHidden);
        EXPECT_FALSE(m->isColumnHidden(1));
    }
    // Without the move flag the list stays where it is.
    EXPECT_EQ(LListView::Find(win.view.get(), kList)->scrollView()->Frame(), (platform::Rect{10, 10, 300, 200}));
}

TEST_F(LayoutCells, AResizeKeepsTheUsersColumnWidthsAndTheSameRectangleDoesNothing)
{
    // The list and the cell get the same settings key, so the cell saves and loads the widths of
    // this very list.
    LCocoaListViewManager* m = MakeList("Lists/Cell");
    LListViewColumnsCell cell(kList, 100, 100, 1, 1, true, "Lists/Cell");
    cell.AddColumn(2.0);
    cell.AddColumn(2.0);
    m->setColumnWidth(133, 0);
    m->setColumnWidth(71, 1);
    char text[kSettingTextSize];
    // The same rectangle: nothing is saved.
    cell.Layout(&win, 10, 10, 300, 200);
    // "none" is the default passed in, so getting it back shows that no value is stored.
    ReadSettingString(kSettingsCurrentUser, "Lists/Cell", "ColumnWidth1", "none", text);
    EXPECT_STREQ(text, "none");
    // A real resize saves, places and loads the widths back.
    cell.Layout(&win, 20, 30, 450, 260);
    LCustomCocoaScrollView* scroller = LListView::Find(win.view.get(), kList)->scrollView();
    EXPECT_EQ(scroller->Frame(), (platform::Rect{20, 30, 450, 260}));
    ReadSettingString(kSettingsCurrentUser, "Lists/Cell", "ColumnWidth1", "none", text);
    // Compared as a number, so the test does not depend on how the width is written as text.
    EXPECT_DOUBLE_EQ(std::stod(text), 133);
    EXPECT_EQ(m->getColumnWidth(0), 133);
    EXPECT_EQ(m->getColumnWidth(1), 71);
    // Without a key the list is moved and nothing stored.
    LListViewColumnsCell plain(kList, 100, 100, 1, 1, true, nullptr);
    // Removes the width saved by the resize above; otherwise the last check could not tell an old
    // value from a new one.
    ASSERT_TRUE(RemoveSettingValue(kSettingsCurrentUser, "Lists/Cell", "ColumnWidth1"));
    plain.Layout(&win, 5, 6, 200, 100);
    EXPECT_EQ(scroller->Frame(), (platform::Rect{5, 6, 200, 100}));
    ReadSettingString(kSettingsCurrentUser, "Lists/Cell", "ColumnWidth1", "none", text);
    EXPECT_STREQ(text, "none");
}

TEST_F(LayoutCells, AGroupTableTakesItsMarginsFromTheFontAndLaysOutInsideTheBox)
{
    // Fixed character sizes make the margins below independent of the font that is loaded.
    win.charWidthPixels = 7;
    win.charHeightPixels = 17;
    AddControl(50); // the group box
    AddControl(51);
    AddControl(52);
    LGUILayoutRootTable root(&win);
    LGroupBoxTable* group = AddSubTableRow(&root, 50);
    ASSERT_NE(group, nullptr);
    // Begin works out the margins from the character size, so they can be checked before the first
    // row exists.
    group->Begin(&win);
    EXPECT_EQ(group->sideIndent, 12);
    EXPECT_EQ(group->topMargin, 22);
    EXPECT_EQ(group->bottomMargin, 14);
    group->BeginRow();
    group->AddCell(new LControlCell(51, 40, 20, 0, 0, 0, 0));
    group->AddCell(new LControlCell(52, 30, 20, 0, 0, 0, 0));
    group->EndRow();
    group->End();
    std::vector<int32_t> ids;
    group->CollectIds(&ids);
    // The box's own id comes first, then the controls in the order their cells were added.
    EXPECT_EQ(ids, (std::vector<int32_t>{50, 51, 52}));
    group->Measure(2.0);
    group->Layout(&win, 100, 40, 300, 200);
    EXPECT_EQ(Get(50)->Frame(), (platform::Rect{100, 40, 300, 200}));
    // Inside: 12 in from the left, 22 down from the top.
    EXPECT_EQ(Get(51)->Frame().x, 112);
    // 40 + 22. Control 52 starts at 152, which is 112 plus the 40 that the cell of control 51 is
    // wide.
    EXPECT_EQ(Get(51)->Frame().y, 62);
    EXPECT_EQ(Get(52)->Frame().x, 152);
    // Set margins are kept.
    LGroupBoxTable fixed(&win, 50);
    // Set before Begin, which fills in only the margins still unset: the side stays 3 while the
    // top becomes 22.
    fixed.sideIndent = 3;
    fixed.Begin(&win);
    EXPECT_EQ(fixed.sideIndent, 3);
    EXPECT_EQ(fixed.topMargin, 22);
}

TEST_F(LayoutCells, HidingAGroupHidesEverythingAndShowingKeepsHiddenColumnsHidden)
{
    for (int32_t id : {50, 51, 52})
        AddControl(id);
    LGroupBoxTable group(&win, 50);
    group.Begin(&win);
    group.BeginRow();
    group.AddCell(new LControlCell(51, 40, 20, 0, 0));
    group.AddCell(new LControlCell(52, 30, 20, 0, 0));
    group.EndRow();
    group.End();
    // Columns count along the row: 0 the indent, 1 control 51, 2 control 52.
    group.ColumnAttributes(2)->visible = false;
    // Hiding reaches the box and both controls, whatever their columns say.
    group.Show(&win, false);
    for (int32_t id : {50, 51, 52})
        EXPECT_TRUE(Get(id)->IsHidden()) << id;
    // Showing goes by the column attributes: column 2 is not visible, so control 52 stays hidden
    // while the box and control 51 return.
    group.Show(&win, true);
    EXPECT_FALSE(Get(50)->IsHidden());
    EXPECT_FALSE(Get(51)->IsHidden());
    EXPECT_TRUE(Get(52)->IsHidden());
}

TEST_F(LayoutCells, SingleLineAndPairCellsTakeTheirHeightFromTheLineHeight)
{
    win.charHeightPixels = 17;
    AddControl(60);
    AddControl(70);
    AddControl(71);
    LSingleLineControlCell single(60, 50, 40, 0, 0);
    single.Layout(&win, 10, 20, 90, 40);
    // The height is 21 for a line of 17, not the 40 offered, and the control sits 1 below the top
    // of the cell. The width is taken as given.
    EXPECT_EQ(Get(60)->Frame(), (platform::Rect{10, 21, 90, 21}));
    LControlPairCell pair(70, 50, 40, 0, 0);
    std::unique_ptr<LGUILayoutCell> clone(pair.Clone());
    clone->Layout(&win, 10, 80, 90, 40);
    // The same line height gives 22 in a pair cell, and the control starts at the very top of the
    // cell.
    EXPECT_EQ(Get(70)->Frame(), (platform::Rect{10, 80, 90, 22}));
    // The companion is left where its owner put it.
    EXPECT_EQ(Get(71)->Frame(), (platform::Rect{0, 0, 10, 10}));
    EXPECT_TRUE(clone->IsShown(&win));
    // Layout moves only the first control, but Show acts on both: the companion is the control
    // with the next id, 71.
    clone->Show(&win, false);
    EXPECT_TRUE(Get(70)->IsHidden());
    EXPECT_TRUE(Get(71)->IsHidden());
    EXPECT_FALSE(clone->IsShown(&win));
    clone->Show(&win, true);
    EXPECT_TRUE(clone->IsShown(&win));
    // The companion missing: invisible though the first control shows.
    LControlPairCell lonely(60, 50, 40, 0, 0);
    EXPECT_FALSE(Get(60)->IsHidden());
    EXPECT_FALSE(lonely.IsShown(&win));
}

} // namespace
