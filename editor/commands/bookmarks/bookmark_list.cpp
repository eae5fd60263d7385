/*
 * Gathers the bookmarks of the open file windows into one table and turns commands on its rows
 * into document edits or events for the host view. Rows hold text and no pointer back, so a
 * command reads the selected name and searches the open documents for it again. Rename and delete
 * edit the documents here, pushing an undo state first; going to, selecting up to and deleting all
 * are left to the host through Post. A refill drops all rows, so the selection is carried across
 * it by row number. The renaming flag links the label-edit callbacks with GoTo.
 */
#include "editor/commands/bookmarks/bookmark_list.h"

#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/time_text.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/menus/menu.h"

#include <strings.h>

#include <cstdio>
#include <ctime>

namespace {

// The order fixes the column numbers: the name is column 0, set by AddRow and by a rename, and
// FillRow writes columns 1 to 4. Moving an entry means changing those numbers too. Create passes
// no count, so the entry with a null title marks the end.
const LVColDynamicGlobal kColumns[] = {
    {"Name", 58, 0, false},          {"Label", 15, 0, false},       {"Time", 16, 0, false},
    {"Times Visited", 20, 0, false}, {"Last Visited", 30, 0, true}, {nullptr, 0, 0, false},
};

// Find, delete and the rename check ignore letter case, so "Intro" and "INTRO" count as one
// bookmark name.
bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Null and all-blank text both come back empty, which CheckBookmarkRename takes as a request to
// restore the old name. Blanks inside the name stay: for " Verse 1 " b is 1 and e is 7, so seven
// characters from index 1 are kept.
std::string Trim(const char* text)
{
    std::string s = text ? text : "";
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Null windows, closing windows and windows without a document are passed over, the same test the
// other loops over the windows make.
bool AnyDocumentHas(const KRFileWindowGroups& windows, const char* name)
{
    for (const auto& group : windows)
        for (KRFileWindow* w : group)
            if (w && !w->closing && w->Document() && w->Document()->BookmarkNameExists(name))
                return true;
    return false;
}

} // namespace

std::string BookmarkTimeText(int64_t ms)
{
    char text[260];
    FormatTimeCentis(ms, text);
    return text;
}

std::string BookmarkVisitText(int64_t seconds)
{
    time_t t = time_t(seconds);
    struct tm local = {};
    localtime_r(&t, &local);
    char date[64], clock[64], out[160];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as "2000-01".
    snprintf(date, sizeof date, "%.4d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    snprintf(clock, sizeof clock, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    snprintf(out, sizeof out, "%s %s", date, clock);
    return out;
}

// The result points into the document's own list, so writing through it edits the document. It
// must not be kept past a call that removes bookmarks.
BookmarkNode* FindBookmark(KREditDocument& document, const char* name)
{
    for (BookmarkNode& b : document.bookmarks)
        if (SameName(b.name, name))
            return &b;
    return nullptr;
}

bool DeleteBookmarksNamed(KREditDocument& document, const char* name)
{
    // The size is compared before and after because the removal takes all matches at once; a
    // document with no match keeps its modified byte as it was.
    const size_t before = document.bookmarks.size();
    document.bookmarks.remove_if([&](const BookmarkNode& b) { return SameName(b.name, name); });
    if (document.bookmarks.size() == before)
        return false;
    document.modified = 1;
    return true;
}

// The checks run from cheap to costly and the first that applies decides. newName is written only
// once a usable name exists, so it is untouched for kRestore and kInvalid. Nothing is renamed
// here; OnEndLabelEdit acts on the answer.
BookmarkRenameCheck CheckBookmarkRename(const char* text, const char* oldName,
                                        const KRFileWindowGroups& windows, std::string* newName)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return BookmarkRenameCheck::kRestore;
    const std::string safe = SanitizeFileName(trimmed.c_str());
    if (safe.empty())
        return BookmarkRenameCheck::kInvalid;
    *newName = safe;
    // This must come before the search of the documents: the bookmark being renamed still holds
    // its old name there, so an unedited name would otherwise be reported as taken. Changing
    // "Verse" to "verse" also ends here.
    if (strcasecmp(safe.c_str(), oldName) == 0)
        return BookmarkRenameCheck::kUnchanged;
    if (AnyDocumentHas(windows, safe.c_str()))
        return BookmarkRenameCheck::kNameExists;
    return BookmarkRenameCheck::kRename;
}

// ---- the window ----

BookmarkDlg::BookmarkDlg(KRFileWindowSource source) : windows(std::move(source)) {}

BookmarkDlg::~BookmarkDlg()
{
    // A frame left behind (its owner went first) must not call into a dead pane.
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void BookmarkDlg::Create()
{
    LListFlags flags;
    flags.editable = true;
    LListView::Create(this, kBookmarkListId, flags, kColumns, kBookmarkListColumnsKey);
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kBookmarkListId))
        list->setColumnEditable(0, true);
    // The first fill runs before the click and selection commands are registered below. Row 0 is
    // selected if there is a row at all.
    RefreshList(0);
    LListView::SetRightClickCommand(this, kBookmarkListId, kBookmarkRightClick);
    LListView::SetDoubleClickCommand(this, kBookmarkListId, kBookmarkDoubleClick);
    LListView::SetClickCommand(this, kBookmarkListId, kBookmarkClick);
    LListView::SetSelectionChangeCommand(this, kBookmarkListId, kBookmarkSelectionChanged);
    // Routes the start and end of a cell edit to OnBeginLabelEdit and OnEndLabelEdit. The manager
    // is given this window itself, so the window has to outlive the list's use of it.
    if (LCocoaListViewManager* m = LListView::Manager(view.get(), kBookmarkListId))
        m->setEditHandler(this);
    int w = 0, h = 0;
    GetSize(&w, &h);
    // Called by hand so that the list gets its rectangle from the present size without waiting for
    // the first resize.
    OnSize(w, h);
    if (frame && frame->nsWindow)
        frame->SavePlacement(kBookmarkListPlacementKey);
}

