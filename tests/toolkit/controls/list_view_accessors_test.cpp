// The list accessors by control id on the headless backend: creation and
// column widths kept through the settings file (also for another process),
// rows, iterators, selection, check boxes, the lists of single dialogs, the
// drag handler, and the comparison rules of sorting.

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/list_fixtures.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/paint/paint_types.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// Exercises the list accessors against a window with no real display. Most tests build the list
// with MakeList, change it through an accessor, then read the result back through another
// accessor, the manager or the view, so that the layers are checked against each other. Reloads
// and commands are posted, so a test settles the run loop before it trusts the log. CompareNatural
// is also tested alone, before the tests that sort whole lists.
constexpr int32_t kList = 300;

// The second value is a width in characters: at 8 points a character, 10 gives Name 80 points. The
// null title ends the table.
const LVColDynamicGlobal kThree[] = {
    {"Name", 10, 0, false}, {"Size", 8, 1, false}, {"Date", 8, 0, false}, {nullptr, 0, 0, false}};

class ListAccessors : public LightWindowTest<ToolkitUiWithSettings>
{
protected:
    platform::View* V() { return win.view.get(); }
    // Runs the posted work first, since a command reaches the log only then. The whole log is
    // cleared, other entries too, so each call reports just what came after the one before.
    std::vector<std::string> Commands()
    {
        Settle();
        std::vector<std::string> out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }
    // Looked up anew on each call, so it gives null once the list is destroyed instead of a stale
    // pointer.
    LCocoaListViewManager* M() { return LListView::Manager(V(), kList); }
    // A failed ASSERT leaves only this helper, not the calling test, and requires it to return
    // void. The flags come by value, so the default can be used and still have an address to pass.
    void MakeList(const LVColDynamicGlobal* cols = kThree, const char* key = nullptr, LListFlags flags = {})
    {
        ASSERT_NE(LListView::CreateAt(&win, kList, &flags, 10, 10, 400, 300), nullptr);
        LListView::InitColumns(&win, kList, cols, key);
        ASSERT_NE(M(), nullptr);
    }
    // The buffer limits the result to 259 characters plus the terminator; longer cells need
    // GetItemLongText.
    std::string Text(int row, int column = 0)
    {
        char buf[260];
        LListView::GetItemTextAt(V(), kList, row, column, buf);
        return buf;
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int r = 0; r < LListView::GetRowCount(V(), kList); ++r)
            out.push_back(Text(r));
        return out;
    }
    // Fills the first column only; the null ends the variable argument list.
    void AddRows(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            ASSERT_GE(LListView::AddRow(&win, kList, n, nullptr), 0);
    }

};

// Creation and columns.

TEST_F(ListAccessors, FindAnswersOnlyForAScrollViewHoldingAList)
{
    LListFlags flags;
    ASSERT_NE(LListView::Create(&win, kList, &flags), nullptr);
    // A scroll view with the id whose document is no list, and a plain view.
    auto other = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{0, 0, 50, 50}, 301);
    other->SetSubView(platform::MakeRef<platform::View>(platform::Rect{0, 0, 50, 50}).get());
    V()->AddSubview(other.get());
    auto plain = platform::MakeRef<platform::View>(platform::Rect{0, 0, 10, 10});
    plain->SetTag(302);
    V()->AddSubview(plain.get());
    EXPECT_NE(LListView::Find(V(), kList), nullptr);
    // 301 is a scroll view without a list, 302 a plain view, and 303 belongs to nothing.
    for (int32_t id : {301, 302, 303}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LListView::Find(V(), id), nullptr);
        // The contract of a missing list.
        EXPECT_EQ(LListView::AddRow(&win, id, "a", nullptr), -1);
        EXPECT_EQ(LListView::GetFirstSelectedRow(V(), id), -1);
        EXPECT_EQ(LListView::GetSelectedCount(V(), id), 0);
        EXPECT_EQ(LListView::GetItemData(V(), id, 0), 0u);
        // Prefilled so that the check fails if the accessor returns early and leaves the caller's
        // buffer untouched.
        char buf[260] = "stale";
        LListView::GetItemText(V(), id, 0, buf);
        EXPECT_STREQ(buf, "");
        LStringLongTemplate<char> s("stale");
        LListView::GetItemLongText(V(), id, 0, 0, &s);
        EXPECT_STREQ(s.Text(), "");
    }
}

