#pragma once

// The contents of the main window's tabbed tool bar: tabs of buttons with
// their labels, tool tips, shortcut texts, menu commands and states, and the
// item operations the main window changes them with. Drawing, layout and
// the mouse belong to the bar's painter; this is what it draws.

#include "editor/furniture/toolbar/tool_bar_tables.h"
#include "toolkit/paint/meters/explorer_bar_items.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LGuiImageStates;
namespace platform {
class Menu;
}

inline constexpr int32_t kTabbedToolBarControlId = 2100;
inline constexpr const char* kToolBarOverflowToolTip = "Show the hidden options";
// "File" (hidden) is tab 0, the nine table tabs follow, then Favorites.
inline constexpr int kToolBarHomeTab = 1;
inline constexpr int kToolBarFavoritesTab = 10;
inline constexpr int kToolBarTabCount = 11;
// The Favorites tab's own button: command 95 asks the window to customise.
inline constexpr int32_t kToolBarCustomizeCommand = 95;
inline constexpr int16_t kToolBarCustomizeImage = 363;
inline constexpr const char* kToolBarCustomizeToolTip = "Show or hide toolbar items";
inline constexpr int32_t kToolBarHideShareIcons = 9301;
inline constexpr int32_t kToolBarShowShareIcons = 9302;

struct LTabbedToolBarButton
{
    int32_t command = 0;
    uint32_t menuCommand = 0; // posted by the arrow part or, for drop-downs, the whole button
    int16_t image = 0;
    char label[260] = {};
    char toolTip[260] = {};
    int32_t left = 0, width = 0, top = 0, height = 0; // pixels, set by the layout
    uint32_t flags = 0;                               // ToolBarButtonFlags
    bool hovered = false;
    bool pressed = false;
    bool arrowPressed = false;
    bool toolTipShown = false;
    bool enabled = true;  // set when made; nothing clears it
    bool laidOut = false; // fits in the row
    bool hidden = false;
    bool overflow = false;
    bool menuShowing = false;
    bool checked = false;
    bool disabledByWindow = false;
    LKey shortcut;
    char shortcutText[260] = {};
    LGuiSolidPen framePen{false, {LRGBColor::FromBytes(160, 160, 160)}, 1};
    int8_t priority = 0;
};

struct LTabbedToolBarTab
{
    static constexpr uint8_t kHidden = 2;
    static constexpr uint8_t kPressed = 32;

    uint32_t tabCommand = 0;
    std::string name;
    char toolTip[264] = {}; // empty for every built-in tab
    std::vector<LTabbedToolBarButton> buttons;
    int32_t left = 0, width = 0, shrink = 0; // pixels, set by the layout
    uint8_t flags = 0;
    // Button indices by priority (highest first, then position), and the
    // array and count they were built for.
    std::vector<int> fittingOrder;
    const void* fittingArray = nullptr;
    size_t fittingCount = 0;
    bool IsHidden() const { return (flags & kHidden) != 0; }
};

struct ToolBarTabStyle
{
    LGuiSolidPen outline;
    LRGBColor fill;
};

// One item of the share strip and one row of its context menu.
struct LToolBarShareIcon
{
    int32_t command = 0;
    int32_t image = 0;
    std::string toolTip;
    bool enabled = true;
    int32_t x = 0, y = 0; // pixels from the strip's right edge and top
    bool hovered = false, pressed = false, highlighted = false;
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
    LTabbedToolBarModel();
    // Takes itself out of its owner's slot.
    ~LTabbedToolBarModel() override;

    // The main window's slot that holds the bar.
    LTabbedToolBar* owner = nullptr;
    // Links the bar to the window and adds its host view as control 2100.
    void AttachToWindow(LWindow* owner);
    // The geometry for the window's backing scale s and layout units: the
    // tab row trunc(26 s), the button row trunc(24 s + trunc(26 s) + 1) ...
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
    // The first match of every tab; repaints even when no tab holds it.
    void HideCommand(int command);
    // The first match of every tab: the window's disabled state.
    void EnableButton(int command, bool enabled) override;
    // Check buttons at their first match per tab; a radio button is never
    // cleared this way, and checking one clears its tab's other checked radio.
    void CheckButton(int command, bool on) override;
    // Every button with the command (labels cut at 259 bytes).
    void SetButtonLabel(int command, const char* text);
    // The first match of every tab.
    void SetButtonToolTip(int command, const char* text);
    // Every button with the command: the arrow part (or a drop-down's whole
    // button) posts the menu command.
    void SetButtonMenuCommand(int command, uint32_t menuCommand);
    // Every button with the command posts its own id as its menu command.
    void UseOwnMenuCommand(int command);
    // Image of every button with the command.
    void SetButtonImage(int command, int16_t image);
    // Moves a tab to index 2, the tabs between one place on; ignored for
    // an index out of range or 2, or with fewer than 3 tabs.
    void MoveTabToThird(int index);
    // Makes a valid index other than the current one current and sends its
    // tab command to the window at once; then repaints.
    void SelectTab(int index);
    // SelectTab for any index but 0, then the bar is drawn at once.
    void SelectTabAndShow(int index);
    // The window's bubble tip under the command's button on the current tab
    // (or under the overflow button when the button did not fit).
    void ShowBubbleAtButton(int command, const char* text);
    void ShowBubbleAtButtonItem(const LTabbedToolBarButton* button, const char* text);
    // Fills the Favorites tab from "TabbedToolBar"/"Items" (command ids each
    // followed by a comma, -1 a separator): the Customize button, then
    // copies of the first shown button with each id (else the first hidden
    // one); with "Ti6e" the copies come before Customize.
    void RebuildFavorites();
    // Stores the commands as the Favorites list ("%d," each) and rebuilds.
    void StoreFavorites(const std::vector<int>& commands);
    // Key and display text of the first match of every tab.
    void SetButtonShortcut(int command, const LKey& key, const char* text);

