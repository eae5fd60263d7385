#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"

#include "core/files/text_readers.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/ui/view.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/picture_ids.h"
#include "toolkit/window/transfer/image_states.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(IsListedPicture(kToolBarCustomizeImage), "the customize picture is not in picture_table.inc");

namespace {

void CopyText(char (&out)[260], const char* text)
{
    snprintf(out, sizeof out, "%s", text ? text : "");
}

} // namespace

LTabbedToolBarModel::LTabbedToolBarModel() = default;

LTabbedToolBarModel::~LTabbedToolBarModel()
{
    dropDownTimer.Stop();
    if (owner && owner->toolBar == this)
        owner->toolBar = nullptr;
}

void LTabbedToolBarModel::AttachToWindow(LWindow* host)
{
    window = host;
    if (!host || !host->view)
        return;
    if (!LControl::Find(host->view.get(), kTabbedToolBarControlId))
        AddPaintControlHost(host, kTabbedToolBarControlId);
    // The bar is the paint control of its host view: what the frame places
    // is what draws and takes the mouse.
    Attach(host, kTabbedToolBarControlId);
    if (!view)
        view = LControl::Find(host->view.get(), kTabbedToolBarControlId);
    window = host;
    Refresh();
}

void LTabbedToolBarModel::Refresh()
{
    const double s = window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
    scale = s;
    ux = window ? window->charWidthPixels : 0;
    uy = window ? window->charHeightPixels : 0;
    auto t = [](double v) { return int(v); };
    tabRowHeight = t(26 * s);
    tabTopMargin = t(2 * s);
    tabHeight = tabRowHeight - tabTopMargin;
    minTabWidth = t(74 * s);
    tabSpacing = t(4 * s);
    buttonRowHeight = t(24 * s + t(26 * s) + 1);
    iconSize = t(24 * s);
    helpIconSize = RoundAddHalfTruncate(0.9411765 * uy);
    shareItemWidth = RoundAddHalfTruncate(0.9411765 * uy) + RoundAddHalfTruncate(0.5 * ux);
    // Laid out once, when the window gives the units; a scale change
    // rescales the offsets instead.
    if (shareScale == 0 && shareItemWidth > 0)
        LayOutShareItems();
    shareWidth = shareItemWidth * int(shareIcons.size());
}

LTabbedToolBarTab& LTabbedToolBarModel::AddTab(uint32_t tabCommand, const char* name, bool hidden)
{
    LTabbedToolBarTab tab;
    tab.tabCommand = tabCommand;
    tab.name = name ? name : "";
    tab.flags = hidden ? LTabbedToolBarTab::kHidden : 0;
    tabs.push_back(std::move(tab));
    return tabs.back();
}

void LTabbedToolBarModel::AppendSpacerAndOverflow(LTabbedToolBarTab& tab)
{
    LTabbedToolBarButton spacer;
    spacer.flags = kToolBarSpacer;
    tab.buttons.push_back(spacer);
    LTabbedToolBarButton overflow;
    overflow.flags = kToolBarCommand;
    overflow.hidden = true;
    overflow.overflow = true;
    CopyText(overflow.toolTip, kToolBarOverflowToolTip);
    tab.buttons.push_back(overflow);
}

void LTabbedToolBarModel::AddTableTab(const ToolBarTabDescriptor& table)
{
    LTabbedToolBarTab& tab = AddTab(table.tabCommand, table.name, false);
    tab.buttons.reserve(table.count + 2);
    for (uint32_t i = 0; i < table.count; ++i) {
        const ToolBarItemDescriptor& row = table.descriptors[i];
        LTabbedToolBarButton button;
        button.command = row.command;
        button.image = int16_t(row.image & 0xFFFF);
        CopyText(button.label, row.label);
        CopyText(button.toolTip, row.toolTip);
        button.flags = ToolBarKindToFlags(row.kind);
        button.priority = row.priority;
        tab.buttons.push_back(button);
    }
    AppendSpacerAndOverflow(tab);
}

bool LTabbedToolBarModel::FindButton(int command, int* tab, int* button) const
{
    if (!tab || *tab < 0 || *tab >= TabCount())
        return false;
    for (int t = *tab; t < TabCount(); ++t) {
        const auto& buttons = tabs[size_t(t)].buttons;
        for (size_t b = 0; b < buttons.size(); ++b) {
            if (buttons[b].command == command) {
                *tab = t;
                if (button)
                    *button = int(b);
                return true;
            }
        }
    }
    return false;
}

LTabbedToolBarButton* LTabbedToolBarModel::FindButton(int command, int firstTab)
{
    int tab = firstTab, button = 0;
    if (!FindButton(command, &tab, &button))
        return nullptr;
    return &tabs[size_t(tab)].buttons[size_t(button)];
}

void LTabbedToolBarModel::RequestRepaint()
{
    ++repaints;
    if (view)
        view->SetNeedsDisplay();
}

void LTabbedToolBarModel::SetButtonHidden(int firstTab, int command, bool hidden)
{
    LTabbedToolBarButton* button = FindButton(command, firstTab);
    if (!button || button->hidden == hidden)
        return;
    button->hidden = hidden;
    RequestRepaint();
}