TEST_F(ListAccessors, CreatePlacesBothAtThePlaceholderAndHonoursTheScrollerFlag)
{
    RecordingWindow dark;
    dark.Open({100, 100, 600, 500});
    // The background is set before any list exists, because the scroll view and list are expected
    // to be dark straight after Create.
    dynamic_cast<LCocoaWindowContentView*>(dark.view.get())->SetHasDarkBackground(true);
    struct Case
    {
        bool noHorizontal;
        bool horizontal;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.noHorizontal);
        LListFlags flags;
        flags.noHorizontalScroller = c.noHorizontal;
        LCocoaListViewImpl* list = LListView::Create(&dark, kList, &flags);
        ASSERT_NE(list, nullptr);
        LCustomCocoaScrollView* scroller = list->scrollView();
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->Frame(), (platform::Rect{0, 0, 500, 30}));
        EXPECT_EQ(list->Frame().x, 0);
        EXPECT_EQ(list->Frame().y, 0);
        EXPECT_TRUE(scroller->HasVerticalScroller());
        EXPECT_EQ(scroller->HasHorizontalScroller(), c.horizontal);
        // Dark window: both dark.
        EXPECT_TRUE(scroller->DarkTheme());
        EXPECT_TRUE(IsDarkThemeEnabled(list));
        // No manager yet: the accessors answer the contract.
        EXPECT_EQ(LListView::GetRowCount(dark.view.get(), kList), 0);
        // This call brings the manager and the columns; the closing null entry is not counted as a
        // column.
        LListView::InitColumns(&dark, kList, kThree, nullptr);
        EXPECT_EQ(list->ColumnCount(), 3);
        // Both passes use the same id, so the first scroll view has to leave the window before the
        // second is created.
        scroller->RemoveFromSuperview();
    }
    // CreateAt: pixel-aligned, both scrollers whatever the flag says.
    LListFlags flags;
    flags.noHorizontalScroller = true;
    LCocoaListViewImpl* list = LListView::CreateAt(&dark, kList, &flags, 5, 6, 200, 100);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->scrollView()->Frame(), (platform::Rect{5, 6, 200, 100}));
    EXPECT_TRUE(list->scrollView()->HasHorizontalScroller());
    // Placed again, the list fills the visible area.
    LListView::SetRect(&dark, kList, 10, 12, 320, 180);
    EXPECT_EQ(list->scrollView()->Frame(), (platform::Rect{10, 12, 320, 180}));
    EXPECT_EQ(list->Frame(), (platform::Rect{0, 0, 320, 180}));
    // TearDown destroys only the fixture's own window, so this one is closed by hand and its
    // posted work run.
    dark.DestroyWindow();
    Settle();
}