    // 95 asks the owner to customise; 9301 and 9302 hide and show the
    // share strip.
    void OnCommand(int command, int extraDetail) override;
    // Shown: the strip is allowed and visible; else neither. "Hide share
    // icons" is enabled exactly while it is visible, "Show share icons"
    // while it is not.
    void SetShareIconsShown(bool shown) override;

    std::vector<LTabbedToolBarTab> tabs;
    uint32_t controlId = kTabbedToolBarControlId;
    LRGBColor background = LRGBColor::FromBytes(48, 48, 48); // the tab row
    LGuiSolidPen tabRulePen{false, {LRGBColor::FromBytes(92, 92, 92)}, 1};
    LGuiSolidPen separatorPen{false, {LRGBColor::FromBytes(160, 160, 160)}, 1};
    ToolBarTabStyle selectedTabStyle{{false, {LRGBColor::FromBytes(92, 92, 92)}, 1},
                                     LRGBColor::FromBytes(55, 56, 64)};
    ToolBarTabStyle hoveredTabStyle{{false, {LRGBColor::FromBytes(0, 137, 255)}, 1},
                                    LRGBColor::FromBytes(85, 170, 255)};
    int currentTab = 0;
    int favoritesTab = -1;
    int hoveredTab = -1;
    int pressedTab = -1;
    std::vector<LToolBarShareIcon> shareIcons;
    std::vector<LToolBarMenuRow> shareMenu;
    bool shareVisible = false;
    bool shareAllowed = true;
    int repaints = 0; // requests to redraw the bar
    int redraws = 0;  // immediate draws

    // Layout and painting (tool_bar_paint.cpp). All in pixels of the bar.
    void Paint(LPaintContext& context) override;
    void OnBackingScaleChanged(double scale) override;
    // Width of the shown tabs with one spacing between each two.
    int MeasureTabs();
    int TabWidth(const LTabbedToolBarTab& tab);
    // Sets a shown button's top, height, width and left; from the left x
    // grows by the width, from the right (always for the overflow button)
    // x shrinks first.
    void LayoutButton(LTabbedToolBarButton& button, bool fromRight, int* x, int top, int height);
    int ButtonWidth(const LTabbedToolBarButton& button);
    // Separators, both groups, the overflow button and fitting by priority
    // for the current tab at the bar's width.
    void LayoutButtonRow(LTabbedToolBarTab& tab);
    void InvalidateShareStrip();
    int HelpIconHit(int x, int y) const;
    bool TabHit(int tab, int x, int y, int tolerance) const;
    // The icon set of an image, loaded on first use; null when it has none.
    LGuiImageStates* IconSet(int image);
    static bool OpenChevronArrows(); // "Uyza"

    // Mouse (tool_bar_mouse.cpp).
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override { OnLButtonDown(x, y); }
    void OnLButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    void OnRButtonDown(int x, int y) override;
    void OnCaptureCancelled();
    // The overflow menu of the current tab: the buttons that did not fit.
    void BuildOverflowMenu(platform::Menu* menu);
    static void DropDownTimerFired(LTabbedToolBarModel* bar);
    // The button whose press posted a menu command, in the bar's pixels: the
    // window that answers the command pops its menu under it. Taken once;
    // false when the command did not come from a press on the bar.
    bool TakeMenuButton(int command, LRectangle* out);

    // "Customize Toolbar" (customize_toolbar_dialog.cpp).
    void Customize() override;

    // Geometry (pixels).
    double scale = 1.0;
    float ux = 0, uy = 0;
    int tabTopMargin = 0, tabHeight = 0, minTabWidth = 0, tabSpacing = 0, iconSize = 0, helpIconSize = 0;
    int tabStripRight = 0, helpIconLeft = 0, helpIconTop = 0;
    LGuiFont tabFont, labelFont;
    double fontScale = 0; // the scale both fonts were made for
    // Mouse state.
    int hoveredHelpIcon = 0, pressedHelpIcon = 0, helpToolTipIcon = 0;
    bool pressedInside = false;
    bool mouseHeld = false;
    LTabbedToolBarButton* capturedButton = nullptr;
    // Share strip layout.
    int shareRight = 0, shareTop = 0, shareWidth = 0, shareItemWidth = 0;
    int shareHovered = -1, sharePrevious = -1, sharePressed = -1;
    double shareScale = 0; // the scale the items were laid out for
    LTimerCallBack<LTabbedToolBarModel> dropDownTimer{this, &LTabbedToolBarModel::DropDownTimerFired};
    int32_t menuButtonCommand = 0;
    LRectangle menuButton{};

private:
    void RequestRepaint();
    void LayOutShareItems();
    void RebuildFonts();
    void PaintButton(LPaintContext& pc, LTabbedToolBarButton& button);
    void InvalidateButton(const LTabbedToolBarButton& button);
    void SetBarToolTip(const char* text);
    bool InButtonRow(int y) const;
    std::map<int, std::unique_ptr<LGuiImageStates>> iconSets_;
};

// When the overflow menu last closed, on a monotonic clock (milliseconds).
int64_t ToolBarOverflowClosedAt();
