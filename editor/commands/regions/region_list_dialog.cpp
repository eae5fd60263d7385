/*
 * Shows the project's regions as list rows and turns the user's commands into messages to
 * hostView, which carries out playing, renaming, saving and deleting. A row keeps no link to its
 * region: the code finds one from the other by counting through the region list in order and
 * skipping silence suggestions. RefreshList, NodeAtRow, SelectRegionNamed and DeleteRegions must
 * all skip the same entries, or commands would hit the wrong region. After the region list
 * changes, RefreshList has to run before row numbers can be relied on again. Menu choices, double
 * clicks and selection changes all enter through OnCommand.
 */
#include "editor/commands/regions/region_list_dialog.h"

#include "core/text/string_functions.h"
#include "core/text/time_text.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/scroll_view.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The order fixes the column numbers used in RefreshList: the name is column 0, the times 1 and
// the file 2. The entry with a null title ends the table.
const LVColDynamicGlobal kColumns[] = {
    {"Name", 58, 0, false}, {"Time", 30, 0, false}, {"File", 40, 0, true}, {nullptr, -1, 0, false}};

constexpr unsigned kRowImages[] = {878, 0};

// "start-end", each h:mm:ss.hh.
std::string TimesText(const RegionNode& r)
{
    char start[260], end[260];
    FormatTimeCentis(r.startMilliseconds, start);
    FormatTimeCentis(r.endMilliseconds, end);
    return std::string(start) + "-" + end;
}

} // namespace

RegionDlg::RegionDlg(RegionList* regions) : regions_(regions)
{
    // The question is a replaceable function, so a caller can answer it without a message box. The
    // owner is looked up when the question is asked, because the view does not exist yet during
    // construction; hostView stands in while there is none.
    confirm = [this](const char* text, const char* title) {
        LMessageBox box(view ? view.get() : hostView, text, title);
        box.style = 0;
        snprintf(box.button1, sizeof box.button1, "%s", "Delete");
        snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
        return box.Show() == 1;
    };
}

RegionDlg::~RegionDlg()
{
    // Clears the frame's pointer so that it does not keep the address of a destroyed window. A
    // frame that already holds another child is left alone.
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void RegionDlg::Create()
{
    LListFlags flags; // several rows may be selected
    LListView::Create(this, kRegionListId, flags, kColumns, kRegionListColumnsKey);
    LListView::SetImages(view.get(), kRegionListId, kRowImages);
    // The list is filled before its commands are registered, so the first fill has no selection
    // command to send.
    RefreshList();
    LListView::SetRightClickCommand(this, kRegionListId, kRegionCmdRightClick);
    LListView::SetDoubleClickCommand(this, kRegionListId, kRegionCmdDoubleClick);
    LListView::SetSelectionChangeCommand(this, kRegionListId, kRegionCmdSelectionChanged);
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

void RegionDlg::OnDestroy()
{
    if (view)
        LListView::Destroy(this, kRegionListId);
    // The placement can be saved only while the native window still exists, hence before the base
    // class does its own teardown.
    if (frame && frame->nsWindow)
        frame->SavePlacement(kRegionListPlacementKey);
    LMDIWindow::OnDestroy();
}

void RegionDlg::OnSize(int width, int height)
{
    const bool resized = view && (width != lastWidth_ || height != lastHeight_);
    // The new size is stored before the message at the end goes out. If the host answers by sizing
    // the pane to the same values, the nested call sees no change and sends nothing, which stops
    // the recursion.
    lastWidth_ = width;
    lastHeight_ = height;
    // The list keeps a margin of 4 on each side, so a pane of 300 x 200 gives it 292 x 192. Panes
    // smaller than 8 are held at 0 instead of going negative.
    LListView::SetRect(this, kRegionListId, 4, 4, std::max(0, width - 8), std::max(0, height - 8));
    // The rows fill the scroller's content area; the list does not follow
    // its scroller by itself.
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kRegionListId))
        if (LCustomCocoaScrollView* scroller = list->scrollView()) {
            const platform::Size content = scroller->ContentSize();
            const platform::Rect now = list->Frame();
            if (now.width != content.width || now.height != content.height)
                list->SetFrame({0, 0, content.width, content.height});
        }
    // Only a real change is told: the host's refit may size the pane again.
    if (resized)
        Post(kEventRegionListResized, 0, 0);
}