TEST_F(ListAccessors, WidthsSurviveADestroyAndARebuildInANewWindowAndAnotherProcessReadsThem)
{
    // The other process starts now, with nothing cached, and reads after the save.
    int go[2], back[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(back), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(go[1]);
        close(back[0]);
        char c;
        // Blocks until the parent sends its byte. If the parent closes the pipe without writing,
        // read returns 0 and the child ends with 2 instead of reading too early.
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Lists/Keep", "ColumnWidth2", "", text);
        ssize_t n = write(back[1], text, std::strlen(text));
        // _exit skips the exit handlers and stream flushing that the child inherited from the test
        // process. Code 3 marks a failed or short write.
        _exit(n == ssize_t(std::strlen(text)) ? 0 : 3);
    }
    close(go[0]);
    // The parent has to drop its copy of the write end, or the read loop below would never see the
    // end of the stream.
    close(back[1]);

    MakeList(kThree, "Lists/Keep");
    M()->setColumnWidth(141, 1);
    M()->setColumnWidth(77, 2);
    // With Name hidden, Size and Date are the visible columns 1 and 2, so Date's 77 is what
    // ColumnWidth2 holds.
    M()->showHideColumn(0, true);
    LListView::Destroy(V(), kList, "Lists/Keep");
    EXPECT_EQ(M(), nullptr);
    win.DestroyWindow();
    Settle();

    // Sent only after the list and its window are gone, so the child sees what Destroy left in the
    // settings.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    std::string seen;
    char buf[300];
    for (ssize_t n; (n = read(back[0], buf, sizeof buf)) > 0;)
        seen.append(buf, size_t(n));
    close(back[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Numbered over the visible columns: the hidden first column has no number.
    EXPECT_EQ(std::stod(seen), 77);

    RecordingWindow again;
    again.darkTheme = false;
    again.Open({120, 120, 600, 500});
    LListFlags flags;
    ASSERT_NE(LListView::CreateAt(&again, kList, &flags, 10, 10, 400, 300), nullptr);
    LListView::InitColumns(&again, kList, kThree, "Lists/Keep");
    LCocoaListViewManager* m = LListView::Manager(again.view.get(), kList);
    ASSERT_NE(m, nullptr);
    // Stored numbers count positions and do not name columns: 141 was set on Size but lands on
    // column 0, and 77 was set on Date but lands on column 1.
    EXPECT_EQ(m->getColumnWidth(0), 141);
    EXPECT_EQ(m->getColumnWidth(1), 77);
    again.DestroyWindow();
    Settle();
}

TEST_F(ListAccessors, AStoredWidthThatIsNoNumberKeepsTheDefault)
{
    // Set before the list is made, because the default widths are worked out from it.
    win.charWidthPoints = 8;
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Lists/Odd", "ColumnWidth1", "wide"));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "Lists/Odd", "ColumnWidth2", "90"));
    MakeList(kThree, "Lists/Odd");
    // Name: 10 characters of 8 points.
    EXPECT_EQ(M()->getColumnWidth(0), 80);
    EXPECT_EQ(M()->getColumnWidth(1), 90);
}

// Attach links both sides: the handler knows the list id and manager, the manager points to the
// handler, and the rows become draggable. The handler outlives the list here, so Destroy has to
// reset its id to -1 and its manager to null.
TEST_F(ListAccessors, DestroyDetachesTheDragHandler)
{
    MakeList();
    LListViewDragHandler handler;
    handler.Attach(&win, kList);
    EXPECT_EQ(handler.listId, kList);
    EXPECT_EQ(M()->lvDragHandler(), &handler);
    LCocoaListViewImpl* list = LListView::Find(V(), kList);
    EXPECT_TRUE(list->rowsDraggable);
    LListView::Destroy(V(), kList, nullptr);
    EXPECT_EQ(handler.listId, -1);
    EXPECT_EQ(handler.manager, nullptr);
    EXPECT_FALSE(list->rowsDraggable);
    // Attaching to a missing list leaves the handler detached.
    LListViewDragHandler lost;
    lost.Attach(&win, 999);
    EXPECT_EQ(lost.listId, -1);
    EXPECT_EQ(lost.manager, nullptr);
}

// Rows.

TEST_F(ListAccessors, AddRowReadsTenTextsThenFurtherColumnsOneByOne)
{
    const LVColDynamicGlobal twelve[] = {
        {"c0", 2, 0, false}, {"c1", 2, 0, false}, {"c2", 2, 0, false}, {"c3", 2, 0, false},
        {"c4", 2, 0, false}, {"c5", 2, 0, false}, {"c6", 2, 0, false}, {"c7", 2, 0, false},
        {"c8", 2, 0, false}, {"c9", 2, 0, false}, {"c10", 2, 0, false}, {"c11", 2, 0, false},
        {nullptr, 0, 0, false}};
    MakeList(twelve);
    // A null first text ends the arguments at once: no row is added, and -1 comes back instead of
    // an index.
    EXPECT_EQ(LListView::AddRow(&win, kList, nullptr), -1);
    EXPECT_EQ(LListView::GetRowCount(V(), kList), 0);
    EXPECT_EQ(LListView::AddRow(&win, kList, "a", "b", nullptr), 0);
    // Eleven texts, one more than the first ten: "ten" fills column 10 and the null then leaves
    // column 11 empty. The next call goes one further and fills that as well.
    EXPECT_EQ(LListView::AddRow(&win, kList, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten", nullptr),
              1);
    EXPECT_EQ(LListView::AddRow(&win, kList, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten",
                                "eleven", nullptr),
              2);
    EXPECT_EQ(LListView::GetRowCount(V(), kList), 3);
    EXPECT_EQ(Text(0, 1), "b");
    EXPECT_EQ(Text(0, 2), "");
    EXPECT_EQ(Text(1, 9), "9");
    EXPECT_EQ(Text(1, 10), "ten");
    EXPECT_EQ(Text(1, 11), "");
    EXPECT_EQ(Text(2, 11), "eleven");
}

TEST_F(ListAccessors, CellsDataAndLongTexts)
{
    MakeList();
    EXPECT_EQ(LListView::AddRowWithImage(V(), kList, "first", -1, 0x1122334455667788ull), 0);
    // Inserting at 0 pushes "first" down to row 1, and its 64-bit data has to move with it.
    EXPECT_EQ(LListView::InsertRow(V(), kList, 0, "zero", -1, 5), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"zero", "first"}));
    EXPECT_EQ(LListView::GetItemData(V(), kList, 1), 0x1122334455667788ull);
    LListView::SetItemData(V(), kList, 0, 9);
    EXPECT_EQ(LListView::GetItemData(V(), kList, 0), 9u);
    // Longer than the fixed buffer: the long-text call returns all 700 characters, while the
    // 260-byte call cuts them to 259.
    std::string longText(700, 'x');
    LListView::SetItemText(V(), kList, 1, 2, longText.c_str());
    LStringLongTemplate<char> s;
    LListView::GetItemLongText(V(), kList, 1, 2, &s);
    EXPECT_EQ(std::string(s.Text()), longText);
    EXPECT_EQ(Text(1, 2).size(), 259u);
    LListView::DeleteRow(V(), kList, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"first"}));
    LListView::DeleteAllRows(V(), kList);
    EXPECT_EQ(LListView::GetRowCount(V(), kList), 0);
}

