#pragma once

// The contents of the main window's tabbed tool bar: tabs of buttons with
// their labels, tool tips, shortcut texts, menu commands and states, and the
// item operations the main window changes them with. Drawing, layout and
// the mouse belong to the bar's painter; this is what it draws.

#include "editor/furniture/toolbar/tool_bar_tables.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kTabbedToolBarControlId = 2100;
inline constexpr const char* kToolBarOverflowToolTip = "Show the hidden options";

struct LTabbedToolBarButton
{
    int32_t command = 0;
    uint32_t menuCommand = 0; // posted by the arrow part or, for drop-downs, the whole button
    int16_t image = 0;
    char label[260] = {};
    char toolTip[260] = {};
    uint32_t flags = 0;  // ToolBarButtonFlags
    bool enabled = true; // set when made; nothing clears it
    bool hidden = false;
    bool overflow = false;
    bool checked = false;
    bool disabledByWindow = false;
    LKey shortcut;
    char shortcutText[260] = {};
    int8_t priority = 0;
};

struct LTabbedToolBarTab
{
    static constexpr uint8_t kHidden = 2;

    uint32_t tabCommand = 0;
    std::string name;
    std::vector<LTabbedToolBarButton> buttons;
    uint8_t flags = 0;
    bool IsHidden() const { return (flags & kHidden) != 0; }
};

// One item of the share strip and one row of its context menu.
struct LToolBarShareIcon
{
    int32_t command = 0;
    int32_t image = 0;
    std::string toolTip;
    bool enabled = true;
};
struct LToolBarMenuRow
{
    int32_t command = 0; // -1 title, 0 separator
    std::string text;
    int32_t image = 0;
    bool enabled = true;
};

class LTabbedToolBarModel : public LTabbedToolBarPrivate
{
public:
    LTabbedToolBarModel() = default;
    // Takes itself out of its owner's slot.
    ~LTabbedToolBarModel() override;
    LTabbedToolBarModel(const LTabbedToolBarModel&) = delete;
    LTabbedToolBarModel& operator=(const LTabbedToolBarModel&) = delete;
    LTabbedToolBarModel(LTabbedToolBarModel&&) = default;
    LTabbedToolBarModel& operator=(LTabbedToolBarModel&&) = default;

    // The main window's slot that holds the bar.
    LTabbedToolBar* owner = nullptr;
    // Links the bar to the window and adds its host view as control 2100.
    void AttachToWindow(LWindow* owner);
    // The bar's heights for the window's backing scale s: the tab row
    // trunc(26 s), the button row trunc(24 s + trunc(26 s) + 1).
    void Refresh() override;

    // Building.
    void ReserveTabs(size_t count) { tabs.reserve(count); }
    LTabbedToolBarTab& AddTab(uint32_t tabCommand, const char* name, bool hidden);
    // One button per descriptor, then the spacer and the overflow button.
    void AddTableTab(const ToolBarTabDescriptor& table);
    static void AppendSpacerAndOverflow(LTabbedToolBarTab& tab);
    int TabCount() const { return int(tabs.size()); }

    // The first button with the command from *tab on: on success *tab is
    // that button's tab and *button its index. False for a start tab out
    // of range or when no later tab holds the command.
    bool FindButton(int command, int* tab, int* button) const;
    LTabbedToolBarButton* FindButton(int command, int firstTab = 0);

    // The first match from firstTab on.
    void SetButtonHidden(int firstTab, int command, bool hidden) override;
    // The first match of every tab.
    void HideInEveryTab(int command);
    // The first match of every tab: the window's disabled state.
    void EnableButton(int command, bool enabled) override;
    // Check buttons at their first match per tab; a radio button is never
    // cleared this way, and checking one clears its tab's other checked radio.
    void SetButtonChecked(int command, bool on) override;
    // Every button with the command (labels cut at 259 bytes).
    void SetButtonText(int command, const char* text);
    // The first match of every tab.
    void SetButtonToolTip(int command, const char* text);
    // Every button with the command: the arrow part posts the drop-down id.
    void SetDropDownCommand(int command, uint32_t dropDown);
    // Every button with the command posts its own id as a drop-down.
    void SetWholeButtonDropDown(int command);
    // Image of every button with the command.
    void SetButtonImage(int command, int16_t image);
    // Moves a tab to index 2, the tabs between one place on; ignored for
    // an index out of range or 2, or with fewer than 3 tabs.
    void MoveTabToThird(int index);
    // Selects a valid index other than the current one and sends its tab
    // command to the window; 0 leaves the selection as it is.
    void SelectTab(int index);
    // Fills the Favorites tab from "TabbedToolBar"/"Items" (command ids each
    // followed by a comma, -1 a separator): copies of the first shown button
    // with each id (else the first hidden one), before the tab's spacer.
    void LoadFavoriteItems();
    // Key and display text of the first match of every tab.
    void SetButtonShortcut(int command, const LKey& key, const char* text);

    std::vector<LTabbedToolBarTab> tabs;
    int currentTab = 0;
    int favoritesTab = -1;
    std::vector<LToolBarShareIcon> shareIcons;
    std::vector<LToolBarMenuRow> shareMenu;
    int repaints = 0; // requests to redraw the bar

private:
    void RequestRepaint();
};