void RegionDlg::Post(int32_t code, int64_t p1, int64_t p2)
{
    // Without a host window the message is dropped, so the commands then have no effect outside
    // this window.
    if (hostView)
        SendInterWinMessage(hostView, code, p1, p2);
}

// Counts down over the shown regions only. With the entries A, a silence suggestion and B, row 1
// passes A, skips the suggestion and returns B. A negative row, which stands for no selection, and
// a row past the end give null.
RegionNode* RegionDlg::NodeAtRow(int32_t row)
{
    if (!regions_ || row < 0)
        return nullptr;
    for (RegionNode& r : *regions_) {
        if (IsSilenceSuggestion(r))
            continue;
        if (row-- == 0)
            return &r;
    }
    return nullptr;
}

void RegionDlg::RefreshList()
{
    if (!view)
        return;
    // The list is rebuilt from nothing, so the selection is lost; a caller that wants to keep it
    // must select the row again, as OnRenameDone does.
    LListView::DeleteAllRows(view.get(), kRegionListId);
    if (regions_)
        for (const RegionNode& r : *regions_) {
            if (IsSilenceSuggestion(r))
                continue;
            const int32_t row = LListView::AddRowWithImage(view.get(), kRegionListId, r.name.c_str(), 0, 0);
            if (row < 0)
                continue;
            LListView::SetItemText(view.get(), kRegionListId, row, 1, TimesText(r).c_str());
            LListView::SetItemText(view.get(), kRegionListId, row, 2, r.fileName.c_str());
        }
    LListView::EndUpdates(this, kRegionListId);
}

