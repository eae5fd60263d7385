// Outline and list views on the headless backend: display rows, coalesced
// reloads, selection kept by node, columns and their stored widths, search,
// sorting, check boxes, editing, row drags and drops, with injected input.

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drag_drop.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/list_fixtures.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <clocale>
#include <cstring>

namespace {

// Control and command ids are kept distinct so that a log entry such as "command 34" names exactly
// one cause. kList also shows up in the handler logs, where "begin 300" means that the callback
// was given this list's control id.
enum : int32_t
{
    kList = 300,
    kClick = 31,
    kDouble = 32,
    kRight = 33,
    kSelChange = 34,
    kCheckChange = 35,
};

// Each row gives a title, a width in characters, an alignment and whether the column stretches.
// The row with a null title ends the table, and a list made from it gets two columns. Several
// expected widths below are worked out from the 20 and the 8, so changing them changes those sums.
const LVColDynamicGlobal kNameSize[] = {{"Name", 20, 0, true}, {"Size", 8, 1, false}, {nullptr, 0, 0, false}};
const LVColDynamicGlobal kThree[] = {
    {"Name", 10, 0, false}, {"Size", 8, 1, false}, {"Date", 8, 0, false}, {nullptr, 0, 0, false}};

// Picks out the entries that start with "command " and then empties the whole log. Two calls in a
// row therefore report separate stretches of time, which several tests use to show that a command
// came after one step and not after the one before.
std::vector<std::string> Commands(std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.rfind("command ", 0) == 0)
            out.push_back(l);
    log.clear();
    return out;
}

std::string Cmd(int id)
{
    return "command " + std::to_string(id);
}

// The fixture keeps no pointer to the list. M() and View() look it up by kList in the window each
// time, so a test may destroy the list and make another under the same id, but must take its own
// reference first if it needs the old objects afterwards.
class ListViewTest : public LightWindowTest<ToolkitUiWithSettings>
{
protected:
    // A failed creation is reported by EXPECT_NE, which does not end the test. Tests that call
    // this in a loop destroy the previous list first, because every list made here uses the id
    // kList.
    LCocoaListViewImpl* Make(const LVColDynamicGlobal* cols, LListFlags flags = {},
                             const char* section = nullptr, int width = 400, int height = 300)
    {
        LCocoaListViewImpl* v = LListView::CreateAt(&win, kList, flags, cols, section, 10, 10, width, height);
        EXPECT_NE(v, nullptr);
        return v;
    }
    LCocoaListViewManager* M() { return LListView::Manager(win.view.get(), kList); }
    // Returns the new row's index, which serves as the parent argument for its children. Adding
    // only queues a reload of the view, so a test must flush with ReloadAndRestoreSelectionsNow or
    // let the task run with Settle before it looks at the view's rows.
    int Add(const std::vector<const char*>& texts, int parent = -1, bool children = false,
            bool expanded = false)
    {
        return M()->addRow(texts.data(), int(texts.size()), parent, children, expanded);
    }
    // The 260 bytes hold at most 259 bytes of text and the terminator, so longer cells come back
    // cut. Rows or columns that do not exist read as an empty string, which lets the tests compare
    // bad indexes with "".
    std::string Text(int row, int column)
    {
        char buf[260];
        M()->getItemText(buf, row, column);
        return buf;
    }
    // Flushes any queued reload before reading, so calling this changes the state of the view as
    // well as reporting it. It walks displayed rows only: children of a collapsed row are left
    // out.
    std::vector<std::string> Column(int column)
    {
        M()->ReloadAndRestoreSelectionsNow(true);
        std::vector<std::string> out;
        for (int r = 0; r < M()->displayedRowCount(); ++r)
            out.push_back(Text(r, column));
        return out;
    }
    platform::Window* native() { return win.view->GetWindow(); }
    LCocoaListViewImpl* View() { return LListView::Find(win.view.get(), kList); }
    // A press and release at a point of the list view.
    void Click(platform::Point inList, int times = 1, uint32_t flags = 0,
               platform::headless::Button b = platform::headless::Button::Left)
    {
        platform::Point p = platform::headless::ViewPoint(View(), inList);
        for (int i = 0; i < times; ++i) {
            // Presses within one call are 0.05 apart on the test clock, which makes times = 2 a
            // double click. Callers that need a fresh single click move the clock on by 5 and
            // reset the click count before they come here.
            platform::headless::Press(native(), p, b, flags, clock += 0.05);
            platform::headless::Release(native(), p, b, flags);
        }
        Settle();
    }
    // Gives the middle of a 20 point row below the header band: row 1 lies at the header height
    // plus 30. The result is in list view coordinates and holds only while the header is shown;
    // ViewPoint turns it into a window point.
    platform::Point RowPoint(int row, double x = 60)
    {
        return {x, platform::OutlineView::kHeaderHeight + row * 20 + 10};
    }

    // Time stamp for injected presses. It only grows, both in Click and in the tests that press by
    // hand, so a later press cannot appear to come before an earlier one.
    double clock = 100;
};

// Outline rows.

TEST_F(ListViewTest, DisplayRowsFollowPreOrderOverExpandedRowsOnly)
{
    LListFlags flags;
    flags.hierarchical = true;
    Make(kNameSize, flags);
    int a = Add({"A"}, -1, true, true);
    Add({"A1"}, a);
    Add({"A2"}, a);
    int b = Add({"B"}, -1, true, false);
    // B is collapsed, so B1 belongs to the tree without having a display row. That is what
    // separates the two counts checked below: six rows in the hierarchy, five in the view.
    Add({"B1"}, b);
    Add({"C"});
    M()->ReloadAndRestoreSelectionsNow();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"A", "A1", "A2", "B", "C"}));
    // The hierarchical count also holds the collapsed child.
    EXPECT_EQ(M()->rowCount(), 6);
    EXPECT_EQ(View()->NumberOfRows(), 5);
    struct Case
    {
        int row;
        bool valid;
        const char* text;
    };
    // Validity goes by displayed rows. Row 5 is invalid although the hierarchy holds six rows,
    // because the display ends at row 4 with "C".
    const Case cases[] = {{0, true, "A"}, {3, true, "B"}, {4, true, "C"}, {5, false, ""}, {-1, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(M()->isRowValid(c.row), c.valid);
        EXPECT_EQ(Text(c.row, 0), c.text);
    }
    // Expanding B by the person shows B1 at row 4 and posts nothing without a command.
    View()->UserSetExpanded(3, true);
    // B1 takes display row 4 and pushes C from 4 to 5. The row indexes after an opened row shift,
    // so an index read before the expansion no longer names the same row.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"A", "A1", "A2", "B", "B1", "C"}));
    EXPECT_EQ(M()->openedOrClosedRow(), 3);
}

TEST_F(ListViewTest, AdditionsCoalesceIntoOneReloadAndAFlushLeavesTheTaskNothing)
{
    Make(kNameSize);
    // The count is taken after creation, so reloads done while the list was being set up do not
    // enter the comparison.
    uint64_t before = View()->ReloadCount();
    for (int i = 0; i < 100; ++i)
        Add({"row"});
    EXPECT_EQ(View()->ReloadCount(), before);
    // A hundred additions leave one task in the run loop, not a hundred. The view still has its
    // old contents at this point, as the unchanged reload count shows.
    EXPECT_EQ(platform::RunLoop::PendingPosts(), 1u);
    M()->ReloadAndRestoreSelectionsNow(true);
    EXPECT_EQ(View()->ReloadCount(), before + 1);
    EXPECT_EQ(View()->NumberOfRows(), 100);
    // The task queued by the additions is still waiting after the flush. Running it here must find
    // nothing left to do, otherwise a flush would cost a second reload.
    Settle();
    EXPECT_EQ(View()->ReloadCount(), before + 1) << "the posted task reloaded again";

    // Without a flush the task reloads once.
    Add({"one more"});
    Add({"and another"});
    Settle();
    // The two additions raise the count by one together, from before + 1 to before + 2. The
    // earlier flush therefore did not stop later additions from queuing a task of their own.
    EXPECT_EQ(View()->ReloadCount(), before + 2);
    EXPECT_EQ(View()->NumberOfRows(), 102);
}

TEST_F(ListViewTest, AReloadQueuedBeforeTheViewWentAwayDoesNothing)
{
    Make(kNameSize);
    // This reference keeps the manager alive after the list is destroyed. M() cannot serve
    // afterwards, since it finds the manager through the list's id, and the queued task needs an
    // object whose fields can still be inspected.
    platform::Ref<LCocoaListViewManager> keep(M());
    Add({"late"});
    LListView::Destroy(&win, kList);
    EXPECT_EQ(LListView::Find(win.view.get(), kList), nullptr);
    Settle(); // would touch the gone view
    // After destruction the manager has lost both its valid flag and its view pointer. Those are
    // the two things that tell a late task there is no view left to reload.
    EXPECT_FALSE(keep->asyncValid());
    EXPECT_EQ(keep->outlineView, nullptr);
}

TEST_F(ListViewTest, SelectionFollowsNodesThroughADeletion)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3", "r4", "r5"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    View()->SelectRows({2, 5}, false);
    // Removing row 3 moves r5 from row 5 to row 4, so the selection must change from {2, 5} to {2,
    // 4} to stay on the same nodes. Keeping the bare numbers would leave row 5 selected, which no
    // longer exists. The result is read without a Settle in between.
    M()->deleteRow(3);
    EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(Text(2, 0), "r2");
    EXPECT_EQ(Text(4, 0), "r5");
}

TEST_F(ListViewTest, UpdateCounterNestsAndNeverGoesBelowZero)
{
    Make(kNameSize);
    LCocoaListViewImpl* v = View();
    // An end without a begin leaves the counter at zero. Were it to drop lower, the next
    // beginUpdates would only bring it back to zero and redrawing would not be suspended.
    v->endUpdates();
    EXPECT_EQ(v->nBeginUpdatesCntr, 0u);
    v->beginUpdates();
    v->beginUpdates();
    EXPECT_TRUE(v->isRedrawSuspended());
    v->endUpdates();
    // Two begins need two ends: after the first end the counter is still one and the list stays
    // suspended. This lets a routine that suspends redrawing call another one that does the same.
    EXPECT_TRUE(v->isRedrawSuspended());
    v->endUpdates();
    EXPECT_FALSE(v->isRedrawSuspended());
    v->endUpdates();
    EXPECT_EQ(v->nBeginUpdatesCntr, 0u);
}

