#include "app/mainwindow/furniture/search_popup.h"

#include "app/mainwindow/furniture/search_box.h"
#include "core/settings/usage_counter.h"
#include "toolkit/controls/list_view.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"

#include <cstdint>

namespace {

const LVColDynamicGlobal kColumns[] = {{"Search Results", 35, 0, true}, {nullptr, 0, 0, false}};

} // namespace

void KRSearchPopup::Create()
{
    ++created;
    IncrementUsageCounter("AppSearch");
    LListFlags flags;
    flags.singleSelection = true;
    LListView::Create(this, kSearchPopupListId, flags, kColumns, nullptr);
    LListView::ShowHeader(view.get(), kSearchPopupListId, true);
    // A click chooses a row, not a selection change: GTK selects a row on its
    // own when the list is shown or focused, which ran a feature nobody picked.
    LListView::SetClickCommand(this, kSearchPopupListId, kSearchPopupSelectCommand);
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnLayout(0, 0, w, h);
}

void KRSearchPopup::OnLayout(int, int, int width, int height)
{
    LWindow::MoveControl(this, kSearchPopupListId, 0, 0, width, height);
}

bool KRSearchPopup::Open(LWindow* owner, int x, int y, int width, int height)
{
    if (box)
        messageId = box->id;
    if (nsWindow && IsAlive()) {
        // Made before: moved and shown again, its list kept.
        SetRect(x, y, width, height, false);
        nsWindow->OrderFront();
        return true;
    }
    const bool shown = ShowBorderless(owner, x, y, width, height, false);
    if (shown && nsWindow)
        nsWindow->SetLevel(platform::kLevelPopUpMenu);
    return shown;
}

void KRSearchPopup::Fill(const std::vector<std::string>& rows)
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), kSearchPopupListId);
    for (const std::string& row : rows)
        LListView::AddRow(this, kSearchPopupListId, row.c_str(), nullptr);
}

std::vector<std::string> KRSearchPopup::Rows() const
{
    std::vector<std::string> rows;
    if (!view)
        return rows;
    const int32_t n = LListView::GetRowCount(view.get(), kSearchPopupListId);
    for (int32_t i = 0; i < n; ++i) {
        char text[260] = {};
        LListView::GetItemTextAt(view.get(), kSearchPopupListId, i, 0, text);
        rows.push_back(text);
    }
    return rows;
}

void KRSearchPopup::Choose(int row)
{
    if (!box || row < 0)
        return;
    platform::View* target = view ? GetOwnerView(view.get()) : nullptr;
    if (!target)
        return;
    // A copy: the next quick search replaces the list the row came from.
    AppSearchItem* item = box->TakeRowResult(row);
    if (!item) {
        // "See more results..." and the online-help row are the full search;
        // "No results found" only tells.
        if (box->RowRunsFullSearch(row))
            box->RunSearch();
        return;
    }
    SendInterWinMessage(target, messageId, int64_t(reinterpret_cast<intptr_t>(item)), 0);
}

void KRSearchPopup::OnCommand(int command, int extraDetail)
{
    if (command == kSearchPopupSelectCommand) {
        if (view)
            Choose(LListView::GetFirstSelectedRow(view.get(), kSearchPopupListId));
        return;
    }
    LModelessDialog::OnCommand(command, extraDetail);
}
