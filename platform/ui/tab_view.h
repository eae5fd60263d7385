#pragma once

// A tab view of the model: items with a label and a page view, one of them
// selected. Every page view stays a subview of the tab view; the unselected
// ones are hidden, so a backend can mirror the pages' controls flat and a
// page keeps living while another one shows. A delegate may refuse a
// selection and hears about it before and after.

#include "platform/ui/view.h"

#include <string>
#include <vector>

namespace platform {

class TabView;

class TabViewItem : public Object
{
public:
    explicit TabViewItem(View* view = nullptr) : view_(view) {}

    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& label);
    View* GetView() const { return view_.get(); }
    TabView* GetTabView() const { return tabView_; }
    // The platform's tab states: 0 selected, 1 in the background.
    int TabState() const;

private:
    friend class TabView;
    std::string label_;
    Ref<View> view_;
    TabView* tabView_ = nullptr; // the tab view holds its items
};

class TabViewDelegate
{
public:
    virtual ~TabViewDelegate() = default;
    virtual bool ShouldSelect(TabView*, TabViewItem*) { return true; }
    virtual void WillSelect(TabView*, TabViewItem*) {}
    virtual void DidSelect(TabView*, TabViewItem*) {}
};

// The platform's tab view types; 0 to 3 show tabs on one side.
enum : int
{
    kTabViewTopTabsBezelBorder = 0,
    kTabViewNoTabsBezelBorder = 4,
    kTabViewNoTabsLineBorder = 5,
    kTabViewNoTabsNoBorder = 6,
};

class TabView : public View
{
public:
    // Room the tab strip and the bezel take around the pages (points).
    static constexpr double kTabStripHeight = 30;
    static constexpr double kBezelInset = 7;
    static constexpr double kBottomInset = 10;

    explicit TabView(Rect frame = {}, int type = kTabViewTopTabsBezelBorder);
    ~TabView() override;

    int Type() const { return type_; }
    void SetType(int type);
    bool ShowsTabs() const { return type_ < kTabViewNoTabsBezelBorder; }

    int Count() const { return int(items_.size()); }
    TabViewItem* ItemAt(int index) const;       // null outside the range
    int IndexOf(const TabViewItem* item) const; // -1 when not an item
    TabViewItem* ItemWithView(const View* view) const;
    // Appends the item; its view becomes a hidden subview. Nothing is
    // selected until someone selects an item.
    void AddItem(TabViewItem* item);
    // At the index (clamped to 0..count).
    void InsertItem(TabViewItem* item, int index);
    void RemoveItem(TabViewItem* item);

    TabViewItem* SelectedItem() const { return selected_; }
    int SelectedIndex() const { return IndexOf(selected_); }
    // False when the item is not ours, is selected already or the delegate
    // refuses.
    bool SelectItem(TabViewItem* item);
    bool SelectItemAt(int index);

    // The page area: the bounds less the tab strip and the bezel.
    Rect ContentRect() const;
    void SetFrame(const Rect& frame) override;

    TabViewDelegate* delegate = nullptr;
    bool darkTheme = false;

protected:
    // Between the delegate's will and did calls, after the views changed.
    virtual void SelectionChanged(TabViewItem* /*old*/, TabViewItem* /*current*/) {}
    // A selection allowed by the delegate is about to happen.
    virtual void SelectionWillChange(TabViewItem* /*next*/) {}

private:
    void PlacePages();
    int type_;
    std::vector<Ref<TabViewItem>> items_;
    TabViewItem* selected_ = nullptr;
};

} // namespace platform