// The first occurrence of the command in each tab.
template <class F> static void ForFirstPerTab(std::vector<LTabbedToolBarTab>& tabs, int command, F f)
{
    for (size_t t = 0; t < tabs.size(); ++t)
        for (LTabbedToolBarButton& button : tabs[t].buttons)
            if (button.command == command) {
                f(tabs[t], button);
                break;
            }
}

void LTabbedToolBarModel::HideCommand(int command)
{
    ForFirstPerTab(tabs, command, [](LTabbedToolBarTab&, LTabbedToolBarButton& b) { b.hidden = true; });
    RequestRepaint();
}

void LTabbedToolBarModel::EnableButton(int command, bool enabled)
{
    bool changed = false;
    ForFirstPerTab(tabs, command, [&](LTabbedToolBarTab&, LTabbedToolBarButton& b) {
        if (b.disabledByWindow == enabled) {
            b.disabledByWindow = !enabled;
            changed = true;
        }
    });
    if (changed)
        RequestRepaint();
}

void LTabbedToolBarModel::CheckButton(int command, bool on)
{
    for (LTabbedToolBarTab& tab : tabs) {
        LTabbedToolBarButton* match = nullptr;
        for (LTabbedToolBarButton& b : tab.buttons)
            if (b.command == command) {
                match = &b;
                break;
            }
        if (!match)
            continue;
        // The scan ends at a button that is no check button, and at a radio
        // button asked to clear.
        if (!(match->flags & kToolBarCheck))
            return;
        const bool radio = (match->flags & kToolBarRadio) != 0;
        if (radio && !on)
            return;
        if (match->checked == on)
            continue;
        if (radio) {
            for (LTabbedToolBarButton& other : tab.buttons)
                if (&other != match && (other.flags & kToolBarRadio) && other.checked) {
                    other.checked = false;
                    break;
                }
        }
        match->checked = on;
        RequestRepaint();
    }
}

void LTabbedToolBarModel::SetButtonLabel(int command, const char* text)
{
    bool changed = false;
    for (LTabbedToolBarTab& tab : tabs)
        for (LTabbedToolBarButton& b : tab.buttons) {
            if (b.command != command)
                continue;
            char copy[260];
            CopyText(copy, text);
            if (std::strcmp(copy, b.label) != 0) {
                std::memcpy(b.label, copy, sizeof copy);
                changed = true;
            }
        }
    if (changed)
        RequestRepaint();
}

void LTabbedToolBarModel::SetButtonToolTip(int command, const char* text)
{
    ForFirstPerTab(tabs, command,
                   [&](LTabbedToolBarTab&, LTabbedToolBarButton& b) { CopyText(b.toolTip, text); });
}

void LTabbedToolBarModel::SetButtonMenuCommand(int command, uint32_t menuCommand)
{
    for (LTabbedToolBarTab& tab : tabs)
        for (LTabbedToolBarButton& b : tab.buttons)
            if (b.command == command)
                b.menuCommand = menuCommand;
}

void LTabbedToolBarModel::UseOwnMenuCommand(int command)
{
    SetButtonMenuCommand(command, uint32_t(command));
}

void LTabbedToolBarModel::SetButtonImage(int command, int16_t image)
{
    for (LTabbedToolBarTab& tab : tabs)
        for (LTabbedToolBarButton& b : tab.buttons)
            if (b.command == command)
                b.image = image;
    RequestRepaint();
}

void LTabbedToolBarModel::MoveTabToThird(int index)
{
    if (index < 0 || index >= TabCount() || index == 2 || TabCount() < 3)
        return;
    LTabbedToolBarTab moving = std::move(tabs[size_t(index)]);
    tabs.erase(tabs.begin() + index);
    tabs.insert(tabs.begin() + 2, std::move(moving));
    // The Favorites tab keeps its index unless it moved or was passed.
    if (favoritesTab == index)
        favoritesTab = 2;
    else if (favoritesTab >= 2 && favoritesTab < index)
        ++favoritesTab;
    else if (favoritesTab > index && favoritesTab <= 2)
        --favoritesTab;
    RequestRepaint();
}

void LTabbedToolBarModel::SelectTab(int index)
{
    if (index < 0 || index >= TabCount())
        return;
    if (window && index != currentTab) {
        currentTab = index;
        if (const uint32_t command = tabs[size_t(index)].tabCommand)
            SendCommandToWindow(int32_t(command), 0, window);
    }
    RequestRepaint();
}

void LTabbedToolBarModel::SelectTabAndShow(int index)
{
    if (index != 0)
        SelectTab(index);
    // No immediate draw on this platform: the next frame draws it.
    ++redraws;
    if (view)
        view->SetNeedsDisplay();
}

void LTabbedToolBarModel::ShowBubbleAtButton(int command, const char* text)
{
    if (currentTab < 0 || currentTab >= TabCount())
        return;
    for (const LTabbedToolBarButton& b : tabs[size_t(currentTab)].buttons)
        if (b.command == command) {
            ShowBubbleAtButtonItem(&b, text);
            return;
        }
}