TEST_F(ListViewTest, ClicksPostTheirCommandsAndHeaderClicksPostNothing)
{
    Make(kNameSize);
    for (const char* t : {"a", "b", "c"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    LListView::SetClickCommand(&win, kList, kClick);
    LListView::SetDoubleClickCommand(&win, kList, kDouble);
    LListView::SetRightClickCommand(&win, kList, kRight);
    win.log.clear();
    struct Case
    {
        const char* what;
        platform::Point at;
        int times;
        platform::headless::Button button;
        std::vector<std::string> expected;
    };
    // A double click yields both commands in order: the first press gives the click command and
    // the second the double-click command, without a second click command. The header cases use y
    // = 5, inside the header band and above the rows.
    const Case cases[] = {
        {"single click", RowPoint(1), 1, platform::headless::Button::Left, {Cmd(kClick)}},
        {"double click", RowPoint(1), 2, platform::headless::Button::Left, {Cmd(kClick), Cmd(kDouble)}},
        {"right click", RowPoint(0), 1, platform::headless::Button::Right, {Cmd(kRight)}},
        {"header click", {60, 5}, 1, platform::headless::Button::Left, {}},
        {"header right click", {60, 5}, 1, platform::headless::Button::Right, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Successive cases press at the same point. Without the reset and the five extra seconds,
        // the first press of the double-click case could be counted together with the single click
        // before it.
        platform::headless::ResetClickCount();
        clock += 5;
        Click(c.at, c.times, 0, c.button);
        EXPECT_EQ(Commands(win.log), c.expected);
    }
}

TEST_F(ListViewTest, TheClickWatcherPostsOnlyForAShownEnabledListOfTheKeyWindow)
{
    Make(kNameSize);
    Add({"a"});
    M()->ReloadAndRestoreSelectionsNow();
    LListView::SetRightClickCommand(&win, kList, kRight);
    RecordingWindow other;
    other.darkTheme = false;
    other.Open({900, 600, 200, 150}, false);
    struct Case
    {
        const char* what;
        std::function<void()> arrange, restore;
        bool posts;
    };
    platform::View* scroller = View()->scrollView();
    // Each case pairs a change with the step that undoes it, and the cases share one list and one
    // window. A case without a proper restore would make the following ones fail for the wrong
    // reason.
    const Case cases[] = {
        {"plain", [] {}, [] {}, true},
        {"scroll view disabled", [&] { scroller->SetEnabled(false); }, [&] { scroller->SetEnabled(true); },
         false},
        {"scroll view hidden", [&] { scroller->SetHidden(true); }, [&] { scroller->SetHidden(false); },
         false},
        {"another window is key", [&] { other.nsWindow->MakeKeyAndOrderFront(); },
         [&] {
             other.nsWindow->OrderOut();
             native()->MakeKeyAndOrderFront();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The log is emptied after the arrangement, so anything logged by disabling, hiding or
        // switching the key window is not counted. Only what the right press and release cause
        // remains.
        win.log.clear();
        platform::Point p = platform::headless::ViewPoint(View(), RowPoint(0));
        platform::headless::Press(native(), p, platform::headless::Button::Right, 0, clock += 5);
        platform::headless::Release(native(), p, platform::headless::Button::Right);
        Settle();
        EXPECT_EQ(Commands(win.log).size(), c.posts ? 1u : 0u);
        c.restore();
    }
    other.DestroyWindow();
}

TEST_F(ListViewTest, OnlyADoubleClickCommandPostsNothingOnTheFirstClick)
{
    Make(kNameSize);
    Add({"a"});
    M()->ReloadAndRestoreSelectionsNow();
    LListView::SetDoubleClickCommand(&win, kList, kDouble);
    win.log.clear();
    platform::Point p = platform::headless::ViewPoint(View(), RowPoint(0));
    // The press is made by hand instead of through Click so that the log can be read between the
    // first and the second click. With no click command set, the first one must leave no entry.
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 1);
    platform::headless::Release(native(), p);
    Settle();
    EXPECT_TRUE(Commands(win.log).empty());
    // Only 0.05 after the first press and at the same point, so this one counts as the second half
    // of a double click. Commands() emptied the log above, which ties the command found next to
    // this press.
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 0.05);
    platform::headless::Release(native(), p);
    Settle();
    EXPECT_EQ(Commands(win.log), (std::vector<std::string>{Cmd(kDouble)}));
}

TEST_F(ListViewTest, ArrowKeysMoveAndExtendTheSelection)
{
    Make(kNameSize);
    for (const char* t : {"a", "b", "c", "d"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    LListView::SetSelectionChangeCommand(&win, kList, kSelChange);
    // KeyDown names neither a window nor a view, so the list has to hold the keyboard focus before
    // any key is sent.
    native()->MakeFirstResponder(View());
    struct Case
    {
        uint16_t key;
        uint32_t flags;
        std::vector<int> selected;
    };
    // The cases form one sequence, each starting from the selection the last one left. Shift and
    // Down extend {1} to {1, 2}; the plain Up that follows lands on row 0, one above the upper end
    // of that range, and not on row 1.
    const Case cases[] = {
        {platform::kKeyDown, 0, {0}}, // nothing selected: the first row
        {platform::kKeyDown, 0, {1}}, {platform::kKeyDown, platform::kFlagShift, {1, 2}},
        {platform::kKeyUp, 0, {0}},   {platform::kKeyUp, 0, {0}}, // stays at the top
    };
    for (const auto& c : cases) {
        win.log.clear();
        std::vector<int> before = View()->SelectedRows();
        platform::headless::KeyDown(c.key, c.flags);
        Settle();
        EXPECT_EQ(View()->SelectedRows(), c.selected);
        // A selection-change command is expected only when the selection really changed. The last
        // Up starts and ends at {0}, so it must send nothing.
        EXPECT_EQ(Commands(win.log).size(), before == c.selected ? 0u : 1u);
    }
}

// Columns.

TEST_F(ListViewTest, ColumnsGetNumberedIdsAndReadStoredWidthsWithTheMinimumAsDefault)
{
    win.charWidthPoints = 7;
    // Setting names count from 1 while column indexes count from 0: ColumnWidth2 is the width of
    // the column with index 1, "Size". It must be stored before Make, because the widths are read
    // when the list is created.
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Lists/Join", "ColumnWidth2", "123.5"));
    Make(kNameSize, {}, "Lists/Join", 600);
    LCocoaListViewImpl* v = View();
    ASSERT_EQ(v->ColumnCount(), 2);
    // An identifier is the title, an underscore and the index in the definition table. The number
    // keeps two columns with the same title apart, and the identifier goes on naming the same
    // definition when columns are moved.
    EXPECT_EQ(v->ColumnAt(0).identifier, "Name_0");
    EXPECT_EQ(v->ColumnAt(1).identifier, "Size_1");
    EXPECT_EQ(M()->arrColumnIDs, (std::vector<std::string>{"Name_0", "Size_1"}));
    EXPECT_EQ(v->ColumnAt(1).alignment, 1);
    // Size: stored 123.5 wins over its minimum 8 x 7 points.
    EXPECT_DOUBLE_EQ(v->ColumnAt(1).width, 123.5);
    // Name stretches: (600 - (20 + 123.5 + 12)) - 12 = 432.5.
    EXPECT_DOUBLE_EQ(v->ColumnAt(0).width, 432.5);
}

TEST_F(ListViewTest, AdjustColumnsGivesTheStretchColumnWhatIsLeft)
{
    // Other column: 8 characters (minimum 8 x 8 - 12 = 52), width 60.
    const LVColDynamicGlobal cols[] = {{"File", 10, 0, true}, {"Len", 8, 0, false}, {nullptr, 0, 0, false}};
    Make(cols, {}, nullptr, 400);
    // The width of the other column has to be set before adjustColumns runs, since the stretch
    // column is computed from it. Setting it afterwards would leave column 0 sized for the old
    // width.
    M()->setColumnWidth(60, 1);
    M()->adjustColumns(cols);
    EXPECT_EQ(View()->ColumnAt(1).minWidth, 52);
    // The same sum as for stored widths gives this number: 400 - (20 + 60 + 12) - 12 = 296. The
    // column that does not stretch keeps its 60 points.
    EXPECT_EQ(M()->getColumnWidth(0), 296);
    EXPECT_EQ(M()->getColumnWidth(1), 60);
}

TEST_F(ListViewTest, SavedWidthsAreNumberedOverVisibleColumnsWithAPointInAnyLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The string returned by setlocale may be overwritten by the next call, so the old name is
    // copied before the locale is switched.
    std::string saved = old ? old : "C";
    // German number formatting writes a comma as the decimal sign. A width saved with the locale's
    // own rules would read "101,0..." and could not be read back under another locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/install-deps.sh";
    Make(kThree, {}, "Lists/W", 500);
    M()->setColumnWidth(101, 0);
    M()->setColumnWidth(102, 1);
    M()->setColumnWidth(103, 2);
    // Hiding "Size" shifts the numbering of saved widths: "Date" is the second visible column, so
    // its 103 goes under ColumnWidth2, and no third entry is written.
    M()->showHideColumn(1, true);
    EXPECT_TRUE(M()->isColumnHidden(1));
    M()->saveColumnWidths("Lists/W");
    // The locale belongs to the whole process, so it goes back to its old value before the checks,
    // and other tests do not inherit it.
    std::setlocale(LC_ALL, saved.c_str());
    char text[kSettingTextSize];
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {{"ColumnWidth1", "101.0000000000000000"},
                          {"ColumnWidth2", "103.0000000000000000"},
                          {"ColumnWidth3", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ReadSettingString(kSettingsCurrentUser, "Lists/W", c.key, "", text);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(ListViewTest, BadStoredWidthsLeaveTheDefault)
{
    win.charWidthPoints = 8;
    struct Case
    {
        const char* stored;
        double expected;
        double afterLoad;
    };
    // Column "Len" is 8 characters: the default is 64 points; after fitting,
    // its minimum is 8 x 8 - 12 = 52, which an absent width reloads as.
    const Case cases[] = {
        {"abc", 64, 64}, {"-40", 64, 64}, {"", 64, 52}, {"80.25", 80.25, 80.25}, {"nan", 64, 64}};
    const LVColDynamicGlobal cols[] = {{"Len", 8, 0, false}, {nullptr, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The setting is written before the list is made, so every case passes through two
        // readings: once during creation and once by the explicit loadColumnWidths. The two
        // expected columns of the table belong to these two readings.
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Lists/Bad", "ColumnWidth1", c.stored));
        Make(cols, {}, "Lists/Bad");
        EXPECT_DOUBLE_EQ(View()->ColumnAt(0).width, c.expected);
        M()->loadColumnWidths("Lists/Bad");
        EXPECT_DOUBLE_EQ(View()->ColumnAt(0).width, c.afterLoad);
        // No section: nothing is saved on the way out.
        M()->settingsSection.clear();
        // The list is removed at the end of each case so that the next Make uses the id again and
        // reads the next stored text during creation.
        LListView::Destroy(&win, kList);
    }
}

TEST_F(ListViewTest, ReopenedListGetsItsWidthsBack)
{
    Make(kThree, {}, "Lists/Again", 500);
    M()->setColumnWidth(140, 1);
    // Destroying the list writes its column widths to the section given at creation. No save is
    // called here, so the 140 found afterwards must have gone through the settings and back.
    LListView::Destroy(&win, kList);
    Make(kThree, {}, "Lists/Again", 500);
    EXPECT_EQ(M()->getColumnWidth(1), 140);
}

// Rows and cells.

TEST_F(ListViewTest, TextsBeyondTheColumnsAreDroppedAndTheIndexIsTheLastRow)
{
    Make(kNameSize);
    EXPECT_EQ(Add({"x", "1"}), 0);
    // The list has two columns, so the third text has no place and is dropped without making the
    // whole row fail. The row still gets the next index, 1, and stores exactly two cells.
    EXPECT_EQ(Add({"a", "b", "c"}), 1);
    M()->ReloadAndRestoreSelectionsNow();
    EXPECT_EQ(Text(1, 0), "a");
    EXPECT_EQ(Text(1, 1), "b");
    EXPECT_EQ(M()->rowAtIndex(1)->dictItems.size(), 2u);
    // Out of range and missing things read empty, and setters do nothing.
    struct Case
    {
        int row, column;
    };
    // Each pair is just outside one limit: row 2 with two rows, row -1, column 2 with two columns,
    // and column -1. Both setters are called with the same pairs, and the final look at column 0
    // shows that no real cell took the text "nope".
    for (const Case& c : {Case{2, 0}, Case{-1, 0}, Case{0, 2}, Case{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(Text(c.row, c.column), "");
        EXPECT_EQ(M()->getItemData(c.row, c.column), 0u);
        M()->setItemText("nope", c.row, c.column);
        M()->setItemData(5, c.row, c.column);
    }
    EXPECT_EQ(Column(0), (std::vector<std::string>{"x", "a"}));
}

TEST_F(ListViewTest, OnlyTheFirstWrittenCellShowsAnImage)
{
    // A 2 x 2 picture among the resources, under the id 5001.
    std::string resources = folder_ + "/res";
    ASSERT_EQ(system(("mkdir -p '" + resources + "/png'").c_str()), 0);
    // Four bytes for each of the 2 x 2 pixels give 16 bytes, and a line is 8 bytes long, the
    // stride passed to Copy. Every byte is 200, so no colour component exceeds its alpha, as
    // premultiplied pixels require.
    std::vector<uint8_t> px(2 * 2 * 4, 200);
    auto raster = platform::Raster::Copy(2, 2, platform::PixelLayout::PremultipliedBGRA(), 8, px.data());
    ASSERT_TRUE(platform::SaveRaster(*raster, resources + "/png/5001.png", "png"));
    LGuiImage::SetResourceFolder(resources);
    Make(kNameSize);
    // A zero ends the id list, so two images are expected.
    const unsigned ids[] = {5001, 5002, 0};
    M()->setImages(ids);
    // The resource folder is shared by all images, so it is reset as soon as setImages has run.
    // The checks that follow show that the first picture had already been loaded by then.
    LGuiImage::SetResourceFolder("");
    ASSERT_EQ(M()->arrImages.size(), 2u);
    EXPECT_FALSE(M()->arrImages[0]->IsEmpty());
    // An id without a picture still takes a place, as an empty image. Dropping it would shift the
    // later images, and the image indexes stored in cells would then point at the wrong pictures.
    EXPECT_TRUE(M()->arrImages[1]->IsEmpty()) << "5002 is no resource";

    const char* a[] = {"a"};
    M()->addRow(a, 1, -1, false, false, 0);
    M()->ReloadAndRestoreSelectionsNow();
    EXPECT_EQ(M()->getItemImage(0, 0, false), 0);
    EXPECT_EQ(View()->Rows()[0].imageColumn, 0);
    // A row whose first written cell is column 1: that one may show an image.
    int r = Add({});
    M()->ReloadAndRestoreSelectionsNow();
    // The order of these two calls is the point: writing column 1 first gives that cell the right
    // to show an image, although column 0 is further left and is written straight afterwards.
    M()->setItemText("late", r, 1);
    M()->setItemText("later", r, 0);
    auto* model = M()->rowAtIndex(r);
    EXPECT_TRUE(model->itemForColumn("Size_1")->_canShowImage);
    EXPECT_FALSE(model->itemForColumn("Name_0")->_canShowImage);
    EXPECT_EQ(M()->getItemImage(r, 0, false), -1);
    // Setting an image on a cell lets it show one; an index outside the list is ignored.
    M()->setItemImage(1, r, 0, false);
    EXPECT_EQ(M()->getItemImage(r, 0, false), 1);
    // The list holds images 0 and 1, so index 2 is out of range and the cell stays at -1, the
    // value for no image. Being allowed to show an image does not give the cell one.
    M()->setItemImage(2, r, 1, false);
    EXPECT_EQ(M()->getItemImage(r, 1, false), -1);
}

TEST_F(ListViewTest, ColumnIndexesWithoutAColumnAreIgnored)
{
    Make(kThree, {}, nullptr, 500);
    // The three columns have the indexes 0 to 2, so 3 is the first one past the end. Each call
    // must fall through quietly: no width, no hidden state and no sort order may result.
    for (int column : {3, 7, -1}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(M()->getColumnWidth(column), 0);
        M()->setColumnWidth(50, column);
        M()->showHideColumn(column, true);
        EXPECT_FALSE(M()->isColumnHidden(column));
        M()->setColumnHeaderTitle("x", column);
        M()->sortRowsUsingColumn(column, false);
        EXPECT_TRUE(View()->SortDescriptors().empty());
    }
    // A bad index must not be bent to a neighbouring column either. The loop looks at every real
    // column and finds none hidden by the calls above.
    for (int t = 0; t < View()->ColumnCount(); ++t)
        EXPECT_FALSE(View()->ColumnAt(t).hidden);
}

TEST_F(ListViewTest, PlaceholderCreationLeavesOutTheHorizontalScrollerWhenAsked)
{
    struct Case
    {
        bool noHorizontal;
        bool horizontal;
    };
    // Both values of the flag are tried, because the flag is phrased as a negative: leaving it
    // unset must give the horizontal scroller. The vertical scroller is expected in both cases.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        LListFlags flags;
        flags.noHorizontalScroller = c.noHorizontal;
        LCocoaListViewImpl* v = LListView::Create(&win, kList, flags, kNameSize, nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->scrollView()->Frame(), (platform::Rect{0, 0, 500, 30}));
        EXPECT_EQ(v->scrollView()->HasHorizontalScroller(), c.horizontal);
        EXPECT_TRUE(v->scrollView()->HasVerticalScroller());
        // Both rounds create a list with the id kList, so the first has to go before the second is
        // made.
        LListView::Destroy(&win, kList);
    }
}

TEST_F(ListViewTest, SearchesVisitDisplayedRows)
{
    Make(kNameSize);
    for (const char* t : {"a", "ABC", "abd", "b"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    struct Case
    {
        const char* text;
        int start;
        bool partial, ignoreCase;
        int expected;
    };
    // The rows are 0 "a", 1 "ABC", 2 "abd" and 3 "b". Searching "ab" in part and without regard to
    // case finds row 1 from the top, but row 2 when the search starts there, since the start row
    // itself is included.
    const Case cases[] = {
        {"ab", 0, true, true, 1},                                 // "ABC", not "a"
        {"ab", 2, true, true, 2},                                 // from row 2
        {"ab", 0, true, false, 2},                                // case kept: "abd"
        {"abc", 0, false, true, 1},                               // whole text, case ignored
        {"abc", 0, false, false, -1}, {"a", -1, false, false, 0}, // -1 means the first row
        {"a", -2, false, false, -1},  {"zz", 0, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start));
        // The columns to search form a list ended by -1; here it is column 0 alone.
        const int cols[] = {0, -1};
        EXPECT_EQ(M()->findRowWithText(c.text, cols, c.start, c.partial, c.ignoreCase), c.expected);
    }
    EXPECT_EQ(M()->findRowWithTextPartialMatch("ab", 0, 0, true), 1);
    EXPECT_EQ(M()->findRowWithTextPartialMatch("ab", 0, -1, true), -1);
}

TEST_F(ListViewTest, IteratorDeletionKeepsTheRemainingSnapshotRowsSelected)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3", "r4"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    LListView::SetSelectionChangeCommand(&win, kList, kSelChange);
    View()->SelectRows({1, 3, 4}, false);
    win.log.clear();
    // The iteration works on this snapshot of the selected rows, taken before anything is deleted.
    // It. index therefore counts positions in the snapshot {r1, r3, r4}, not display rows, which
    // move with every deletion.
    auto snapshot = M()->createSelectedRowsArray();
    ASSERT_TRUE(snapshot);
    LVIterator it{View(), 0};
    M()->deleteRowUsingIterator(&it, snapshot.get()); // deletes r1
    // With r1 gone, r3 and r4 have moved up from rows 3 and 4 to rows 2 and 3, and both are still
    // selected although a row above them was deleted.
    EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{2, 3}));
    // Position 1 of the snapshot is r3, which now stands at display row 2. Taking the original
    // number 3 as a display row would delete r4 instead.
    it.index = 1;
    M()->deleteRowUsingIterator(&it, snapshot.get()); // deletes r3
    EXPECT_EQ(Column(0), (std::vector<std::string>{"r0", "r2", "r4"}));
    EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{2}));
    it.index = 7; // beyond the snapshot: nothing
    M()->deleteRowUsingIterator(&it, snapshot.get());
    EXPECT_EQ(View()->NumberOfRows(), 3);
    EXPECT_TRUE(Commands(win.log).empty()) << "the iteration only records selection changes";
    // Ending the iteration releases the recorded change as one command, however many rows were
    // deleted. Without this call the selection-change command would stay outstanding, as the empty
    // log just above shows.
    M()->endSelectedRowsIteration(snapshot.get());
    EXPECT_EQ(Commands(win.log), (std::vector<std::string>{Cmd(kSelChange)}));
}

TEST_F(ListViewTest, IteratorDeletionOfAParentAndItsChildDeletesThemOnce)
{
    LListFlags flags;
    flags.hierarchical = true;
    Make(kNameSize, flags);
    int a = Add({"A"}, -1, true, true);
    Add({"A1"}, a);
    Add({"B"});
    M()->ReloadAndRestoreSelectionsNow();
    // A parent and its own child are both selected. Deleting A takes A1 with it, so the second
    // snapshot entry names a row that is already gone.
    View()->SelectRows({0, 1}, false);
    auto snapshot = M()->createSelectedRowsArray();
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->size(), 2u);
    for (LVIterator it{View(), 0}; it.index < 2; ++it.index)
        M()->deleteRowUsingIterator(&it, snapshot.get());
    // After the first step B stands at display row 0. The second step must recognise that its node
    // is gone and not delete whatever row took its place, so exactly one row remains.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"B"}));
    EXPECT_EQ(M()->rowCount(), 1);
    EXPECT_TRUE(View()->SelectedRows().empty()) << "B was never selected";
}

TEST_F(ListViewTest, CellTextsAreCutAt259BytesOnACharacterBoundary)
{
    Make(kNameSize);
    std::string ascii(300, 'x');
    // 258 bytes, then a two-byte character that would end at byte 260.
    std::string utf8 = std::string(258, 'y') + "\xc3\xa9" + "zz";
    Add({ascii.c_str()});
    Add({utf8.c_str()});
    M()->ReloadAndRestoreSelectionsNow();
    EXPECT_EQ(Text(0, 0), std::string(259, 'x'));
    // The cut moves back to a character boundary. Bytes 259 and 260 would be the two halves of one
    // character; keeping 259 bytes would leave half of it, so the text ends after 258.
    EXPECT_EQ(Text(1, 0), std::string(258, 'y'));
}

TEST_F(ListViewTest, InsertAtTheRowCountAppends)
{
    Make(kNameSize);
    Add({"a"});
    Add({"c"});
    M()->ReloadAndRestoreSelectionsNow();
    // Inserting at row 1 puts "b" between "a" and "c" and makes three rows. Row 3 is then one past
    // the last, which insertRow accepts as a request to append.
    EXPECT_EQ(M()->insertRow("b", 1, false, false, -1, -1, 7), 1);
    EXPECT_EQ(M()->insertRow("d", 3, false, false, -1, -1, 9), 3);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The last argument of insertRow is the data value, here 9 for "d". Reading it back at row 3
    // shows that an appended row keeps its data just as one inserted in the middle does.
    EXPECT_EQ(M()->getItemData(3, 0), 9u);
}

// Sorting.

TEST_F(ListViewTest, NaturalOrderWithoutASorter)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // Runs of digits compare by value, so "File2" comes before "file10" and "a9b" before "a10a",
    // where plain character order would say the opposite. Letter case does not count. When the
    // numbers are equal, the spelling with more leading zeros comes later: "x007" after "x7".
    const Case cases[] = {
        {"file1", "File2", -1},    {"File2", "file10", -1}, {"file10", "file1", 1}, {"abc", "ABC", 0},
        {"ab", "abc", -1},         {"x007", "x7", 1},       {"x7", "x007", -1},     {"a9b", "a10a", -1},
        {"track 2", "track 2", 0}, {"", "a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int r = CompareNatural(c.a, c.b);
        // Only the sign of the result is compared, so CompareNatural may return any positive or
        // negative number.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    LListFlags flags;
    flags.sortableHeader = true;
    Make(kNameSize, flags);
    for (const char* t : {"file10", "File2", "file1"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    M()->sortRowsUsingColumn(0, true);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"file1", "File2", "file10"}));
    M()->sortRowsUsingColumn(0, false);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"file10", "File2", "file1"}));
}

// Orders by the data values, reading the direction itself.
struct DataSorter : LListViewSorter
{
    // Works from data1 and data2, which must hold the values of the two rows by the time of the
    // call; the texts are only recorded. It applies the direction itself by negating its answer
    // when the sort is descending.
    int Compare(const char* a, const char* b) override
    {
        seen.emplace_back(a, b);
        // The values are compared and not subtracted, because the difference of two large data
        // values need not fit into the int that is returned.
        int c = data1 < data2 ? -1 : data1 > data2 ? 1 : 0;
        return manager->isSortAscending() ? c : -c;
    }
    std::vector<std::pair<std::string, std::string>> seen;
};

TEST_F(ListViewTest, ASorterGetsTheDataValuesAndTheHeaderClicksGiveItsOrderThenTheReverse)
{
    LListFlags flags;
    flags.sortableHeader = true;
    Make(kNameSize, flags);
    DataSorter sorter;
    // Compare asks the manager for the direction, so this pointer has to be set before the first
    // sort.
    sorter.manager = M();
    M()->setLvSorter(&sorter);
    const char* names[] = {"b", "c", "a"};
    // The data order differs from the alphabet on purpose: 10, 20, 30 gives c, b, a. Sorting by
    // text would give a, b, c, so the first expected result can come only from the data values.
    const uint64_t data[] = {20, 10, 30};
    for (int i = 0; i < 3; ++i)
        M()->addRowToParentWithText(&names[i], 1, "", false, false, -1, -1, data[i]);
    M()->ReloadAndRestoreSelectionsNow();
    // Clicks on the Name header: ascending by data first, then the reverse.
    struct Case
    {
        std::vector<std::string> expected;
        bool ascending;
    };
    const Case cases[] = {{{"c", "b", "a"}, true}, {{"a", "b", "c"}, false}};
    for (const auto& c : cases) {
        // A point at y = 5 hits the header band over the first column. The first click sorts
        // ascending and the second turns the direction round, so the cases depend on their order.
        Click({30, 5});
        EXPECT_EQ(M()->isSortAscending(), c.ascending);
        EXPECT_EQ(Column(0), c.expected);
    }
    EXPECT_FALSE(sorter.seen.empty());
    EXPECT_EQ(M()->getSortColumn(), 0);
    // A column index without a table column does nothing.
    M()->sortRowsUsingColumn(5, true);
    // A refused sort leaves everything from the previous one in place. The direction asked for was
    // ascending, yet the list still reports descending and keeps its rows.
    EXPECT_FALSE(M()->isSortAscending());
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c"}));
}

// Check boxes and the default text.

TEST_F(ListViewTest, CheckBoxColumnTogglesOnceAndLaysOutTheCellFromX16)
{
    Make(kNameSize);
    M()->setHasCheckboxColumn(true);
    LListView::SetCheckStateChangeCommand(&win, kList, kCheckChange);
    for (const char* t : {"a", "b"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    // The box takes x 0 to 14 of the first column and the text starts at 16. The cell gives up
    // those 16 points on its left, so its right edge still meets the edge of the column.
    platform::Rect check = View()->getCheckBoxBounds(1);
    platform::Rect cell = View()->getCellBounds(1, 0);
    EXPECT_EQ(check.x, 0);
    EXPECT_EQ(check.width, 14);
    EXPECT_EQ(cell.x, 16);
    EXPECT_EQ(cell.x + cell.width, View()->ColumnAt(0).width);
    win.log.clear();
    struct Case
    {
        double x;
        bool checked;
        size_t commands;
    };
    // The checked state carries over from case to case. The first click at x = 5 checks row 1, the
    // second unchecks it, and the click at x = 30 hits the text and must change nothing. Each
    // toggle sends one command, not one for the press and another for the release.
    const Case cases[] = {{5, true, 1}, {5, false, 1}, {30, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        clock += 5;
        platform::headless::ResetClickCount();
        Click(RowPoint(1, c.x));
        EXPECT_EQ(M()->isRowChecked(1), c.checked);
        EXPECT_EQ(Commands(win.log).size(), c.commands);
    }
    // With its box hidden, row 1 no longer reacts to a click at the place where the box was,
    // although the check box column itself is still switched on.
    M()->showCheck(1, false);
    Click(RowPoint(1, 5));
    EXPECT_FALSE(M()->isRowChecked(1));
    M()->changeCheckState(0, true);
    EXPECT_TRUE(M()->isRowChecked(0));
}

TEST_F(ListViewTest, DefaultTextShowsFrom20PointsDownWhileTheListIsEmpty)
{
    Make(kNameSize, {}, nullptr, 400, 300);
    View()->setDefaultText("Drop files here");
    // 20 points below the top of the rows: under the header band when it shows.
    for (bool header : {true, false}) {
        SCOPED_TRACE(header);
        // The same 20 points are measured from different places: from the lower edge of the header
        // while it shows, and from the top of the view once it is hidden. A fixed offset would put
        // the text too high or too low in one of the two cases.
        M()->showHeader(header);
        platform::Rect r = View()->defaultTextRect();
        EXPECT_EQ(r.y, header ? platform::OutlineView::kHeaderHeight + 20 : 20);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.width, View()->VisibleRect().width);
        EXPECT_EQ(r.height, View()->VisibleRect().height);
    }
    Add({"a"});
    M()->ReloadAndRestoreSelectionsNow();
    // One row is enough to remove the default text. The rectangle becomes empty, so there is no
    // area to draw it in.
    EXPECT_TRUE(View()->defaultTextRect().IsEmpty());
}

// Editing, drops and drop-down cells.

struct Recorder : LListViewLabelEditHandler, LListViewDragHandler, LListViewDropDownHandler
{
    // All three handler interfaces write into this one log, so the order of calls across them can
    // be compared, such as a drop between the start and the end of a drag.
    std::vector<std::string> calls;
    void OnBeginLabelEdit(int32_t id) override { calls.push_back("begin " + std::to_string(id)); }
    void OnEndLabelEdit(int32_t id, const char* text) override
    {
        calls.push_back("end " + std::to_string(id) + " " + text);
    }
    void OnDropRow(int32_t id, int32_t row) override
    {
        calls.push_back("drop " + std::to_string(id) + " " + std::to_string(row));
    }
    void OnBeginDrag(int32_t id) override { calls.push_back("begin drag " + std::to_string(id)); }
    void OnEndDrag(int32_t id, int32_t, int32_t) override
    {
        calls.push_back("end drag " + std::to_string(id));
    }
    // The column comes before the row here, whereas OnDropDownSelect gets the row first. The log
    // keeps the order of the arguments, so row 0, column 1 reads "fill 300 1 0" but "select 300 0
    // 1 ...".
    void FillDropDown(int32_t id, int32_t column, int32_t row) override
    {
        calls.push_back("fill " + std::to_string(id) + " " + std::to_string(column) + " " +
                        std::to_string(row));
        if (pdl)
            for (const char* t : {"Left", "Centre", "Right"})
                pdl()->addItem(t);
    }
    void OnDropDownSelect(int32_t id, int32_t row, int32_t column, int32_t item, const char* title) override
    {
        calls.push_back("select " + std::to_string(id) + " " + std::to_string(row) + " " +
                        std::to_string(column) + " " + std::to_string(item) + " " + title);
    }
    // Looks up the open drop-down list at the moment of filling. The list does not exist when the
    // recorder is set up, so a function is stored instead of a pointer; if it is left empty,
    // filling is recorded but adds no choices.
    std::function<LCocoaPullDownListImpl*()> pdl;
};

TEST_F(ListViewTest, LabelEditsGoToTheHandlerAndTheListKeepsItsText)
{
    LListFlags flags;
    flags.editable = true;
    Make(kNameSize, flags);
    Add({"old", "1"});
    M()->ReloadAndRestoreSelectionsNow();
    Recorder rec;
    struct Case
    {
        bool handler;
        int column;
        std::vector<std::string> calls;
    };
    // The first case goes through the whole edit. In the second, column 1 is not editable by
    // default, so the handler hears nothing even though it is set.
    const Case cases[] = {
        {true, 0, {"begin 300", "end 300 new"}},
        {true, 1, {}}, // only the first column is editable
        {false, 0, {}},
    };
    for (const auto& c : cases) {
        rec.calls.clear();
        M()->setEditHandler(c.handler ? &rec : nullptr);
        View()->editItem(0, c.column);
        View()->UserEndEditing("new");
        EXPECT_EQ(rec.calls, c.calls);
        // Ending an edit hands the new text to the handler and leaves both the stored text and the
        // one shown at "old". A program that wants the change to stay has to write it back with
        // setItemText.
        EXPECT_EQ(Text(0, 0), "old");
        EXPECT_EQ(View()->CellText(0, 0), "old");
    }
    // A row index outside the rows starts nothing.
    rec.calls.clear();
    M()->setEditHandler(&rec);
    View()->editItem(4, 0);
    EXPECT_FALSE(View()->IsEditing());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ListViewTest, RowDragsDropAtTheRowUnderTheEndPoint)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3", "r4"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    Recorder rec;
    LListView::SetDragHandler(&win, kList, &rec);
    struct Case
    {
        const char* what;
        platform::Point end; // in the list view
        int row;
    };
    // The drop row follows from the end point. Five rows of 20 points end 100 points below the
    // header, so y = 250 lies under them and gives 5, the row count, meaning after the last row. A
    // point above the rows gives row 0.
    const Case cases[] = {
        {"on row 2", RowPoint(2), 2},
        {"below the last of 5 rows", {60, 250}, 5},
        {"above the first row", {60, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.calls.clear();
        clock += 5;
        platform::headless::ResetClickCount();
        platform::Point start = platform::headless::ViewPoint(View(), RowPoint(1));
        platform::Point end = platform::headless::ViewPoint(View(), c.end);
        platform::headless::Press(native(), start, platform::headless::Button::Left, 0, clock);
        // The first move of six points turns the press into a row drag. It is kept apart from the
        // move to the end point so that the pasteboard can be examined while the drag is under
        // way.
        platform::headless::Drag(native(), {start.x, start.y - 6});
        ASSERT_NE(M()->dragPasteboard(), nullptr);
        EXPECT_EQ(M()->dragPasteboard()->ItemFlavors(1), (std::vector<std::string>{kListViewRowType}));
        platform::headless::Drag(native(), end);
        platform::headless::Release(native(), end);
        Settle();
        // The drop is reported before the end of the drag, so a handler may still rely on its drag
        // state inside OnDropRow.
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"begin drag 300", "drop 300 " + std::to_string(c.row),
                                                       "end drag 300"}));
        // Dragging does not move the row itself or change the selection: row 1, where the press
        // was, stays selected wherever the drag ends.
        EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{1}));
        EXPECT_EQ(M()->dragPasteboard(), nullptr);
    }
    LListView::Destroy(&win, kList);
    // Destroying the list also detaches the drag handler. Its list id goes back to -1, so the
    // handler does not keep the id of a list that is gone.
    EXPECT_EQ(rec.listId, -1);
}