TEST_F(ListAccessors, TheRowIteratorEndsWhenItsRowIsTheRowCount)
{
    MakeList();
    AddRows({"a", "b", "c", "d"});
    // Delete b and c, keep d: the iterator stays on its position until it runs out.
    LVIterator it{LListView::Find(V(), kList), 1};
    LListView::DeleteIteratorRow(V(), kList, &it);
    EXPECT_EQ(it.index, 1);
    LListView::DeleteIteratorRow(V(), kList, &it);
    EXPECT_EQ(it.index, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "d"}));
    // Deleting d leaves one row, so position 1 now equals the row count and the iterator ends with
    // -1. After the earlier deletions another row had moved up into position 1, so the index
    // stayed.
    LListView::DeleteIteratorRow(V(), kList, &it);
    EXPECT_EQ(it.index, -1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a"}));
    // An ended iterator deletes nothing.
    LListView::DeleteIteratorRow(V(), kList, &it);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a"}));
}

TEST_F(ListAccessors, TheSelectionIteratorDeletesEachSelectedRowAndReportsOneChange)
{
    MakeList();
    LListView::SetSelectionChangeCommand(&win, kList, 77);
    AddRows({"a", "b", "c", "d", "e"});
    LListView::SetRowSelected(V(), kList, 1, true);
    LListView::SetRowSelected(V(), kList, 3, true);
    LListView::SetRowSelected(V(), kList, 4, true);
    // Selecting the rows can post commands of its own. They are run and dropped here, so that the
    // log afterwards holds only what the deletions caused.
    Settle();
    win.log.clear();
    {
        LListViewSelectionIterator it(V(), kList);
        std::vector<int> positions;
        while (it.position >= 0) {
            positions.push_back(it.position);
            LListView::DeleteSelectionIteratorRow(V(), kList, &it);
        }
        // Positions count through the selected rows, not the list: 0, 1 and 2 stand for rows 1, 3
        // and 4 as they were at the start. They keep rising although rows disappear.
        EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
        // Commands settles the run loop while the iterator is still alive, so an empty result
        // means nothing was reported, not merely that something was pending. The single command
        // comes once the scope ends.
        EXPECT_TRUE(Commands().empty());
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command 77"}));
    // Nothing selected: the iterator is done at once.
    LListViewSelectionIterator none(V(), kList);
    EXPECT_EQ(none.position, -1);
}

// Selection.

TEST_F(ListAccessors, SelectionCallsSeePendingRowsAndWorkWhileRedrawingIsSuspended)
{
    MakeList();
    LCocoaListViewImpl* list = LListView::Find(V(), kList);
    // From here to EndUpdates redrawing is suspended, so the selection calls have to take in the
    // new rows themselves.
    list->beginUpdates();
    // Rows added but not yet reloaded.
    AddRows({"a", "b", "c"});
    LListView::SelectRow(V(), kList, 2);
    EXPECT_EQ(LListView::GetFirstSelectedRow(V(), kList), 2);
    // SetRowSelected adds to the selection, whereas SelectRow replaces it. The first selected row
    // is the lowest index, so it changes from 2 to 0 here.
    LListView::SetRowSelected(V(), kList, 0, true);
    EXPECT_EQ(LListView::GetSelectedCount(V(), kList), 2);
    EXPECT_EQ(LListView::GetFirstSelectedRow(V(), kList), 0);
    LListView::SetRowSelected(V(), kList, 0, false);
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2}));
    LListView::SelectAll(V(), kList);
    EXPECT_EQ(LListView::GetSelectedCount(V(), kList), 3);
    LListView::SelectRow(V(), kList, 1);
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
    // Row -1 is accepted and clears the selection.
    LListView::SelectRow(V(), kList, -1);
    EXPECT_EQ(LListView::GetSelectedCount(V(), kList), 0);
    EXPECT_EQ(LListView::GetFirstSelectedRow(V(), kList), -1);
    LListView::SelectAll(V(), kList);
    LListView::DeselectAll(V(), kList);
    EXPECT_EQ(LListView::GetSelectedCount(V(), kList), 0);
    LListView::EndUpdates(&win, kList);
    EXPECT_FALSE(list->isRedrawSuspended());
}

