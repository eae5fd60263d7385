#pragma once

// The toolkit's tab view: pages are views (usually an embedded window's
// content view) wrapped in items. Each page view carries its item's state
// under the tab-item key, so a pane inside an unselected tab does not count
// as shown.

#include "platform/ui/tab_view.h"

class LCocoaTabViewItemImpl : public plat::TabViewItem
{
public:
    using plat::TabViewItem::TabViewItem;
};

class LCocoaTabViewImpl : public plat::TabView
{
public:
    explicit LCocoaTabViewImpl(int type = plat::kTabViewTopTabsBezelBorder) : plat::TabView({}, type) {}

    // Takes the view from its superview into a new item and hides it; a null
    // label leaves the item's label empty.
    void addTab(const char* label, plat::View* page);
    // Nothing without items; an index past the end selects the last item.
    void selectTab(int index);
    // -1 when nothing is selected.
    int getCurrentTab() const { return SelectedIndex(); }
    int count() const { return Count(); }
    plat::TabViewItem* tabViewItemAtIndex(int index) const { return ItemAt(index); }
    void enableDarkTheme(bool dark);

protected:
    void SelectionChanged(plat::TabViewItem* old, plat::TabViewItem* current) override;
};