struct FileTarget : LDropTarget
{
    FileTarget(LWindow* w) : LDropTarget(w, kFlavorTypeHFS) {}
    // Data of another kind fails the cast and is ignored. File names arrive as a linked list, and
    // each path is copied into a string, so the result does not depend on how long the dropped
    // data lives.
    void OnDrop(uint32_t, const LPoint*, LDropData** data) override
    {
        if (auto* files = dynamic_cast<LDropFileNames*>(*data))
            for (auto* n = files->head; n; n = n->next)
                paths.push_back(n->path);
    }
    std::vector<std::string> paths;
};

TEST_F(ListViewTest, FilesDroppedFromOtherProgramsArriveAsPaths)
{
    Make(kNameSize);
    FileTarget target(&win);
    M()->setDropTarget(&target);
    auto pb = platform::Pasteboard::Create();
    // The path contains a space, which a file URL cannot carry as it is. Getting the plain path
    // back shows that the URL is decoded on its way to the target.
    std::string url = platform::FileURLFromPath("/tmp/take one.wav");
    pb->PutItemFlavor(1, platform::uti::kFileURL, url.data(), url.size());
    platform::DragSession session(platform::MakeRef<platform::DraggingInfo>(pb, false, platform::kDragOperationCopy));
    platform::Point at = platform::headless::ViewPoint(View(), RowPoint(0));
    // The session has to be moved over the list before the drop, since the move decides which
    // target is under the pointer and which operation it accepts.
    EXPECT_EQ(session.Move(native(), at), platform::kDragOperationCopy);
    EXPECT_TRUE(session.Drop());
    EXPECT_EQ(target.paths, (std::vector<std::string>{"/tmp/take one.wav"}));
}

