#include "editor/furniture/toolbar/customize_toolbar_dialog.h"

#include "core/formats/rounding.h"

#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const LVColDynamicGlobal kColumns[] = {
    {"Name", 15, 0, false},
    {"Description", 86, 0, true},
    {nullptr, 0, 0, false},
};

} // namespace

bool IsFavoriteCandidate(const LTabbedToolBarButton& b)
{
    return b.label[0] && b.toolTip[0] && !b.hidden && !(b.flags & (kToolBarSeparator | kToolBarSpacer));
}

void MakeCustomizeHelpUrl(char out[2048])
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    snprintf(out, 2048, "https://%s/kb/%d.html", host, kCustomizeHelpArticle);
}

void LTabbedToolBarCustomizeDialog::Create()
{
    SetTitle("Customize Toolbar");
    LListFlags flags;
    LListView::Create(this, kCustomizeListId, flags, kColumns, nullptr);
    LListView::SetHasCheckboxColumn(view.get(), kCustomizeListId);
    LListView::SetCheckStateChangeCommand(this, kCustomizeListId, kCustomizeCheckChanged);
    LButton::CreateCheckBox(this, kCustomizeDefaultTabId, "Set Favorites tab as default tab on startup", 0, 0,
                            300, 20);
    const int defaultTab = ReadSettingInt("TabbedToolBar", "DefaultTab", kToolBarHomeTab);
    LButton::SetState(view.get(), kCustomizeDefaultTabId, defaultTab == favoritesTab ? 1 : 0);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const LTabbedToolBarButton& b = candidates[i];
        std::string description = b.toolTip;
        if (b.shortcutText[0])
            description += std::string(" (") + b.shortcutText + ")";
        const int32_t row = LListView::AddRow(this, kCustomizeListId, b.label, description.c_str(), nullptr);
        if (row >= 0)
            LListView::SetRowChecked(view.get(), kCustomizeListId, row, checked[i] != 0);
    }
    AddOkCancelHelpButtons(this, "OK");
    const double s = GetBackingScaleFactor(view.get());
    const int w = int(900 * s), h = int(500 * s);
    LWindow::SetClientSize(this, w, h, false);
    LayOut(w, h);
    CenterOnOwner();
}

void LTabbedToolBarCustomizeDialog::LayOut(int w, int h)
{
    const double ux = charWidthPixels, uy = charHeightPixels;
    LWindow::LayoutDialogButtons(this, w, h);
    const int checkY = h - RoundAddHalfTruncate(1.23 * uy) - 3 * RoundAddHalfTruncate(0.94 * uy);
    LWindow::MoveControl(this, kCustomizeDefaultTabId, int(2 * ux), checkY, w,
                         RoundAddHalfTruncate(1.23 * uy));
    LWindow::MoveControl(this, kCustomizeListId, int(2 * ux), RoundAddHalfTruncate(0.94 * uy),
                         w - int(4 * ux), checkY - RoundAddHalfTruncate(1.23 * uy));
}

void LTabbedToolBarCustomizeDialog::OnCommand(int command, int extraDetail)
{
    if (command != kCustomizeCheckChanged) {
        LWindow::OnCommand(command, extraDetail);
        return;
    }
    const int rows = LListView::GetRowCount(view.get(), kCustomizeListId);
    for (int row = 0; row < rows && size_t(row) < candidates.size(); ++row) {
        const bool now = LListView::IsRowChecked(view.get(), kCustomizeListId, row);
        if (now == (checked[size_t(row)] != 0))
            continue;
        if (!now) {
            // Later ticks move up so that the order keeps no gaps.
            const int32_t o = order[size_t(row)];
            order[size_t(row)] = 0;
            for (int32_t& other : order)
                if (other > o)
                    --other;
            --nextOrder;
        } else {
            order[size_t(row)] = nextOrder++;
        }
        checked[size_t(row)] = now ? 1 : 0;
    }
}

bool LTabbedToolBarCustomizeDialog::OnOK()
{
    const bool favorites = LButton::GetState(view.get(), kCustomizeDefaultTabId) == 1;
    const std::string value = std::to_string(favorites ? favoritesTab : kToolBarHomeTab);
    WriteSettingString(kSettingsCurrentUser, "TabbedToolBar", "DefaultTab", value.c_str());
    return true;
}

void LTabbedToolBarCustomizeDialog::ShowHelp()
{
    char url[2048];
    MakeCustomizeHelpUrl(url);
    OpenURL(url);
}

void LTabbedToolBarModel::Customize()
{
    if (favoritesTab < 0 || favoritesTab >= TabCount())
        return;
    LTabbedToolBarCustomizeDialog dialog;
    dialog.favoritesTab = favoritesTab;
    // 1: every command once, from its first eligible button.
    for (int t = 0; t < TabCount(); ++t) {
        if (t == favoritesTab)
            continue;
        for (const LTabbedToolBarButton& b : tabs[size_t(t)].buttons) {
            if (!IsFavoriteCandidate(b))
                continue;
            const bool known =
                std::any_of(dialog.candidates.begin(), dialog.candidates.end(),
                            [&](const LTabbedToolBarButton& c) { return c.command == b.command; });
            if (!known)
                dialog.candidates.push_back(b);
        }
    }
    // 2
    std::vector<int> current;
    for (const LTabbedToolBarButton& b : tabs[size_t(favoritesTab)].buttons)
        if (IsFavoriteCandidate(b) && b.command != kToolBarCustomizeCommand)
            current.push_back(b.command);
    // 3
    dialog.checked.assign(dialog.candidates.size(), 0);
    dialog.order.assign(dialog.candidates.size(), 0);
    for (size_t i = 0; i < dialog.candidates.size(); ++i) {
        auto at = std::find(current.begin(), current.end(), dialog.candidates[i].command);
        if (at != current.end()) {
            dialog.checked[i] = 1;
            dialog.order[i] = int32_t(at - current.begin()) + 1;
            ++dialog.nextOrder;
        }
    }
    // 4
    if (!dialog.RunModal(window && window->view ? window->view.get() : nullptr))
        return;
    // 5
    std::vector<int> favorites;
    if (IsFeatureVariantOn("Ti6e")) {
        std::vector<std::pair<int32_t, int>> ticked;
        for (size_t i = 0; i < dialog.candidates.size(); ++i)
            if (dialog.checked[i])
                ticked.push_back({dialog.order[i], dialog.candidates[i].command});
        std::stable_sort(ticked.begin(), ticked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& t : ticked)
            favorites.push_back(t.second);
    } else {
        for (size_t i = 0; i < dialog.candidates.size(); ++i)
            if (dialog.checked[i])
                favorites.push_back(dialog.candidates[i].command);
    }
    // 6
    StoreFavorites(favorites);
}
