/*
 * Shows the undo ring of a document as a list, oldest step first, and lets the user jump to a step
 * by clicking its state cell. The pane only reads the document: jumps, file choices, layout and
 * closing go to hostView as messages. FillList walks the ring through HistoryRingOrder and
 * AddHistoryRow, which stores each slot's position in a hidden column. OnHover decides whether a
 * click counts, and RowClicked reads that position back and posts the jump.
 */
#include "tools/history/history_manager.h"

#include "core/formats/rounding.h"
#include "core/text/date_time.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_types.h"
#include "toolkit/window/transfer/cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The untitled column 2 holds the clickable state and column 3 the ring position. OnHover, OnSize
// and RowClicked use these indices as fixed numbers.
const LVColDynamicGlobal kColumns[] = {
    {"Time", 20, 0, false},         {"Action", 20, 0, false}, {"", 14, 0, true},
    {"Mapping Index", 0, 0, false}, {nullptr, 0, 0, false},
};

constexpr int kHandCursor = 2104;

} // namespace

// Gives each ring position once, beginning at start and wrapping at the end. In a ring of 5, start
// 3 gives 3, 4, 0, 1, 2.
std::vector<uint32_t> HistoryRingOrder(uint64_t start)
{
    std::vector<uint32_t> order;
    // A start at or past the ring size skips this loop, and the next one then yields the whole
    // ring from 0.
    if (start < kUndoRingSize)
        for (uint64_t p = start; p < kUndoRingSize; ++p)
            order.push_back(uint32_t(p));
    if (start != 0)
        for (uint64_t p = 0; p < std::min<uint64_t>(start, kUndoRingSize); ++p)
            order.push_back(uint32_t(p));
    return order;
}

// Returns 0 for null, for text without all six numbers and for a date that MakeLocalTime rejects.
// The row is still listed, with the time that 0 stands for.
int64_t ParseHistoryTime(const char* text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!text || std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return 0;
    // Short years are widened: 24 becomes 2024 and 99 becomes 1999. A year counted from 1900 works
    // too, as 124 becomes 2024; from 1900 on the value is kept.
    if (year < 70)
        year += 2000;
    else if (year < 1900)
        year += 1900;
    int64_t t = 0;
    return MakeLocalTime(&t, year, month, day, hour, minute, second) ? t : 0;
}

std::string HistoryTimeColumn(int64_t t)
{
    const time_t value = time_t(t);
    struct tm local = {};
    localtime_r(&value, &local);
    char date[32], clock[64] = "";
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(date, sizeof date, "%.4d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The locale's own time-of-day form (LC_TIME).
    std::strftime(clock, sizeof clock, "%X", &local);
    return std::string(date) + " " + clock;
}

KRHistoryManagerDlg::KRHistoryManagerDlg() : hover_(*this) {}

KRHistoryManagerDlg::~KRHistoryManagerDlg()
{
    // Cleared only while the frame still points at this pane, so a child set in the meantime is
    // left alone.
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void KRHistoryManagerDlg::Create()
{
    LTextStaticStyle style;
    LTextStatic::CreateStyled(this, kHistoryLabelId, "Show History of File: ", style);
    LPullDownList::Create(this, kHistoryFileChooserId);
    LPullDownList::SetSelectionChangeCommand(view.get(), kHistoryFileChooserId, kHistoryFileChosen);
    LListFlags flags;
    // RowClicked acts on the first selected row only, so one selected row is all the list may
    // have.
    flags.singleSelection = true;
    LListView::Create(this, kHistoryListId, flags, kColumns, kHistoryColumnsKey);
    LListView::ShowHeader(view.get(), kHistoryListId, true);
    LListView::SetSelectionChangeCommand(this, kHistoryListId, kHistorySelectionChanged);
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kHistoryListId))
        list->setMouseHoverHandler(&hover_);
    if (LCocoaListViewManager* m = LListView::Manager(view.get(), kHistoryListId)) {
        m->setLvSorter(&sorter_);
        // Hidden but still filled: RowClicked needs the ring position it carries.
        m->showHideColumn(3, true);
    }
    int w = 0, h = 0;
    GetSize(&w, &h);
    // Lays the controls out once by hand before they are filled; this also posts the first layout
    // event.
    OnSize(w, h);
    FillFileChooser();
    FillList();
}