void BookmarkDlg::OnDestroy()
{
    // The widths go to the list's own key; the placement stays under the
    // window's key so the two records never overwrite each other.
    if (view)
        LListView::Destroy(this, kBookmarkListId);
    if (frame && frame->nsWindow)
        frame->SavePlacement(kBookmarkListPlacementKey);
    LMDIWindow::OnDestroy();
}

void BookmarkDlg::OnSize(int width, int height)
{
    // Leaves a margin of 4 on each side: a 300 by 200 window gives a list of 292 by 192 at (4, 4).
    // Below 8 the size stops at zero instead of going negative.
    LListView::SetRect(this, kBookmarkListId, 4, 4, std::max(0, width - 8), std::max(0, height - 8));
    // The rows fill the scroller's new content area; the list itself does
    // not follow its scroller.
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kBookmarkListId))
        if (LCustomCocoaScrollView* scroller = list->scrollView()) {
            const platform::Size content = scroller->ContentSize();
            const platform::Rect now = list->Frame();
            if (now.width != content.width || now.height != content.height)
                list->SetFrame({0, 0, content.width, content.height});
        }
}

void BookmarkDlg::OnActivate()
{
    Post(kEventBookmarkListActivated, 0, 0);
}

void BookmarkDlg::OnDeactivate()
{
    Post(kEventBookmarkListDeactivated, 0, 0);
}

// Asks only: the window stays open until the host acts on the event.
void BookmarkDlg::RequestClose()
{
    Post(kEventBookmarkListClosed, 0, 0);
}

// Without a host view the event is dropped silently. Names and windows travel as pointers cast to
// integers, and the names belong to local strings of the sender, so a receiver has to copy a name
// it wants to keep.
void BookmarkDlg::Post(int32_t code, int64_t p1, int64_t p2)
{
    if (hostView)
        SendInterWinMessage(hostView, code, p1, p2);
}

void BookmarkDlg::FillRow(int32_t row, const BookmarkNode& b)
{
    platform::View* v = view.get();
    char text[64];
    snprintf(text, sizeof text, "%d", int(b.id));
    LListView::SetItemText(v, kBookmarkListId, row, 1, text);
    LListView::SetItemText(v, kBookmarkListId, row, 2, BookmarkTimeText(b.milliseconds).c_str());
    snprintf(text, sizeof text, "%d", int(b.shown));
    LListView::SetItemText(v, kBookmarkListId, row, 3, text);
    LListView::SetItemText(v, kBookmarkListId, row, 4, BookmarkVisitText(b.creationTime).c_str());
}