void LTabbedToolBarModel::ShowBubbleAtButtonItem(const LTabbedToolBarButton* button, const char* text)
{
    if (!button || !window || currentTab < 0 || currentTab >= TabCount())
        return;
    const LTabbedToolBarButton* anchor = button;
    if (!button->laidOut) {
        // A button that did not fit sits in the overflow menu.
        const auto& buttons = tabs[size_t(currentTab)].buttons;
        if (button->hidden || buttons.empty() || !buttons.back().laidOut)
            return;
        anchor = &buttons.back();
    }
    // Pixels of the bar's view, then of the screen.
    int x = anchor->left + anchor->width / 2;
    int originX = 0, originY = 0;
    if (view) {
        const int right = int(view->Frame().width * GetBackingScaleFactor(view.get())) -
                          int(1.25 * window->charWidthPixels);
        x = std::min(x, right);
        window->GetViewScreenPosition(view.get(), &originX, &originY);
    }
    const int y = tabRowHeight + buttonRowHeight;
    LWindow::HideBubbleTip(window, &window->bubbleTip);
    LWindow::ShowBubbleTipAt(window, text, originX + x, originY + y);
}

void LTabbedToolBarModel::SetButtonShortcut(int command, const LKey& key, const char* text)
{
    ForFirstPerTab(tabs, command, [&](LTabbedToolBarTab&, LTabbedToolBarButton& b) {
        b.shortcut = key;
        CopyText(b.shortcutText, text);
    });
}

void LTabbedToolBarModel::RebuildFavorites()
{
    if (favoritesTab < 0 || favoritesTab >= TabCount())
        return;
    const bool userFirst = IsFeatureVariantOn("Ti6e");
    LTabbedToolBarTab& favorites = tabs[size_t(favoritesTab)];
    favorites.buttons.clear();
    LTabbedToolBarButton customize;
    customize.command = kToolBarCustomizeCommand;
    customize.image = kToolBarCustomizeImage;
    CopyText(customize.label, "Customize");
    CopyText(customize.toolTip, kToolBarCustomizeToolTip);
    customize.flags = kToolBarCommand;
    favorites.buttons.push_back(customize);
    AppendSpacerAndOverflow(favorites);
    LStringLongTemplate<char> items;
    ReadSettingLongString(kSettingsCurrentUser, "TabbedToolBar", "Items", "", &items);
    LCsvParser parser(items.Text());
    while (!items.IsEmpty()) {
        parser.NextField();
        if (parser.AtEnd())
            break;
        const int command = int(std::strtol(parser.Field(), nullptr, 10));
        LTabbedToolBarButton copy;
        bool beforeCustomize = userFirst;
        if (command == -1) {
            copy.flags = kToolBarSeparator;
            beforeCustomize = false;
        } else {
            // 0 names no command (spacers and separators carry it).
            const LTabbedToolBarButton* found = nullptr;
            for (size_t t = 0; t < tabs.size() && command; ++t) {
                if (int(t) == favoritesTab)
                    continue;
                for (const LTabbedToolBarButton& b : tabs[t].buttons) {
                    if (b.command != command)
                        continue;
                    if (!found || (found->hidden && !b.hidden))
                        found = &b;
                    break;
                }
                if (found && !found->hidden)
                    break;
            }
            if (!found)
                continue;
            copy = *found;
            copy.disabledByWindow = false;
            if (copy.shortcut.code)
                FormatShortcutText(copy.shortcut, copy.shortcutText);
        }
        auto at = std::find_if(favorites.buttons.begin(), favorites.buttons.end(),
                               [beforeCustomize](const LTabbedToolBarButton& b) {
                                   return beforeCustomize ? b.command == kToolBarCustomizeCommand
                                                          : (b.flags & kToolBarSpacer) != 0;
                               });
        favorites.buttons.insert(at, copy);
    }
    RequestRepaint();
}

void LTabbedToolBarModel::StoreFavorites(const std::vector<int>& commands)
{
    std::string items;
    for (int command : commands)
        items += std::to_string(command) + ",";
    WriteSettingString(kSettingsCurrentUser, "TabbedToolBar", "Items", items.c_str());
    RebuildFavorites();
}

void LTabbedToolBarModel::OnCommand(int command, int extraDetail)
{
    if (command == kToolBarCustomizeCommand) {
        if (owner)
            owner->Customize(command, extraDetail);
    } else if (command == kToolBarHideShareIcons || command == kToolBarShowShareIcons) {
        SetShareIconsShown(command == kToolBarShowShareIcons);
    }
}

void LTabbedToolBarModel::SetShareIconsShown(bool shown)
{
    shareAllowed = shareVisible = shown;
    for (LToolBarMenuRow& row : shareMenu) {
        if (row.command == kToolBarHideShareIcons)
            row.enabled = shareVisible;
        else if (row.command == kToolBarShowShareIcons)
            row.enabled = !shareVisible;
    }
    RequestRepaint();
}
