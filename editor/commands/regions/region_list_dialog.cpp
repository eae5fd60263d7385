#include "editor/commands/regions/region_list_dialog.h"

#include "editor/filewindow/suggestion_overlays.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/scroll_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const LVColDynamicGlobal kColumns[] = {
    {"Name", 40, 0, false}, {"Start", 16, 0, false}, {"End", 16, 0, false},
    {"File", 30, 0, true},  {nullptr, 0, 0, false},
};

// "h:mm:ss.hhh" of a position in milliseconds.
std::string TimeText(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    char text[48];
    snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", (long long)(ms / 3600000),
             (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    return text;
}

} // namespace

RegionDlg::RegionDlg(RegionList* regions) : regions_(regions)
{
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
    if (frame && frame->child == this)
        frame->child = nullptr;
}

void RegionDlg::Create()
{
    LListFlags flags; // several rows may be selected
    LListView::Create(this, kRegionListId, flags, kColumns, kRegionListColumnsKey);
    RefreshList();
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

void RegionDlg::OnDestroy()
{
    if (view)
        LListView::Destroy(this, kRegionListId);
    if (frame && frame->nsWindow)
        frame->SavePlacement(kRegionListPlacementKey);
    LMDIWindow::OnDestroy();
}

void RegionDlg::OnSize(int width, int height)
{
    LListView::SetRect(this, kRegionListId, 4, 4, std::max(0, width - 8), std::max(0, height - 8));
    // The rows fill the scroller's content area; the list does not follow
    // its scroller by itself.
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kRegionListId))
        if (LCustomCocoaScrollView* scroller = list->scrollView()) {
            const plat::Size content = scroller->ContentSize();
            const plat::Rect now = list->Frame();
            if (now.width != content.width || now.height != content.height)
                list->SetFrame({0, 0, content.width, content.height});
        }
}

void RegionDlg::Post(int32_t code, int64_t p1, int64_t p2)
{
    if (hostView)
        SendInterWinMessage(hostView, code, p1, p2);
}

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
    LListView::DeleteAllRows(view.get(), kRegionListId);
    if (regions_)
        for (const RegionNode& r : *regions_) {
            if (IsSilenceSuggestion(r))
                continue;
            const int32_t row = LListView::AddRow(this, kRegionListId, r.name.c_str(), nullptr);
            if (row < 0)
                continue;
            LListView::SetItemText(view.get(), kRegionListId, row, 1, TimeText(r.startMilliseconds).c_str());
            LListView::SetItemText(view.get(), kRegionListId, row, 2, TimeText(r.endMilliseconds).c_str());
            LListView::SetItemText(view.get(), kRegionListId, row, 3, r.fileName.c_str());
        }
    LListView::EndUpdates(this, kRegionListId);
}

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

void RegionDlg::DeleteRegions(bool all)
{
    Post(kEventStopTransport, 0, 0);
    std::vector<uint32_t> ids;
    if (view && regions_) {
        const std::vector<int32_t> selected = SelectedRows();
        // Rows go as their nodes are taken, so the next node faces the same row.
        int32_t row = 0, shown = 0;
        for (RegionNode& r : *regions_) {
            if (IsSilenceSuggestion(r))
                continue;
            const bool chosen = all || std::binary_search(selected.begin(), selected.end(), shown);
            ++shown;
            if (chosen) {
                ids.push_back(r.id);
                LListView::DeleteRow(view.get(), kRegionListId, row);
            } else {
                ++row;
            }
        }
    }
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
    Post(kEventExportRegionsToNew, int64_t(intptr_t(rows.data())), int64_t(rows.size()));
}

void RegionDlg::ExportToFolder(bool all)
{
    if (exportToFolder)
        exportToFolder(*this, all);
}