void KRHistoryManagerDlg::OnDestroy()
{
    if (frame && frame->nsWindow)
        frame->SavePlacement(kHistoryPlacementKey);
    if (view) {
        // hover_ is a member of this pane, so the list lets go of it before either of them is
        // destroyed.
        if (LCocoaListViewImpl* list = LListView::Find(view.get(), kHistoryListId))
            list->setMouseHoverHandler(nullptr);
        LListView::Destroy(this, kHistoryListId); // the widths go to "HistoryList"
    }
    LMDIWindow::OnDestroy();
}

void KRHistoryManagerDlg::OnSize(int width, int height)
{
    // Sizes follow the character cell. With 8 by 16 pixels and a width of 600, left is 12, the row
    // height 20 and the label 160 wide; the chooser starts at 172 and gets 420, and the list gets
    // 580.
    const double uw = charWidthPixels, uh = charHeightPixels;
    const int left = RoundHalfAwayFromZero(1.5 * uw);
    const int rowHeight = RoundHalfAwayFromZero(1.23 * uh);
    const int labelWidth = RoundHalfAwayFromZero(20 * uw);
    LWindow::MoveControl(this, kHistoryLabelId, left, 2, labelWidth, rowHeight);
    const int chooserLeft = left + labelWidth;
    LWindow::MoveControl(this, kHistoryFileChooserId, chooserLeft, 2,
                         std::max(0, width - RoundHalfAwayFromZero(uw) - chooserLeft), rowHeight);
    const int top = rowHeight + 6;
    const int listWidth = std::max(0, width - RoundHalfAwayFromZero(uw) - left);
    LListView::SetRect(this, kHistoryListId, left, top, listWidth, std::max(0, height - top));
    if (LCocoaListViewManager* m = LListView::Manager(view.get(), kHistoryListId)) {
        // The visible columns share the width equally after a small allowance: (580 - 4) / 3 = 192
        // in the example above. The clamp to 0 covers a pane narrower than its margins.
        const int column = std::max(0, (listWidth - RoundHalfAwayFromZero(0.25 * uh)) / 3);
        for (int c = 0; c < 3; ++c)
            m->setColumnWidth(column, c);
        m->setColumnWidth(0, 3);
    }
    Post(kEventHistoryLayout, 0, 0);
}

void KRHistoryManagerDlg::OnActivate()
{
    Post(kEventHistoryActivated, 0, 0);
}

void KRHistoryManagerDlg::OnDeactivate()
{
    Post(kEventHistoryDeactivated, 0, 0);
}

void KRHistoryManagerDlg::RequestClose()
{
    // The host only detaches the pane; what it keeps is saved here.
    if (frame && frame->nsWindow)
        frame->SavePlacement(kHistoryPlacementKey);
    if (view)
        if (LCocoaListViewManager* m = LListView::Manager(view.get(), kHistoryListId))
            m->saveColumnWidths(kHistoryColumnsKey);
    // Posted after the saving, since the host may detach the pane in response.
    Post(kEventHistoryClosed, 0, 0);
}

void KRHistoryManagerDlg::Post(int32_t code, int64_t p1, int64_t p2)
{
    // Without a host view the event is dropped silently.
    if (hostView)
        SendInterWinMessage(hostView, code, p1, p2);
}

void KRHistoryManagerDlg::FillFileChooser()
{
    if (!view)
        return;
    platform::View* v = view.get();
    LPullDownList::DeleteAllItems(v, kHistoryFileChooserId);
    std::string shown;
    if (document) {
        shown = document->Path();
        // Accepts both kinds of slash, so "/music/take.wav" is compared as "take.wav". A path
        // without one is compared whole.
        const size_t cut = shown.find_last_of("/\\");
        if (cut != std::string::npos)
            shown = shown.substr(cut + 1);
    }
    for (const std::string& name : fileNames) {
        // Each name is added in order, duplicates included, because OnCommand uses the chooser's
        // index directly as an index into fileNames.
        const int index = LPullDownList::AddItem(v, kHistoryFileChooserId, name.c_str());
        // Repeated names stay; the last equal one ends up selected.
        if (document && name == shown)
            LPullDownList::SetSelectedIndex(v, kHistoryFileChooserId, index);
    }
}