TEST_F(ListViewTest, DropDownCellsAskTheHandlerForChoicesAndReportThePick)
{
    Make(kNameSize);
    Add({"pan", "Centre"});
    M()->ReloadAndRestoreSelectionsNow();
    // A column of -1 ends the list of drop-down columns, so only column 1 is one here.
    const LVDropDownCol cols[] = {{1, false}, {-1, false}};
    M()->setDropDownColumns(cols);
    Recorder rec;
    rec.pdl = [&] { return M()->openedPDL(); };
    // Without a handler the cell's own text is the only choice.
    LCocoaPullDownListImpl* plain = M()->openDropDown(0, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getItemCount(), 1);
    M()->closeDropDown();
    M()->setDropDownColumnsHandler(&rec);
    // Asking for a column that is no drop-down column gives null and does not bother the handler.
    // The log compared at the end contains a single fill, the one for column 1.
    EXPECT_EQ(M()->openDropDown(0, 0), nullptr) << "column 0 is no drop-down column";
    LCocoaPullDownListImpl* pdl = M()->openDropDown(0, 1);
    ASSERT_NE(pdl, nullptr);
    // The choices are Left, Centre and Right, and the cell reads "Centre", so the entry with index
    // 1 is preselected. The match is made by title, after the handler has filled the list.
    EXPECT_EQ(pdl->getSelectedItem(), 1) << "the cell's title is the second choice";
    M()->chooseDropDownItem(2);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"fill 300 1 0", "select 300 0 1 2 Right"}));
    // Picking an entry also closes the drop-down, so no separate closeDropDown is needed after a
    // choice.
    EXPECT_EQ(M()->openedPDL(), nullptr);
}