TEST_F(ListAccessors, AnEmptyListHasNoSelectionEvenWhileTheViewStillShowsOne)
{
    MakeList();
    AddRows({"a", "b"});
    LListView::SelectAll(V(), kList);
    // The model loses its rows without a reload: the view keeps its rows and selection.
    M()->rootNode->children.clear();
    LCocoaListViewImpl* list = LListView::Find(V(), kList);
    // Makes sure the view really does still hold both selected rows; without that, the answers
    // below would prove nothing about the model taking precedence.
    ASSERT_EQ(list->SelectedRows().size(), 2u);
    EXPECT_EQ(LListView::GetFirstSelectedRow(V(), kList), -1);
    EXPECT_EQ(LListView::GetSelectedCount(V(), kList), 0);
    EXPECT_FALSE(LListView::IsRowChecked(V(), kList, 0));
}

TEST_F(ListAccessors, CheckBoxesAndRowsUnderScreenPoints)
{
    MakeList();
    LListView::SetCheckStateChangeCommand(&win, kList, 55);
    AddRows({"a", "b", "c"});
    // Without the check-box column a row keeps no checked state.
    LListView::SetRowChecked(V(), kList, 1, true);
    // The order matters: row 1 is marked first and the column added afterwards, and the mark can
    // then be read.
    LListView::SetHasCheckboxColumn(V(), kList);
    EXPECT_TRUE(LListView::IsRowChecked(V(), kList, 1));
    LListView::SetRowChecked(V(), kList, 1, false);
    LListView::SetRowChecked(V(), kList, 2, true);
    EXPECT_FALSE(LListView::IsRowChecked(V(), kList, 1));
    EXPECT_TRUE(LListView::IsRowChecked(V(), kList, 2));
    // A row past the end counts as unchecked.
    EXPECT_FALSE(LListView::IsRowChecked(V(), kList, 7));
    LCocoaListViewImpl* list = LListView::Find(V(), kList);
    // The state has to reach the row held by the view too, not just the model.
    EXPECT_TRUE(list->Rows()[2].checked);

    // The middle of row 1 in window pixels, taken to the screen by the window.
    platform::Rect row = list->RectOfRow(1);
    platform::Point inWindow = list->ConvertPointTo({20, row.y + row.height / 2}, V());
    // View coordinates are in points, but ClientToScreen takes pixels. At a scale of 2, for
    // example, x = 20 becomes 40.
    double scale = GetBackingScaleFactor(V());
    int sx = 0, sy = 0;
    win.ClientToScreen(int(inWindow.x * scale), int(inWindow.y * scale), &sx, &sy);
    EXPECT_EQ(LListView::RowAtScreenPoint(&win, kList, sx, sy), 1);
    // The header band holds no row.
    platform::Point header = list->ConvertPointTo({20, 5}, V());
    win.ClientToScreen(int(header.x * scale), int(header.y * scale), &sx, &sy);
    EXPECT_EQ(LListView::RowAtScreenPoint(&win, kList, sx, sy), -1);
}

