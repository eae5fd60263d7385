#include "platform/ui/tab_view.h"

#include "platform/ui/controls.h"

#include <algorithm>

namespace platform {

void TabViewItem::SetLabel(const std::string& label)
{
    label_ = label;
    if (tabView_) {
        tabView_->SetNeedsDisplay();
        ControlChanged(tabView_);
    }
}

int TabViewItem::TabState() const
{
    return tabView_ && tabView_->SelectedItem() == this ? 0 : 1;
}

TabView::TabView(Rect frame, int type) : View(frame), type_(type) {}

TabView::~TabView()
{
    for (auto& item : items_)
        item->tabView_ = nullptr;
}

void TabView::SetType(int type)
{
    type_ = type;
    PlacePages();
    ControlChanged(this);
}

TabViewItem* TabView::ItemAt(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TabView::IndexOf(const TabViewItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

TabViewItem* TabView::ItemWithView(const View* view) const
{
    for (auto& item : items_)
        if (view && item->GetView() == view)
            return item.get();
    return nullptr;
}

void TabView::AddItem(TabViewItem* item)
{
    InsertItem(item, Count());
}

void TabView::InsertItem(TabViewItem* item, int index)
{
    if (!item || item->tabView_)
        return;
    index = std::clamp(index, 0, Count());
    items_.emplace(items_.begin() + index, item);
    item->tabView_ = this;
    if (View* page = item->GetView()) {
        page->RemoveFromSuperview();
        page->SetHidden(true);
        AddSubview(page);
        page->SetFrame(ContentRect());
    }
    ControlChanged(this);
}

void TabView::RemoveItem(TabViewItem* item)
{
    int index = IndexOf(item);
    if (index < 0)
        return;
    Ref<TabViewItem> keep(item);
    items_.erase(items_.begin() + index);
    item->tabView_ = nullptr;
    if (View* page = item->GetView(); page && page->Superview() == this)
        page->RemoveFromSuperview();
    if (selected_ == item) {
        // The neighbour takes over, as when the platform removes the selected tab.
        selected_ = ItemAt(std::min(index, Count() - 1));
        if (selected_ && selected_->GetView())
            selected_->GetView()->SetHidden(false);
        SelectionChanged(item, selected_);
    }
    ControlChanged(this);
}

bool TabView::SelectItem(TabViewItem* item)
{
    if (IndexOf(item) < 0 || item == selected_)
        return false;
    Ref<TabView> keepSelf(this);
    Ref<TabViewItem> keep(item);
    if (delegate && !delegate->ShouldSelect(this, item))
        return false;
    SelectionWillChange(item);
    if (IndexOf(item) < 0)
        return false;
    if (delegate)
        delegate->WillSelect(this, item);
    if (IndexOf(item) < 0)
        return false; // the delegate removed it
    TabViewItem* old = selected_;
    if (old && old->GetView())
        old->GetView()->SetHidden(true);
    selected_ = item;
    if (View* page = item->GetView()) {
        page->SetFrame(ContentRect());
        page->SetHidden(false);
    }
    SelectionChanged(old, item);
    SetNeedsDisplay();
    ControlChanged(this);
    if (delegate)
        delegate->DidSelect(this, item);
    return true;
}

bool TabView::SelectItemAt(int index)
{
    return SelectItem(ItemAt(index));
}

Rect TabView::ContentRect() const
{
    Rect b = Bounds();
    if (type_ == kTabViewNoTabsNoBorder)
        return b;
    double top = ShowsTabs() ? kTabStripHeight : kBezelInset;
    Rect r{b.x + kBezelInset, b.y + top, b.width - 2 * kBezelInset, b.height - top - kBottomInset};
    r.width = std::max<decltype(r.width)>(0, r.width);
    r.height = std::max<decltype(r.height)>(0, r.height);
    return r;
}

void TabView::SetFrame(const Rect& frame)
{
    View::SetFrame(frame);
    PlacePages();
    ControlChanged(this);
}

void TabView::PlacePages()
{
    Rect content = ContentRect();
    for (auto& item : items_)
        if (View* page = item->GetView(); page && page->Superview() == this)
            page->SetFrame(content);
}

} // namespace platform