// Row colours, bounds, long texts, column fitting, hover and the background image.

TEST_F(ListViewTest, RowColoursTakeTheHighBytesAndKeepTheSelection)
{
    LListFlags sortable;
    sortable.sortableHeader = true;
    Make(kNameSize, sortable);
    for (const char* t : {"a", "b", "c"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    View()->SelectRows({1}, false);
    // 16-bit components: only the high byte counts, over 255.
    const LGuiColor colour{{0x12ff, 0x8001, 0xffff}};
    // The low bytes 0xff and 0x01 must have no influence: 0x12ff becomes 18 / 255 and 0x8001
    // becomes 128 / 255. Dividing the full component by 65535 would give slightly different
    // values.
    const platform::RowColor expected{0x12 / 255.0, 0x80 / 255.0, 1.0};
    // Member pointers let one body check both kinds of row colour. A third kind would need only
    // another entry with its setter, its reset, its query and the field of the view's row that
    // shows it.
    struct Case
    {
        const char* what;
        void (LCocoaListViewManager::*set)(int, const LGuiColor&);
        void (LCocoaListViewManager::*reset)(int);
        bool (LCocoaListViewManager::*isSet)(int) const;
        std::optional<platform::RowColor> platform::OutlineRow::*shown;
    };
    const Case cases[] = {
        {"background", &LCocoaListViewManager::setBackgroundColor,
         &LCocoaListViewManager::resetBackgroundColor, &LCocoaListViewManager::isBackgroundColorSet,
         &platform::OutlineRow::backgroundColor},
        {"text", &LCocoaListViewManager::setTextColor, &LCocoaListViewManager::resetTextColor,
         &LCocoaListViewManager::isTextColorSet, &platform::OutlineRow::textColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LCocoaListViewManager* m = M();
        (m->*c.set)(1, colour);
        EXPECT_TRUE((m->*c.isSet)(1));
        EXPECT_FALSE((m->*c.isSet)(0));
        ASSERT_TRUE((View()->Rows()[1].*c.shown).has_value());
        EXPECT_DOUBLE_EQ((View()->Rows()[1].*c.shown)->red, expected.red);
        EXPECT_DOUBLE_EQ((View()->Rows()[1].*c.shown)->green, expected.green);
        EXPECT_DOUBLE_EQ((View()->Rows()[1].*c.shown)->blue, expected.blue);
        EXPECT_FALSE((View()->Rows()[0].*c.shown).has_value());
        // Colouring a row must not cost the user the selection, so the coloured row 1 is also the
        // selected one.
        EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{1}));
        // Row -1 and rows that do not exist change nothing.
        for (int bad : {-1, 3, 99}) {
            (m->*c.set)(bad, colour);
            (m->*c.reset)(bad);
            EXPECT_FALSE((m->*c.isSet)(bad));
        }
        (m->*c.reset)(1);
        EXPECT_FALSE((m->*c.isSet)(1));
        EXPECT_FALSE((View()->Rows()[1].*c.shown).has_value());
    }
    // A colour follows its row through a sort.
    M()->setBackgroundColor(0, colour);
    M()->sortRowsUsingColumn(0, false);
    // Sorted in descending order the rows read c, b, a, so "a" moves from row 0 to row 2. The
    // colour is found there, which shows that it belongs to the row and not to the display
    // position.
    EXPECT_EQ(Text(2, 0), "a");
    EXPECT_TRUE(M()->isBackgroundColorSet(2));
    EXPECT_TRUE(View()->Rows()[2].backgroundColor.has_value());
}

TEST_F(ListViewTest, RowBoundsAreBackingPixelsAfterAFlush)
{
    Make(kNameSize);
    for (const char* t : {"a", "b", "c"})
        Add({t});
    // No flush: the bounds ask for the queued reload first.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        platform::headless::SetScreens({1920, 1080}, scale);
        double width = View()->Frame().width;
        // Nothing has reloaded the view since the three rows were added. The call must bring it up
        // to date itself, or row 2 would not exist yet and the rectangle would be empty.
        LRectangle r = View()->getRowBounds(2);
        // Rows are 20 points high below the header band.
        double top = platform::OutlineView::kHeaderHeight + 2 * 20;
        EXPECT_EQ(r.left, 0);
        // View coordinates are in points and the result is in pixels. At scale 2 the top of row 2
        // is twice the header height plus 80, and the row is 40 pixels high.
        EXPECT_EQ(r.top, int32_t(top * scale));
        EXPECT_EQ(r.right, int32_t(width * scale));
        EXPECT_EQ(r.bottom, int32_t(top * scale) + int32_t(20 * scale));
        for (int bad : {-1, 3}) {
            LRectangle none = View()->getRowBounds(bad);
            // Joining the four edges with a bitwise or gives zero only if each of them is zero, so
            // one comparison covers the whole rectangle.
            EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0) << bad;
        }
    }
    // The screen setup outlives this test, so the scale returns to 1 for the ones that follow.
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ListViewTest, LongTextsComeWholeAndBadCellsGiveAnEmptyText)
{
    Make(kNameSize);
    std::string longText(300, 'x');
    longText += "\xc3\xa9nd";
    Add({longText.c_str(), "1"});
    M()->ReloadAndRestoreSelectionsNow();
    // The string starts with other text on purpose. An implementation that returned early on a bad
    // cell without touching its output would leave "left over" behind, and the checks below would
    // notice.
    LStringLongTemplate<char> text("left over");
    M()->getItemLongText(&text, 0, 0);
    EXPECT_EQ(std::string(text.Text()), longText);
    // The same cell read through the fixed buffer stops at 259 bytes, while the long form returned
    // all 304: 300 letters, one two-byte character and two more letters.
    EXPECT_EQ(Text(0, 0).size(), 259u);
    const int bad[][2] = {{-1, 0}, {1, 0}, {0, 2}, {0, -1}};
    for (const auto& b : bad) {
        text.Assign("left over");
        M()->getItemLongText(&text, b[0], b[1]);
        EXPECT_STREQ(text.Text(), "") << b[0] << " " << b[1];
    }
    // A null destination must be accepted and ignored; the call passes if it returns.
    M()->getItemLongText(nullptr, 0, 0);
}