TEST_F(ListAccessors, TheListsOfSingleDialogs)
{
    struct Ids
    {
        int32_t id;
    };
    LListFlags flags;
    for (int32_t id : {101, 102, 103}) {
        // The lists sit at y = 10, 110 and 210 and are 90 high, so they do not overlap.
        ASSERT_NE(LListView::CreateAt(&win, id, &flags, 10, 10 + (id - 101) * 100, 300, 90), nullptr);
        LListView::InitColumns(&win, id, kThree, nullptr);
        for (const char* t : {"x", "y", "y"})
            LListView::AddRow(&win, id, t, nullptr);
    }
    // These accessors take no control id, so each result is looked up on the list it belongs to.
    // Of the two rows with "y", the first wins.
    EXPECT_EQ(LListView::FindRowWithText(V(), "y"), 1);
    EXPECT_EQ(LListView::FindRowWithText(V(), "z"), -1);
    LListView::SelectRow(V(), 101, 0);
    LListView::SelectRowWithText(V(), "y");
    // A text that is not found leaves the selection as it was. The match before it was added to
    // row 0, and the second "y" stayed unselected, which gives 0 and 1.
    LListView::SelectRowWithText(V(), "z");
    EXPECT_EQ(LListView::Find(V(), 101)->SelectedRows(), (std::vector<int>{0, 1}));
    LListView::SetSecondColumnTitle(V(), "Length");
    EXPECT_EQ(LListView::Find(V(), 101)->ColumnAt(1).title, "Length");

    LCocoaListViewManager* m102 = LListView::Manager(V(), 102);
    // The zero ends the array, leaving two images.
    const unsigned images[] = {90001, 90002, 0};
    LListView::SetImages(V(), 102, images);
    ASSERT_EQ(m102->arrImages.size(), 2u);
    LListView::SetItemImage(V(), 2, 1, 1);
    EXPECT_EQ(m102->getItemImage(2, 1, false), 1);
    EXPECT_EQ(m102->getItemImage(2, 1, true), -1);

    LListView::SetColumnWidthPixels(&win, 1, 131);
    double scale = GetBackingScaleFactor(V());
    // The width is given in pixels and kept in whole points, rounded down: at a scale of 2, 131
    // would become 65.
    EXPECT_EQ(LListView::Manager(V(), 103)->getColumnWidth(1), int(131 / scale));
    LRGBColor red = LRGBColor::FromBytes(255, 0, 51);
    LListView::SetRowTextColor(V(), 1, &red);
    LCocoaListViewRowModel* r = LListView::Manager(V(), 103)->rowAtIndex(1);
    ASSERT_TRUE(r->_textColorSet);
    // Bytes become fractions of 255: 255 gives 1.0 and 51 gives 0.2.
    EXPECT_DOUBLE_EQ(r->_textColor.red, 1.0);
    EXPECT_DOUBLE_EQ(r->_textColor.blue, 0.2);
    EXPECT_FALSE(LListView::Manager(V(), 103)->rowAtIndex(0)->_textColorSet);
}