// Returns the rows in ascending order, which the binary searches in DeleteRegions and in the
// folder export depend on.
std::vector<int32_t> RegionDlg::SelectedRows()
{
    std::vector<int32_t> rows;
    if (!view)
        return rows;
    {
        LListViewSelectionIterator it(view.get(), kRegionListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0)
                rows.push_back(it.Row());
        }
        it.position = -1;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

RegionNode* RegionDlg::GetSelectedRegionNode()
{
    if (!view)
        return nullptr;
    return NodeAtRow(LListView::GetFirstSelectedRow(view.get(), kRegionListId));
}

// Compares names exactly, letter case included, and takes the first of several equal ones. When no
// name matches, the selection stays as it was.
void RegionDlg::SelectRegionNamed(const char* name)
{
    if (!view || !name)
        return;
    int32_t row = 0;
    if (regions_)
        for (const RegionNode& r : *regions_) {
            if (IsSilenceSuggestion(r))
                continue;
            if (r.name == name) {
                LListView::SelectRow(view.get(), kRegionListId, row);
                return;
            }
            ++row;
        }
}

void RegionDlg::PlaySelected()
{
    if (RegionNode* r = GetSelectedRegionNode())
        Post(kEventPlayRegion, int64_t(r->id), 0);
}

void RegionDlg::RenameSelected()
{
    // The second value 0 marks the start of a rename. OnRenameDone sends the same event again with
    // the address of the new name.
    if (RegionNode* r = GetSelectedRegionNode())
        Post(kEventRenameRegion, int64_t(int32_t(r->id)), 0);
}

void RegionDlg::SaveSelected()
{
    Post(kEventStopTransport, 0, 0);
    std::vector<uint32_t> ids;
    for (int32_t row : SelectedRows())
        if (RegionNode* r = NodeAtRow(row))
            ids.push_back(r->id);
    // The message carries the address of a local vector, so the receiver has to use or copy the
    // ids before this call returns. With nothing selected it still goes out, with a count of 0.
    Post(kEventSaveRegions, int64_t(intptr_t(ids.data())), int64_t(ids.size()));
}

void RegionDlg::CopySelectedToNew()
{
    std::vector<uint32_t> ids;
    for (int32_t row : SelectedRows())
        if (RegionNode* r = NodeAtRow(row))
            ids.push_back(r->id);
    // The ids first: a new file window may refill the list under us.
    for (uint32_t id : ids)
        Post(kEventCopyRegionToNew, int64_t(id), 0);
}

void RegionDlg::ConfirmDeleteSelected()
{
    if (confirm && confirm("Delete the selected region(s)?", "Confirm Delete"))
        DeleteRegions(false);
}

void RegionDlg::ConfirmDeleteAll()
{
    if (confirm && confirm("Delete all region(s)?", "Confirm Delete All"))
        DeleteRegions(true);
}

// Takes the chosen rows off the list at once but leaves the regions in the project; their removal
// is up to the receiver of the ids. The region list therefore stays unchanged while the loop walks
// it.
void RegionDlg::DeleteRegions(bool all)
{
    Post(kEventStopTransport, 0, 0);
    std::vector<uint32_t> ids;
    if (view && regions_) {
        // One refresh follows the whole delete, not one per vanished row.
        LListView::SetSelectionChangeCommand(this, kRegionListId, 0);
        // Read once before any row goes, because each deletion shifts the rows below it.
        const std::vector<int32_t> selected = SelectedRows();
        // Rows go as their nodes are taken, so the next node faces the same row.
        int32_t row = 0, shown = 0;
        for (RegionNode& r : *regions_) {
            if (IsSilenceSuggestion(r))
                continue;
            // Here shown counts the rows as they were and row as they are now. With rows 1 and 2
            // of four selected, the second region is deleted at row 1; the third then also stands
            // at row 1 and is deleted there, and the fourth ends up at row 2 of the old count less
            // two, that is row 1.
            const bool chosen = all || std::binary_search(selected.begin(), selected.end(), shown);
            ++shown;
            if (chosen) {
                ids.push_back(r.id);
                LListView::DeleteRow(view.get(), kRegionListId, row);
            } else {
                ++row;
            }
        }
        LListView::SetSelectionChangeCommand(this, kRegionListId, kRegionCmdSelectionChanged);
    }
    // Sent even when no id was collected. As in SaveSelected, the ids are valid only during the
    // call.
    Post(kEventDeleteRegions, int64_t(intptr_t(ids.data())), int64_t(ids.size()));
    Post(kEventRefreshRegionViews, 0, 0);
}

void RegionDlg::ExportToNewFiles(bool all)
{
    std::vector<int32_t> rows;
    if (all) {
        const int32_t count = view ? LListView::GetRowCount(view.get(), kRegionListId) : 0;
        for (int32_t row = 0; row < count; ++row)
            rows.push_back(row);
    } else {
        rows = SelectedRows();
    }
    // Unlike saving and deleting, this sends row numbers and not region ids, so the receiver has
    // to translate them with NodeAtRow while the list is still unchanged.
    Post(kEventExportRegionsToNew, int64_t(intptr_t(rows.data())), int64_t(rows.size()));
}

void RegionDlg::ExportToFolder(bool all)
{
    if (exportToFolder)
        exportToFolder(*this, all);
}

// ---- commands, menu and messages ----

std::vector<RegionDlg::MenuEntry> RegionDlg::BuildMenu()
{
    const int32_t rows = view ? LListView::GetRowCount(view.get(), kRegionListId) : 0;
    const int32_t selected = view ? LListView::GetSelectedCount(view.get(), kRegionListId) : 0;
    // Play, Rename and Save need exactly one selected row, the other selection commands at least
    // one, and the "All" commands just a list that is not empty.
    const bool any = selected >= 1;
    const bool one = selected == 1;
    return {
        {kRegionCmdPlay, "Play", one},
        {0, "", false},
        {kRegionCmdRename, "Rename", one},
        {kRegionCmdSave, "&Save...", one},
        {kRegionCmdCopyToNew, "Copy To &New", any},
        {kRegionCmdDelete, "Delete", any},
        {kRegionCmdDeleteAll, "Delete All", rows > 0},
        {0, "", false},
        {kRegionCmdExportToFolder, "&Export Region(s) to Folder...", any},
        {kRegionCmdExportAllToFolder, "Export All Regions to Folder...", rows > 0},
        {kRegionCmdExportToNew, "Export Selected Region(s) to New File(s)...", any},
        {kRegionCmdExportAllToNew, "Export All Regions to New File(s)...", rows > 0},
        {0, "", false},
        {kRegionCmdAssemble, "Asse&mble...", rows > 0 && assemble != nullptr},
        {0, "", false},
        {kRegionCmdHelp, "Help", true},
    };
}

void RegionDlg::UpdateControls()
{
    // Uses the same table as the right-click menu, so both agree on what is enabled. Entries with
    // command 0 are separators and have no item to switch.
    for (const MenuEntry& e : BuildMenu())
        if (e.command)
            EnableMenuItem(e.command, e.enabled);
}

void RegionDlg::RefreshState()
{
    UpdateControls();
    Post(kEventRefreshRegionViews, 0, 0);
}

void RegionDlg::OnCommand(int command, int extra)
{
    switch (command) {
    case kRegionCmdPlay:
    case kRegionCmdDoubleClick:
        PlaySelected();
        return;
    case kRegionCmdRename:
        RenameSelected();
        return;
    case kRegionCmdDelete:
        ConfirmDeleteSelected();
        return;
    case kRegionCmdDeleteAll:
        ConfirmDeleteAll();
        return;
    case kRegionCmdSave:
        SaveSelected();
        return;
    case kRegionCmdCopyToNew:
        CopySelectedToNew();
        return;
    case kRegionCmdAssemble:
        if (assemble)
            assemble();
        return;
    case kRegionCmdHelp:
        ShowHelp();
        return;
    case kRegionCmdStop:
        Post(kEventStopTransport, 0, 0);
        return;
    case kRegionCmdExportToFolder:
    case kRegionCmdExportAllToFolder:
        ExportToFolder(command == kRegionCmdExportAllToFolder);
        return;
    case kRegionCmdExportToNew:
    case kRegionCmdExportAllToNew:
        ExportToNewFiles(command == kRegionCmdExportAllToNew);
        return;
    case kRegionCmdRightClick: {
        const std::vector<MenuEntry> entries = BuildMenu();
        int32_t chosen = 0;
        // With runMenu set, the choice is returned and run below through a nested OnCommand. With
        // the native menu chosen stays 0, so the command is not run twice.
        if (runMenu) {
            chosen = runMenu(entries);
        } else {
            // The holder has only a plain pointer to the menu; this reference keeps the menu alive
            // while it is being tracked.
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
                LMenu::AddCommand(&holder, e.command, e.title);
                LCocoaMenuImpl::EnableItem(menu.get(), e.command, e.enabled);
            }
            // The choice comes back through OnCommand.
            LMenu::TrackPopupAtMouse(&holder, this);
        }
        Post(kEventRegionMenuShown, 0, 0);
        if (chosen)
            OnCommand(chosen, 0);
        return;
    }
    case kRegionCmdSelectionChanged: {
        const int32_t selected = view ? LListView::GetSelectedCount(view.get(), kRegionListId) : 0;
        // A single row is announced as the chosen one. With none or several selected only the
        // refresh goes out.
        if (selected == 1)
            Post(kEventRegionRowChosen, LListView::GetFirstSelectedRow(view.get(), kRegionListId), 0);
        Post(kEventRefreshRegionViews, 0, 0);
        return;
    }
    default:
        LMDIWindow::OnCommand(command, extra);
    }
}