TEST_F(ListViewTest, ResizeColumnsGivesTheStretchColumnTheRestOfTheVisibleWidth)
{
    Make(kThree);
    M()->setColumnWidth(60, 1);
    M()->setColumnWidth(55, 2);
    double clip = View()->scrollView()->Clip()->Frame().width;
    ASSERT_GT(clip, 200);
    struct Case
    {
        const char* what;
        int count, stretch, minWidth;
        double scale;
        double expected; // column 0
    };
    // With all three columns counted, column 0 gets the clip width less 72, 67 and 12. With a
    // count of two the third column is left out of the sum, so its 67 points go to column 0 as
    // well.
    const Case cases[] = {
        // Every other column takes its width and 12 points; 12 more come off.
        {"room left", 3, 0, 100, 1.0, clip - (60 + 12) - (55 + 12) - 12},
        {"only the first two count", 2, 0, 100, 1.0, clip - (60 + 12) - 12},
        // No room: the minimum in pixels over the scale, less 12.
        {"no room at scale 1", 3, 0, 200, 1.0, 200 - 12},
        {"no room at scale 2", 3, 0, 200, 2.0, 200 / 2 - 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        // The first seven letters of the case name decide the setup: "no room" makes column 1 as
        // wide as the visible area, so nothing is left for column 0. Rewording those names would
        // change what the cases test.
        if (std::strncmp(c.what, "no room", 7) == 0)
            M()->setColumnWidth(int(clip), 1);
        else
            M()->setColumnWidth(60, 1);
        M()->resizeColumns(c.count, c.stretch, c.minWidth);
        EXPECT_EQ(M()->getColumnWidth(0), int(c.expected));
        // Only the stretch column is resized. Column 2 keeps its 55 points in every case,
        // including the one in which it is not counted and the ones without room.
        EXPECT_EQ(M()->getColumnWidth(2), 55);
    }
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ListViewTest, RearrangeColumnsPutsDefinitionsAtDisplayPositions)
{
    Make(kThree, {}, "Dialogs/Order");
    M()->setColumnWidth(90, 0);
    M()->setColumnWidth(60, 1);
    M()->setColumnWidth(55, 2);
    Add({"n", "s", "d"});
    M()->ReloadAndRestoreSelectionsNow();
    // Entries past the column count are not read.
    const int order[] = {2, 0, 1, 7, 9};
    // Position 0 gets definition 2, position 1 gets definition 0 and position 2 gets definition 1.
    // The count of 5 is larger than the number of columns, so the entries 7 and 9 must be passed
    // over.
    M()->rearrangeColumns(5, order);
    std::vector<std::string> ids;
    for (int t = 0; t < View()->ColumnCount(); ++t)
        ids.push_back(View()->ColumnAt(t).identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"Date_2", "Name_0", "Size_1"}));
    // Column indexes still mean definitions.
    EXPECT_EQ(M()->getColumnWidth(2), 55);
    // Cells are still addressed by definition: column 2 is "Date" and reads "d", although it is
    // now displayed first. Callers need not know how the columns are arranged.
    EXPECT_EQ(Text(0, 2), "d");
    // Widths are saved in display order.
    M()->saveColumnWidths("Dialogs/Order");
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Dialogs/Order", "ColumnWidth1", "", text);
    // The first saved width is 55, that of "Date", because it now leads the display. A width
    // belongs to a position in the settings, not to a definition.
    EXPECT_STREQ(text, "55.0000000000000000");
    // Not in a window: nothing moves.
    platform::Ref<platform::View> scroller(View()->scrollView());
    // The pointer is taken before the scroll view leaves the window. View() searches the window's
    // content, so it would not find the list afterwards, while the reference above keeps the
    // scroll view and the list in it alive.
    LCocoaListViewImpl* list = View();
    scroller->RemoveFromSuperview();
    const int back[] = {0, 1, 2};
    list->listManager()->rearrangeColumns(3, back);
    EXPECT_EQ(list->ColumnAt(0).identifier, "Date_2");
    // Outside a window this resize is ignored as well, and column 0 keeps the 90 points set at the
    // start.
    list->listManager()->resizeColumns(3, 0, 100);
    EXPECT_EQ(list->listManager()->getColumnWidth(0), 90);
}

struct HoverLog : LListviewMouseHoverHandler
{
    std::vector<std::string> calls;
    void OnHoverNone() override { calls.push_back("none"); }
    void OnHoverExit() override { calls.push_back("exit"); }
    // Writes the point in whole numbers exactly as received, without converting it, so the log
    // shows the units and the origin that the list uses when it reports a position.
    void OnHoverCell(int32_t row, int32_t column, const LPoint* p) override
    {
        calls.push_back("cell " + std::to_string(row) + " " + std::to_string(column) + " " +
                        std::to_string(p->x) + "," + std::to_string(p->y));
    }
};

TEST_F(ListViewTest, TheHoverHandlerLearnsTheCellUnderThePointer)
{
    Make(kNameSize);
    for (const char* t : {"a", "b"})
        Add({t, "1"});
    M()->ReloadAndRestoreSelectionsNow();
    HoverLog hover;
    View()->setMouseHoverHandler(&hover);
    EXPECT_EQ(View()->mouseHoverHandler(), &hover);
    double nameWidth = View()->ColumnAt(0).width;
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        platform::headless::SetScreens({1920, 1080}, scale);
        hover.calls.clear();
        // Over row 1's second column, over no row, then out of the list.
        platform::Point cell = platform::headless::ViewPoint(View(), RowPoint(1, nameWidth + 10));
        // The handler gets the position relative to the window's content view and in pixels, not
        // relative to the list. This converts the pointer position the same way, and the expected
        // text multiplies it by the scale.
        platform::Point content = win.view->ConvertPointFromWindow(cell);
        platform::headless::Move(native(), cell);
        // Two rows end 40 points below the header, so y = 150 is inside the list but under its
        // last row. That is reported as "none"; the following move leaves the list altogether and
        // is reported as "exit".
        platform::headless::Move(native(), platform::headless::ViewPoint(View(), {60, 150}));
        platform::headless::Move(native(), {5, 5});
        // Entering and moving both report the cell.
        std::string expected = "cell 1 1 " + std::to_string(int(content.x * scale)) + "," +
                               std::to_string(int(content.y * scale));
        EXPECT_EQ(hover.calls, (std::vector<std::string>{expected, expected, "none", "exit"}));
    }
    platform::headless::SetScreens({1920, 1080}, 1.0);
    // Detached: nothing more is heard, and the tracking area is gone.
    View()->setMouseHoverHandler(nullptr);
    // With no handler the list gives up its tracking area too, so it is no longer told about
    // pointer movement that nobody listens to.
    EXPECT_TRUE(View()->TrackingAreas().empty());
    hover.calls.clear();
    platform::headless::Move(native(), platform::headless::ViewPoint(View(), RowPoint(0)));
    platform::headless::Move(native(), {5, 5});
    EXPECT_TRUE(hover.calls.empty());
}