// Rows follow the order of the groups, then the windows, then each document's bookmarks. A row
// outside the new range selects nothing: with five rows, 5 and -1 are both ignored. Callers that
// want to keep the selection must read it before calling, since the old rows go first.
void BookmarkDlg::RefreshList(int32_t row)
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), kBookmarkListId);
    if (windows)
        for (const auto& group : windows())
            for (KRFileWindow* w : group) {
                if (!w || w->closing || !w->Document())
                    continue;
                for (const BookmarkNode& b : w->Document()->bookmarks) {
                    const int32_t r = LListView::AddRow(this, kBookmarkListId, b.name.c_str(), nullptr);
                    // A negative index means no row was added, so there is nothing to fill.
                    if (r >= 0)
                        FillRow(r, b);
                }
            }
    LListView::EndUpdates(this, kBookmarkListId);
    if (row >= 0 && row < LListView::GetRowCount(view.get(), kBookmarkListId))
        LListView::SelectRow(view.get(), kBookmarkListId, row);
}

// Column 0 is the key by which the other methods find the bookmark again. Empty means that no row
// is selected, and the callers stop on it.
std::string BookmarkDlg::SelectedName()
{
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kBookmarkListId);
    if (row < 0)
        return std::string();
    char name[260];
    LListView::GetItemTextAt(view.get(), kBookmarkListId, row, 0, name);
    return name;
}

// Keeps the row number, not the bookmark. After row 2 of five is deleted, the former row 3 is
// selected; after the last row is deleted, the number lies past the end and nothing is. With no
// selection before, row 0 is taken.
void BookmarkDlg::RefillKeepingSelection()
{
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kBookmarkListId);
    RefreshList(row < 0 ? 0 : row);
}

// When two open documents hold the same name, the window that comes first in the source's order is
// the answer.
KRFileWindow* BookmarkDlg::FirstWindowWithBookmark(const char* name)
{
    if (!windows)
        return nullptr;
    for (const auto& group : windows())
        for (KRFileWindow* w : group)
            if (w && !w->closing && w->Document() && w->Document()->BookmarkNameExists(name))
                return w;
    return nullptr;
}

void BookmarkDlg::GoTo(bool fromClick)
{
    // A click that lands while a cell is being edited must not move the cursor in the audio. The
    // menu command passes false and goes through regardless.
    if (fromClick && renaming)
        return;
    const std::string name = SelectedName();
    if (name.empty())
        return;
    Post(kEventGoToBookmark, int64_t(intptr_t(name.c_str())), 0);
    // Refilled after the event, so that the rows are read again from the documents as they are by
    // then.
    RefillKeepingSelection();
}

void BookmarkDlg::SelectTo(bool fromCursor)
{
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kBookmarkListId);
    const std::string name = SelectedName();
    if (name.empty())
        return;
    KRFileWindow* w = FirstWindowWithBookmark(name.c_str());
    if (!w)
        return;
    if (fromCursor) {
        // The second value is the row in this table here, but in the event for two bookmarks below
        // it is an index into one document's list. The two numbers differ as soon as more than one
        // document has bookmarks.
        Post(kEventSelectCursorToBookmark, int64_t(intptr_t(name.c_str())), row);
        return;
    }
    int32_t index = -1;
    const bool ok = selectToBookmark ? selectToBookmark(w->Document()->bookmarks, name.c_str(), &index)
                                     : RunSelectToBookmarkDialog(view.get(), w->Document()->bookmarks,
                                                                 name.c_str(), false, &index);
    if (ok)
        Post(kEventSelectBetweenBookmarks, int64_t(intptr_t(name.c_str())), index);
}