// Sorting.

TEST(NaturalOrder, DigitRunsOfAnyLengthCompareByValue)
{
    struct Case
    {
        const char* a;
        const char* b;
        int ascending; // sign of the comparison
    };
    // Leading zeros count only when everything else ties. In x5 against x05 the values and the
    // rest are equal, so the shorter digit run comes first. In t000000000000000000001x against t1y
    // the values are equal too, but x before y decides, and the zeros no longer matter.
    const Case cases[] = {
        {"file2", "file10", -1},
        {"a", "a1", -1},
        {"x5", "x05", -1},
        {"B", "b", 0},
        {"file10", "file10", 0},
        {"abc", "abd", -1},
        // Upper-cased: '_' comes after the letters.
        {"a_b", "aab", 1},
        // Twenty digits and more: beyond any machine integer.
        {"t18446744073709551616", "t18446744073709551615", 1},
        {"t99999999999999999999", "t100000000000000000000", -1},
        {"t000000000000000000001x", "t1y", -1},
        {"v12345678901234567890a", "v12345678901234567890b", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Only the sign is defined, so it is reduced to -1, 0 or 1 before comparing.
        int r = CompareNatural(c.a, c.b);
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.ascending);
        // Swapping the arguments must flip the sign, and a tie must stay a tie; sorting relies on
        // a consistent order.
        int back = CompareNatural(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -sign);
    }
}

// Counts its calls, so a test can tell that no comparison ran from one that ran and changed
// nothing. The order itself is plain byte order.
struct CountingSorter : LListViewSorter
{
    int Compare(const char* a, const char* b) override
    {
        ++calls;
        return std::strcmp(a, b);
    }
    int calls = 0;
};

TEST_F(ListAccessors, WithASorterTheBogusKeyMakesAllCellsEqual)
{
    LListFlags flags;
    flags.sortableHeader = true;
    MakeList(kThree, nullptr, flags);
    AddRows({"b", "c", "a"});
    CountingSorter sorter;
    sorter.manager = M();
    M()->setLvSorter(&sorter);
    // Brings the added rows into the view at once, before the sort descriptors are set on it.
    M()->ReloadAndRestoreSelectionsNow();
    LCocoaListViewImpl* list = LListView::Find(V(), kList);
    // No column has this key, so the sorter is not asked at all and the rows keep the order in
    // which they were added.
    list->SetSortDescriptors({{"Bogus", true}});
    EXPECT_EQ(sorter.calls, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c", "a"}));
    // The same call with the id of a real column does reach the sorter, which shows that the zero
    // above came from the key.
    list->SetSortDescriptors({{M()->arrColumnIDs[0], true}});
    EXPECT_GT(sorter.calls, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListAccessors, TheDefaultSorterSortsNaturallyInBothDirections)
{
    LListFlags flags;
    flags.sortableHeader = true;
    MakeList(kThree, nullptr, flags);
    AddRows({"file10", "x05", "file2", "B", "a1", "x5", "a"});
    DefaultListSorter sorter;
    sorter.manager = M();
    M()->setLvSorter(&sorter);
    // Sorts through the manager directly, with no header or descriptor involved. "a" precedes "a1"
    // as its prefix, B falls between a and f because case is ignored, and file2 precedes file10 by
    // value.
    M()->sortRowsUsingColumn(0, true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "a1", "B", "file2", "file10", "x5", "x05"}));
    // Descending has to be the exact mirror, including x05 ahead of x5.
    M()->sortRowsUsingColumn(0, false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"x05", "x5", "file10", "file2", "B", "a1", "a"}));
}

} // namespace