TEST_F(ListViewTest, AHoverHandlerAttachesToAListOrAPaintControlOfOneWindowOnly)
{
    struct Blank : LPaintControl
    {
        void Paint(LPaintContext&) override {}
    };
    Make(kNameSize);
    auto host = platform::MakeRef<LCocoaPaintControlImpl>(platform::Rect{0, 320, 200, 40}, 41, &win);
    win.view->AddSubview(host.get());
    Blank paint;
    paint.Attach(&win, 41);
    ASSERT_EQ(host->GetPaintControl(), &paint);

    // On the list: the list tells it, the paint control does not know it.
    HoverLog hover;
    // Attaching takes the id of either kind of control and fills in just the matching field:
    // listId for a list, paintControlId for a paint control. The other one stays at -1.
    hover.Attach(&win, kList);
    EXPECT_EQ(hover.window, &win);
    EXPECT_EQ(hover.listId, kList);
    EXPECT_EQ(hover.paintControlId, -1);
    EXPECT_EQ(View()->mouseHoverHandler(), &hover);
    EXPECT_EQ(paint.hoverHandler, nullptr);

    // A second window is refused while the first holds it.
    LWindow other;
    // The handler is tied to one window at a time. The refused call changes nothing, neither the
    // stored window nor the list's pointer to the handler; Detach has to come first.
    hover.Attach(&other, kList);
    EXPECT_EQ(hover.window, &win);
    EXPECT_EQ(View()->mouseHoverHandler(), &hover);

    hover.Detach();
    EXPECT_EQ(hover.window, nullptr);
    EXPECT_EQ(hover.listId, -1);
    EXPECT_EQ(View()->mouseHoverHandler(), nullptr);
    EXPECT_TRUE(View()->TrackingAreas().empty());

    // On a paint control: it becomes that control's handler and hears the pointer leave.
    hover.Attach(&win, 41);
    EXPECT_EQ(hover.paintControlId, 41);
    EXPECT_EQ(hover.listId, -1);
    EXPECT_EQ(paint.hoverHandler, &hover);
    EXPECT_EQ(View()->mouseHoverHandler(), nullptr);
    hover.calls.clear();
    // The leave is called directly on the paint control's mouse handler. It arrives as "exit", the
    // same call a list makes when the pointer goes away, so one handler class serves both kinds of
    // control.
    paint.mouseHandler.OnMouseLeave();
    EXPECT_EQ(hover.calls, std::vector<std::string>{"exit"});
    hover.Detach();
    EXPECT_EQ(paint.hoverHandler, nullptr);
    EXPECT_EQ(hover.paintControlId, -1);
    EXPECT_EQ(hover.window, nullptr);

    // An id naming neither keeps only the window, and detaching lets it go.
    hover.Attach(&win, 999);
    // The window is remembered even though no control was found. The handler therefore counts as
    // attached and still needs a Detach before it can go to another window.
    EXPECT_EQ(hover.window, &win);
    EXPECT_EQ(hover.listId, -1);
    EXPECT_EQ(hover.paintControlId, -1);
    hover.Detach();
    EXPECT_EQ(hover.window, nullptr);
    // The paint control is a local object, so it is detached from the window before it goes out of
    // scope.
    paint.Detach();
}

TEST_F(ListViewTest, TheBackgroundImageSitsInTheBottomRightCornerOfTheVisibleArea)
{
    Make(kNameSize, {}, nullptr, 400, 300);
    std::vector<uint8_t> px(32 * 16 * 4, 255);
    auto raster =
        platform::Raster::Copy(32, 16, platform::PixelLayout::PremultipliedBGRA(), 32 * 4, px.data());
    ASSERT_NE(raster, nullptr);
    LGuiImage image;
    image.SetImage(platform::Image::FromRaster(raster));
    View()->setBackgroundImage(&image);
    // The expected place is worked out from the visible part of the list. The image's right and
    // bottom edges meet those of that area, and its size stays 32 x 16 points without being
    // stretched.
    platform::Rect visible = View()->VisibleRect();
    platform::Rect r = View()->BackgroundImageRect();
    EXPECT_EQ(r.x + r.width, visible.x + visible.width);
    EXPECT_EQ(r.y + r.height, visible.y + visible.height);
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(r.height, 16);
    // The image is a local object and the list keeps showing it until told otherwise, so it is
    // taken back here; the empty rectangle confirms that nothing is left to draw.
    View()->setBackgroundImage(nullptr);
    EXPECT_TRUE(View()->BackgroundImageRect().IsEmpty());
}

// A drag source whose drag the row drag's end clears.
struct SourceRecorder : LListViewDragHandler
{
    void OnBeginDrag(int32_t) override
    {
        // Marks the running drag as the source's own by storing the manager's session in it. The
        // dragSource pointer must be set before such a drag starts; with mine false the source
        // keeps whatever session it had.
        if (mine)
            dragSource->draggingSession = manager->dragSession();
    }
    bool mine = true;
};

TEST_F(ListViewTest, TheEndOfARowDragClearsTheDragSourcesSessionOnlyWhenItIsThisDragOrNone)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    platform::DragSession other(
        platform::MakeRef<platform::DraggingInfo>(platform::Pasteboard::Create(), true, platform::kDragOperationCopy));
    struct Case
    {
        const char* what;
        bool mine;
        platform::DragSession* before; // when not this drag's
        platform::DragSession* after;
    };
    // The end of a row drag may clear the source's session only if that session is its own. In the
    // last case the source is busy with a different drag, whose pointer must survive.
    const Case cases[] = {
        {"this drag's session", true, nullptr, nullptr},
        {"no session", false, nullptr, nullptr},
        {"another drag's session", false, &other, &other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LDragSource source(&win);
        SourceRecorder rec;
        rec.mine = c.mine;
        rec.dragSource = &source;
        // This value is in place before the drag begins. When the recorder's mine flag is set,
        // OnBeginDrag overwrites it with the session of the running drag, so before matters only
        // in the other cases.
        source.draggingSession = c.before;
        LListView::SetDragHandler(&win, kList, &rec);
        clock += 5;
        platform::headless::ResetClickCount();
        platform::Point start = platform::headless::ViewPoint(View(), RowPoint(1));
        platform::headless::Press(native(), start, platform::headless::Button::Left, 0, clock);
        platform::headless::Drag(native(), {start.x, start.y - 6});
        // The session exists from the first real movement until the release has been handled. It
        // is asserted here because the next comparison would mean nothing if both sides were null.
        ASSERT_NE(M()->dragSession(), nullptr);
        if (c.mine) {
            EXPECT_EQ(source.draggingSession, M()->dragSession());
        }
        platform::headless::Drag(native(), platform::headless::ViewPoint(View(), RowPoint(2)));
        platform::headless::Release(native(), platform::headless::ViewPoint(View(), RowPoint(2)));
        Settle();
        EXPECT_EQ(M()->dragSession(), nullptr);
        EXPECT_EQ(source.draggingSession, c.after);
        // The recorder and the source end with this round of the loop, so the list must let go of
        // the handler before they do.
        LListView::SetDragHandler(&win, kList, nullptr);
    }
}

TEST_F(ListViewTest, ARightPressSendsTheListsRightClickCommandAtOnce)
{
    Make(kNameSize);
    Add({"a"});
    M()->ReloadAndRestoreSelectionsNow();
    platform::Point p = platform::headless::ViewPoint(View(), RowPoint(0));
    // Sent during the press, before anything posted is delivered.
    LButton::SetRightClickCommand(&win, kList, kRight);
    win.log.clear();
    platform::headless::Press(native(), p, platform::headless::Button::Right, 0, clock += 5);
    // The log is read before Settle, so a command that was merely posted would be missing here. It
    // must have been sent while the press was still being handled.
    EXPECT_EQ(Commands(win.log), (std::vector<std::string>{Cmd(kRight)}));
    platform::headless::Release(native(), p, platform::headless::Button::Right);
    Settle();
    // The release and the delivery of posted work add nothing, so the press does not produce the
    // command twice.
    EXPECT_TRUE(Commands(win.log).empty());
}

TEST_F(ListViewTest, AClickableButtonLeavesModifiedClicksAndDragsToTheList)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3", "r4"})
        Add({t, "x"});
    M()->ReloadAndRestoreSelectionsNow();
    Recorder rec;
    LListView::SetDragHandler(&win, kList, &rec);
    platform::Rect cell = View()->getCellBounds(3, 1);
    auto button = platform::MakeRef<LCocoaListViewClickableButton>(cell);
    int actions = 0;
    button->action = [&](platform::Button*) { ++actions; };
    View()->AddSubview(button.get());
    // The middle of the button, in list view coordinates. RowPoint(1), used below to set the
    // starting selection, lies in another row and does not touch the button.
    platform::Point centre{cell.x + cell.width / 2, cell.y + cell.height / 2};
    struct Case
    {
        const char* what;
        uint32_t flags;
        platform::Point end; // in the list view
        int actions;
        std::vector<int> selected;
        std::vector<std::string> calls;
    };
    // Every case starts with row 1 selected. A plain click runs the action and leaves that
    // selection alone, although the button lies on row 3. Shift gives rows 1 to 3, Command adds
    // row 3 to row 1, and both leave the action out.
    const Case cases[] = {
        {"a click", 0, centre, 1, {1}, {}},
        {"released after a move inside", 0, {centre.x + 3, centre.y}, 1, {1}, {}},
        {"Shift extends the selection", platform::kFlagShift, centre, 0, {1, 2, 3}, {}},
        {"Command adds the row", platform::kFlagCommand, centre, 0, {1, 3}, {}},
        {"dragged out starts a row drag",
         0,
         RowPoint(0),
         0,
         {3},
         {"begin drag 300", "drop 300 0", "end drag 300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock += 5;
        platform::headless::ResetClickCount();
        Click(RowPoint(1));
        // The counters are cleared after the click on row 1, so the expected values describe only
        // the press on the button that follows.
        actions = 0;
        rec.calls.clear();
        clock += 5;
        platform::headless::ResetClickCount();
        platform::Point start = platform::headless::ViewPoint(View(), centre);
        platform::Point end = platform::headless::ViewPoint(View(), c.end);
        platform::headless::Press(native(), start, platform::headless::Button::Left, c.flags, clock);
        // A drag event is sent in every case, also when the end equals the start. A move that
        // stays inside the button must still count as a click; only leaving it hands the press
        // over to the list as a row drag.
        platform::headless::Drag(native(), end, platform::headless::Button::Left, c.flags);
        platform::headless::Release(native(), end, platform::headless::Button::Left, c.flags);
        Settle();
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(View()->SelectedRows(), c.selected);
        EXPECT_EQ(rec.calls, c.calls);
    }
}

TEST_F(ListViewTest, AClickInsideASelectionSelectsItsRowAloneUnlessItDrags)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    Recorder rec;
    LListView::SetDragHandler(&win, kList, &rec);
    LListView::SetSelectionChangeCommand(&win, kList, kSelChange);
    struct Case
    {
        const char* what;
        platform::Point end;
        std::vector<int> selected;
        size_t drags;
    };
    const Case cases[] = {
        {"released where pressed", RowPoint(2), {2}, 0},
        {"dragged away", RowPoint(0), {1, 2, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.calls.clear();
        clock += 5;
        platform::headless::ResetClickCount();
        Click(RowPoint(1));
        clock += 5;
        platform::headless::ResetClickCount();
        Click(RowPoint(3), 1, platform::kFlagShift);
        // The remaining checks make sense only with rows 1 to 3 selected, so a wrong starting
        // selection stops the test here.
        ASSERT_EQ(View()->SelectedRows(), (std::vector<int>{1, 2, 3}));
        win.log.clear();
        clock += 5;
        platform::headless::ResetClickCount();
        platform::Point start = platform::headless::ViewPoint(View(), RowPoint(2));
        platform::Point end = platform::headless::ViewPoint(View(), c.end);
        platform::headless::Press(native(), start, platform::headless::Button::Left, 0, clock);
        // At the time of the press the list cannot know whether a click or a drag will follow.
        // Reducing the selection at once would make it impossible to drag several rows, so the
        // decision waits for the release or the first movement.
        EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{1, 2, 3})) << "kept while pressed";
        platform::headless::Drag(native(), end);
        platform::headless::Release(native(), end);
        Settle();
        EXPECT_EQ(View()->SelectedRows(), c.selected);
        // A completed drag leaves three entries, its start, the drop and its end; a plain click
        // leaves none.
        EXPECT_EQ(rec.calls.size(), c.drags ? 3u : 0u);
        if (c.selected.size() == 1) {
            // Going from three selected rows to one must report a single change, sent for the
            // release and not for the press.
            EXPECT_EQ(Commands(win.log), (std::vector<std::string>{Cmd(kSelChange)}));
        }
    }
}