void KRHistoryManagerDlg::FillList()
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), kHistoryListId);
    // Carried across the rows: it turns true at the current slot, which is how later rows know
    // they come after it.
    bool seen = false;
    if (!document)
        return;
    for (uint32_t p : HistoryRingOrder(document->OldestUndoSlot()))
        if (!AddHistoryRow(p, &seen))
            break;
}

bool KRHistoryManagerDlg::AddHistoryRow(uint32_t position, bool* seen)
{
    if (!document || !view)
        return false;
    const UndoSlot& slot = document->Slot(position);
    // An unused slot or a "Redo" entry ends the history, so false stops FillList instead of
    // skipping one row.
    if (!slot.actionName[0] || std::strcmp(slot.actionName, "Redo") == 0)
        return false;
    const std::string when = HistoryTimeColumn(ParseHistoryTime(slot.timeText));
    char index[16];
    std::snprintf(index, sizeof index, "%d", int(position));
    const char* state;
    LRGBColor colour;
    // Rows arrive oldest first. With slots 3, 4, 0 and the undo index at 4, slot 3 reads "Click to
    // Revert", 4 "Current State" and 0 "Click to Restore".
    if (position == document->UndoIndex()) {
        state = "Current State";
        *seen = true;
        colour = LRGBColor::FromBytes(255, 255, 255);
    } else if (*seen) {
        state = "Click to Restore";
        colour = LRGBColor::FromBytes(100, 100, 100);
    } else {
        state = "Click to Revert";
        colour = LRGBColor::FromBytes(205, 205, 205);
    }
    const int32_t row =
        LListView::AddRow(this, kHistoryListId, when.c_str(), slot.actionName, state, index, nullptr);
    if (row < 0)
        return false;
    LListView::SetRowTextColor(view.get(), row, &colour);
    return true;
}

void KRHistoryManagerDlg::OnHover(int32_t row, int32_t column)
{
    // This flag is the only thing that lets RowClicked act. lastRow is excluded so that the row
    // just used does not fire again.
    overRestoreCell = row >= 0 && column == 2 && row != lastRow;
    // The arrow comes back by itself when no hand is set.
    if (overRestoreCell)
        SetCursorFromResource(kHandCursor);
}

void KRHistoryManagerDlg::RowClicked()
{
    platform::View* v = view.get();
    // A click outside a live state cell must not look like a choice, so its selection is removed.
    if (!overRestoreCell) {
        LListView::DeselectAll(v, kHistoryListId);
        return;
    }
    const int32_t row = LListView::GetFirstSelectedRow(v, kHistoryListId);
    if (row < 0)
        return;
    SetCursorFromResource(kHandCursor);
    lastRow = row;
    // The row stays unclickable until another row is clicked.
    overRestoreCell = false;
    char text[260] = "";
    LListView::GetItemTextAt(v, kHistoryListId, row, 3, text);
    const long i = std::strtol(text, nullptr, 10);
    // The message carries the slot after the clicked one, wrapped at the ring's end: in a ring of
    // 5, slot 2 sends 3 and slot 4 sends 0.
    Post(kEventHistoryJump, (i + 1) % int64_t(kUndoRingSize), 0);
    // Rebuilds the rows so that texts and colours follow the document's undo index as it stands
    // after the post.
    FillList();
}

void KRHistoryManagerDlg::OnCommand(int command, int extra)
{
    if (command == kHistorySelectionChanged) {
        RowClicked();
        return;
    }
    if (command == kHistoryFileChosen) {
        const int index = LPullDownList::GetSelectedIndex(view.get(), kHistoryFileChooserId);
        if (index < 0 || size_t(index) >= fileNames.size())
            return;
        // The message passes a bare pointer, so the name is copied into a member first. It stays
        // valid even if fileNames is replaced, until the next choice overwrites it.
        chosenName_ = fileNames[size_t(index)];
        Post(kEventHistoryShowFile, int64_t(intptr_t(chosenName_.c_str())), 0);
        return;
    }
    // These two commands are not handled here; the host gets them under the same number.
    if (command == 227 || command == 228) {
        Post(command, 0, 0);
        return;
    }
    LMDIWindow::OnCommand(command, extra);
}