void RegionDlg::OnActivate()
{
    Post(kEventRegionListActivated, 0, 0);
}

void RegionDlg::OnDeactivate()
{
    Post(kEventRegionListDeactivated, 0, 0);
}

// Only reports the wish to close; nothing is destroyed here, so the host decides what happens to
// the window.
void RegionDlg::RequestClose()
{
    Post(kEventRegionListClosed, 0, 0);
}

void RegionDlg::ShowHelp()
{
    OpenHelpTopic("bookmarks");
}

void RegionDlg::OnRenameDone(const char* text)
{
    if (!view)
        return;
    // The row is remembered because the refresh below clears the selection, and the renamed region
    // keeps its place in the list.
    const int32_t row = LListView::GetFirstSelectedRow(view.get(), kRegionListId);
    RegionNode* node = NodeAtRow(row);
    if (!node)
        return;
    std::string name = text ? text : "";
    name = TrimSpaces(name.data());
    // A name made of spaces alone is empty after trimming and leaves the region as it was.
    if (name.empty())
        return;
    // The name is passed as the address of a local string, so it must be copied during the call.
    // The list is refilled afterwards to show what the receiver stored.
    Post(kEventRenameRegion, int64_t(node->id), int64_t(intptr_t(name.c_str())));
    RefreshList();
    LListView::SelectRow(view.get(), kRegionListId, row);
}