TEST_F(ListViewTest, ABackendOpensDropDownCellsThroughTheView)
{
    Make(kNameSize);
    Add({"pan", "Centre"});
    M()->ReloadAndRestoreSelectionsNow();
    // The 7 is neither a valid choice here nor the value for none. Finding -1 afterwards proves
    // that the call wrote its result even though it opened nothing.
    int selected = 7;
    EXPECT_TRUE(View()->UserOpenDropDown(0, 1, &selected).empty()) << "no drop-down column yet";
    EXPECT_EQ(selected, -1);
    const LVDropDownCol cols[] = {{1, false}, {-1, false}};
    M()->setDropDownColumns(cols);
    EXPECT_TRUE(View()->ColumnAt(View()->DisplayIndexOf("Size_1")).dropDown);
    EXPECT_FALSE(View()->ColumnAt(View()->DisplayIndexOf("Name_0")).dropDown);
    Recorder rec;
    rec.pdl = [&] { return M()->openedPDL(); };
    M()->setDropDownColumnsHandler(&rec);
    struct Case
    {
        int row, column;
        size_t items;
        int selected;
    };
    // Only row 0, column 1 opens: three choices with "Centre" preselected as 1. A column that is
    // no drop-down, a row past the end and row -1 each give an empty list and -1.
    const Case cases[] = {{0, 1, 3, 1}, {0, 0, 0, -1}, {1, 1, 0, -1}, {-1, 1, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.column));
        selected = 7;
        EXPECT_EQ(View()->UserOpenDropDown(c.row, c.column, &selected).size(), c.items);
        EXPECT_EQ(selected, c.selected);
        // Closing is called after every case, also when nothing was opened, and must be harmless
        // then.
        View()->UserCloseDropDown();
        EXPECT_EQ(M()->openedPDL(), nullptr);
    }
    View()->UserOpenDropDown(0, 1, &selected);
    View()->UserChooseDropDownItem(0);
    EXPECT_EQ(rec.calls.back(), "select 300 0 1 0 Left");
    EXPECT_EQ(M()->openedPDL(), nullptr);
    // The pick is only reported. The cell still reads "Centre", so the handler has to set the new
    // text if it accepts the choice.
    EXPECT_EQ(Text(0, 1), "Centre");
}

TEST_F(ListViewTest, TakingTheFocusSendsTheSetFocusCommandAtOnce)
{
    Make(kNameSize);
    Add({"a"});
    M()->ReloadAndRestoreSelectionsNow();
    const int32_t kFocus = 36;
    struct Case
    {
        const char* what;
        bool onScrollView;
    };
    for (const Case& c : {Case{"kept on the list", false}, Case{"kept on its scroll view", true}}) {
        SCOPED_TRACE(c.what);
        // The focus is given up first. If the list already held it, making it first responder
        // would be no change and would say nothing about the command.
        native()->MakeFirstResponder(nullptr);
        SetCommandId(c.onScrollView ? static_cast<platform::View*>(View()->scrollView()) : View(), kFocus,
                     &kCommandKeySetFocus);
        win.log.clear();
        ASSERT_TRUE(native()->MakeFirstResponder(View()));
        EXPECT_EQ(Commands(win.log), (std::vector<std::string>{Cmd(kFocus)}));
        // Setting the command to -1 removes it again. Otherwise the second case could pass because
        // of the id left on the list itself, and the last check would find a command where none is
        // expected.
        SetCommandId(c.onScrollView ? static_cast<platform::View*>(View()->scrollView()) : View(), -1,
                     &kCommandKeySetFocus);
    }
    // Without one, nothing is sent.
    native()->MakeFirstResponder(nullptr);
    win.log.clear();
    native()->MakeFirstResponder(View());
    EXPECT_TRUE(Commands(win.log).empty());
}

TEST_F(ListViewTest, WithADragSourceRowDragsSendTheStartCommandAndDropOnTheirDestination)
{
    Make(kNameSize);
    for (const char* t : {"r0", "r1", "r2", "r3"})
        Add({t});
    M()->ReloadAndRestoreSelectionsNow();
    const int32_t kDragStart = 37;
    M()->setDragStartCommand(kDragStart);
    // A second list of the window takes the drop.
    const int32_t kOther = 301;
    // The second list starts at x = 420, beyond the first one, which covers 10 to 410. It needs an
    // id of its own, because lists are looked up by id.
    LCocoaListViewImpl* other = LListView::CreateAt(&win, kOther, {}, kNameSize, nullptr, 420, 10, 150, 200);
    ASSERT_NE(other, nullptr);
    struct RowTarget : LDropTarget
    {
        // Registers for the flavour that row drags carry, so the second list accepts rows dragged
        // out of the first one.
        RowTarget(LWindow* w) : LDropTarget(w, GetFlavorCode(kListViewRowType)) {}
        void OnDrop(uint32_t code, const LPoint*, LDropData**) override { drops.push_back(code); }
        std::vector<uint32_t> drops;
    } target(&win);
    other->listManager()->setDropTarget(&target);
    platform::DragSession another(
        platform::MakeRef<platform::DraggingInfo>(platform::Pasteboard::Create(), true, platform::kDragOperationCopy));
    struct Case
    {
        const char* what;
        bool source;
        bool mine; // the source's session is this drag's during the drag
        platform::DragSession* before;
        size_t commands, drops;
        platform::DragSession* after;
    };
    // Without a source neither the start command nor the drop may happen. With one, both happen
    // once, and as in drags with a handler the source's session is cleared only when it belongs to
    // this drag.
    const Case cases[] = {
        {"no drag source: no drag", false, false, nullptr, 0, 0, nullptr},
        {"this drag's session is cleared", true, true, nullptr, 1, 1, nullptr},
        {"another drag's session stays", true, false, &another, 1, 1, &another},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LDragSource source(&win);
        source.draggingSession = c.before;
        M()->setDragSource(c.source ? &source : nullptr);
        target.drops.clear();
        clock += 5;
        platform::headless::ResetClickCount();
        platform::Point start = platform::headless::ViewPoint(View(), RowPoint(1));
        platform::headless::Press(native(), start, platform::headless::Button::Left, 0, clock);
        // The log is cleared after the press, so the count below covers only what the first
        // movement sends.
        win.log.clear();
        platform::headless::Drag(native(), {start.x, start.y - 6});
        EXPECT_EQ(Commands(win.log).size(), c.commands) << "sent at once";
        EXPECT_EQ(M()->dragSession() != nullptr, c.source);
        // The session does not exist until the drag has started, so it can be stored in the source
        // only now, between the first movement and the drop.
        if (c.mine)
            source.draggingSession = M()->dragSession();
        platform::Point end = platform::headless::ViewPoint(other, RowPoint(0));
        platform::headless::Drag(native(), end);
        platform::headless::Release(native(), end);
        Settle();
        EXPECT_EQ(target.drops.size(), c.drops);
        EXPECT_EQ(M()->dragSession(), nullptr);
        EXPECT_EQ(source.draggingSession, c.after);
        if (c.source) {
            EXPECT_EQ(View()->SelectedRows(), (std::vector<int>{1}));
        }
        // The source is local to this round, so the list drops its pointer to it before the next
        // round creates another.
        M()->setDragSource(nullptr);
    }
}

TEST_F(ListViewTest, ColumnsEditOnlyWhileTheListIsEditableAndTheHeaderHasARect)
{
    Recorder rec;
    struct Case
    {
        const char* what;
        bool listEditable;
        int column; // display column made editable
        bool makeEditable;
        int edited; // display column then edited
        bool edits;
    };
    // Two conditions must both hold: the list was created editable and the column is editable. In
    // the third case the column is allowed but the list is not. In the last one column 5 does not
    // exist, so column 1 keeps its default and stays read-only.
    const Case cases[] = {
        {"a second column made editable", true, 1, true, 1, true},
        {"the first column made read-only", true, 0, false, 0, false},
        {"a column of a read-only list", false, 1, true, 1, false},
        {"a column that does not exist", true, 5, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LListFlags flags;
        flags.editable = c.listEditable;
        Make(kNameSize, flags);
        Add({"a", "1"});
        M()->ReloadAndRestoreSelectionsNow();
        M()->setEditHandler(&rec);
        rec.calls.clear();
        View()->setColumnEditable(c.column, c.makeEditable);
        View()->editItem(0, c.edited);
        EXPECT_EQ(View()->IsEditing(), c.edits);
        // An edit may still be open in the first case, so it is abandoned before the list is
        // destroyed.
        View()->AbortEditing();
        LListView::Destroy(&win, kList);
    }
    Make(kNameSize);
    platform::Rect header = M()->getHeaderItemRect();
    EXPECT_EQ(header.height, platform::OutlineView::kHeaderHeight);
    // The header reaches across the whole list, not just the columns. Once it is hidden its
    // rectangle is empty, so a caller can tell from the rectangle that there is no header.
    EXPECT_EQ(header.width, View()->Frame().width);
    M()->showHeader(false);
    EXPECT_TRUE(M()->getHeaderItemRect().IsEmpty());
}

} // namespace