void BookmarkDlg::StartRename()
{
    if (LListView::GetSelectedCount(view.get(), kBookmarkListId) != 1)
        return;
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kBookmarkListId);
    LCocoaListViewImpl* list = LListView::Find(view.get(), kBookmarkListId);
    if (!list || row < 0)
        return;
    // Set before the editor opens, so that a click command raised on the way is already ignored by
    // GoTo. OnEndLabelEdit clears it.
    renaming = true;
    // Focus goes to the list before the cell editor opens, since taking it afterwards would draw
    // it away from the editor.
    if (list->GetWindow())
        list->GetWindow()->MakeFirstResponder(list);
    list->editItem(row, 0);
    platform::ControlChanged(list);
}

void BookmarkDlg::DeleteSelected()
{
    platform::View* v = view.get();
    if (LListView::GetSelectedCount(v, kBookmarkListId) < 1)
        return;
    LMessageBox box(v, "Delete the selected bookmark(s)?", "Confirm Delete");
    snprintf(box.button1, sizeof box.button1, "%s", "Delete");
    snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
    if (box.Show() != 1)
        return;
    // The names are copied out before the first deletion, because the events and refreshes below
    // may refill the table and row numbers would then point at other bookmarks.
    std::vector<std::string> names;
    if (LCocoaListViewImpl* list = LListView::Find(v, kBookmarkListId))
        for (int row : list->SelectedRows()) {
            char name[260];
            LListView::GetItemTextAt(v, kBookmarkListId, row, 0, name);
            names.push_back(name);
        }
    for (const std::string& name : names) {
        if (!windows)
            break;
        // A name is removed from each open document that has it, not just from the one whose row
        // was selected.
        for (const auto& group : windows())
            for (KRFileWindow* w : group) {
                KREditDocument* d = w && !w->closing ? w->Document() : nullptr;
                if (!d || !d->BookmarkNameExists(name.c_str()))
                    continue;
                // The state has to be saved while the bookmark is still in the list, or undo could
                // not bring it back. One state is pushed per name and document, so deleting three
                // bookmarks of one file takes three undo steps.
                d->PushUndoState("Delete Bookmark", true);
                DeleteBookmarksNamed(*d, name.c_str());
                d->modified = 1;
                d->projectModified = 1;
                Post(kEventBookmarksModified, int64_t(intptr_t(w)), 0);
                w->RefreshBookmarks();
            }
    }
    // Sent once after all names are done, while the event above goes out for each changed window.
    Post(kEventBookmarksDeleted, 0, 0);
    RefillKeepingSelection();
}

// Going to, both kinds of selecting and renaming need exactly one selected row; with two rows
// selected just the two delete entries and Help stay enabled. Deleting all depends on the table
// having rows, not on the selection.
std::vector<BookmarkDlg::MenuEntry> BookmarkDlg::BuildMenu()
{
    platform::View* v = view.get();
    const int32_t selected = LListView::GetSelectedCount(v, kBookmarkListId);
    const bool one = selected == 1;
    bool several = false;
    if (one) {
        const std::string name = SelectedName();
        KRFileWindow* w = FirstWindowWithBookmark(name.c_str());
        // Selecting up to another bookmark needs a second one in the same document, so a file with
        // a single bookmark leaves the entry disabled.
        several = w && w->Document()->bookmarks.size() > 1;
    }
    const bool rows = LListView::GetRowCount(v, kBookmarkListId) > 0;
    return {
        {kBookmarkGoTo, "&Go To Bookmark", one},
        {kBookmarkSelectTo, "Select To Bookmark...", one && several},
        {kBookmarkSelectFromCursor, "Select to Bookmark from Cursor", one},
        {0, "", false},
        {kBookmarkRename, "Rename", one},
        {kBookmarkDelete, "Delete", selected >= 1},
        {kBookmarkDeleteAll, "Delete All", rows},
        {0, "", false},
        {kBookmarkHelp, "Help", true},
    };
}

void BookmarkDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kBookmarkGoTo:
        GoTo(false);
        return;
    case kBookmarkDoubleClick:
    case kBookmarkClick:
        GoTo(true);
        return;
    case kBookmarkSelectTo:
        SelectTo(false);
        return;
    case kBookmarkSelectFromCursor:
        SelectTo(true);
        return;
    case kBookmarkRename:
        StartRename();
        return;
    case kBookmarkDelete:
        DeleteSelected();
        return;
    case kBookmarkDeleteAll:
        // Nothing is deleted here; the host receives the request and the table is not refilled.
        Post(kEventDeleteAllBookmarks, 0, 0);
        return;
    case kBookmarkHelp:
        OpenHelpTopic(kBookmarkHelpTopic);
        return;
    case kBookmarkSelectionChanged:
        Post(kEventBookmarkSelectionChanged, 0, 0);
        return;
    case kBookmarkRightClick: {
        const std::vector<MenuEntry> entries = BuildMenu();
        int32_t chosen = 0;
        // A runner that is set replaces the pop-up and returns the command, which is carried out
        // after the branch. In the other branch chosen stays 0, so a choice that arrives as its
        // own command is not run twice.
        if (runMenu) {
            chosen = runMenu(entries);
        } else {
            platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
            LMenu holder;
            holder.menu = menu.get();
            holder.window = this;
            holder.flag = true;
            for (const MenuEntry& e : entries) {
                if (!e.command) {
                    LCocoaMenuImpl::AddSeparator(menu.get());
                    continue;
                }
                LKey key;
                if (e.command == kBookmarkDelete)
                    key = LKey::Raw(kLKeyCommand | 0x08);
                LMenu::AddCommandWithShortcut(&holder, e.command, e.title.c_str(), key);
                LCocoaMenuImpl::EnableItem(menu.get(), e.command, e.enabled);
            }
            // The choice comes back through OnCommand.
            LMenu::TrackPopupAtMouse(&holder, this);
        }
        if (chosen)
            OnCommand(chosen, 0);
        return;
    }
    default:
        LMDIWindow::OnCommand(command, extra);
    }
}

void BookmarkDlg::OnBeginLabelEdit(int32_t)
{
    // An edit can also begin without StartRename, since column 0 is editable in the list itself,
    // so the flag is set here as well.
    renaming = true;
}

// Takes the old name from the selected row, lets CheckBookmarkRename decide, and goes on past the
// switch only for kRename. The two warnings return without changing a document.
void BookmarkDlg::OnEndLabelEdit(int32_t, const char* text)
{
    renaming = false;
    platform::View* v = view.get();
    const int32_t row = LListView::GetFirstSelectedRow(v, kBookmarkListId);
    if (row < 0) {
        RefreshList(0);
        return;
    }
    char oldName[260];
    LListView::GetItemTextAt(v, kBookmarkListId, row, 0, oldName);
    // One snapshot of the windows serves both the check and the renaming, so both see the same
    // set.
    const KRFileWindowGroups groups = windows ? windows() : KRFileWindowGroups();
    std::string name;
    switch (CheckBookmarkRename(text, oldName, groups, &name)) {
    case BookmarkRenameCheck::kRestore:
        // The refill reads the old name back from the document and replaces the blank cell.
        RefreshList(row);
        return;
    case BookmarkRenameCheck::kInvalid:
        ShowWarningMessage(v, "The name must contain text.", "Name Invalid");
        return;
    case BookmarkRenameCheck::kUnchanged:
        return;
    case BookmarkRenameCheck::kNameExists:
        ShowWarningMessage(
            v,
            "The bookmark cannot be renamed because another bookmark with the same name already "
            "exists. Please try another name.",
            "Bookmark Name Exists");
        return;
    case BookmarkRenameCheck::kRename:
        break;
    }
    for (const auto& group : groups)
        for (KRFileWindow* w : group) {
            KREditDocument* d = w && !w->closing ? w->Document() : nullptr;
            if (!d || !d->BookmarkNameExists(oldName))
                continue;
            d->PushUndoState("Rename Bookmark", true);
            if (BookmarkNode* b = FindBookmark(*d, oldName))
                b->name = name;
            // The cell is set directly, so the table needs no refill and the row stays selected.
            LListView::SetItemText(v, kBookmarkListId, row, 0, name.c_str());
            d->modified = 1;
            d->projectModified = 1;
            Post(kEventBookmarksModified, int64_t(intptr_t(w)), 0);
            w->RefreshBookmarks();
            break; // the first such window of each container
        }
}
