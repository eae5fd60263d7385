#pragma once

// The toolkit's tab view: pages are views (usually an embedded window's
// content view) wrapped in items. Each page view carries its item's state
// under the tab-item key, so a pane inside an unselected tab does not count
// as shown.

#include "platform/ui/tab_view.h"
#include "toolkit/controls/dark/dark_theme.h"

#include <cstdint>
#include <string>

class LWindow;

class LCocoaTabViewItemImpl : public platform::TabViewItem
{
public:
    using platform::TabViewItem::TabViewItem;
    // The label in the dark appearance, the rectangle in device pixels:
    // false leaves it to the window system, which draws it in the tab
    // view's dark appearance (the system the program behaves as does).
    bool DrawLabelDarkTheme(bool truncate, const LRectangle& rect, platform::Canvas& ctx);
};

class LCocoaTabViewImpl : public platform::TabView, public LDarkThemeHooks
{
public:
    explicit LCocoaTabViewImpl(int type = platform::kTabViewTopTabsBezelBorder) : platform::TabView({}, type) {}

    // Takes the view from its superview into a new item and hides it; a null
    // label leaves the item's label empty.
    void addTab(const char* label, platform::View* page);
    void addTab(const char* label) { insertTab(label, nullptr, Count()); }
    // index from 0 up to the count.
    void insertTab(const char* label, platform::View* page, int index);
    void removeTab(int index);
    std::string getTabLabel(int index) const;
    void setTabLabel(int index, const char* label);
    // Half the room the tab strip and border take, in whole points.
    int getTabHeight() const;
    // Nothing without items; an index past the end selects the last item.
    void selectTab(int index);
    // -1 when nothing is selected.
    int getCurrentTab() const { return SelectedIndex(); }
    int count() const { return Count(); }
    platform::TabViewItem* tabViewItemAtIndex(int index) const { return ItemAt(index); }
    void enableDarkTheme(bool dark);
    // The window system's dark look for the tabs and their labels.
    void EnableDarkThemeForView(bool on) override;

    // Sent before and after every change of tab, programmatic ones too; a
    // negative command is not sent.
    LWindow* pWindow = nullptr;
    int32_t iSelectingCmd = -1;
    int32_t iSelectedCmd = -1;

protected:
    void SelectionChanged(platform::TabViewItem* old, platform::TabViewItem* current) override;
    void SelectionWillChange(platform::TabViewItem* next) override;

private:
    void SendTabCommand(int32_t command);
};

// The toolkit functions of tab views in dialogs.
struct LTabView
{
    static void Create(LWindow* window, int32_t id);
    // 0 when the id names no tab view.
    static int GetCurrentTab(platform::View* view, int32_t id);
    // One tab per label of the null-terminated list, in order.
    static void AddTabs(platform::View* view, int32_t id, const char* const* labels);
    static void SetSelectedCommand(platform::View* view, int32_t id, int32_t command);
    static void SetSelectingCommand(platform::View* view, int32_t id, int32_t command);
    static void SelectTab(platform::View* view, int32_t id, int index);
    static std::string GetTabLabel(platform::View* view, int32_t id, int index);
};
