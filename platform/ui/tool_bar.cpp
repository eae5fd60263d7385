/*
 * Keeps an ordered row of items, turns a width into a frame or an overflow mark for each, and
 * answers pointer and menu queries from that. The layout is not stored: ItemAtPoint and
 * OverflowMenu compute it anew on each call, so a change of items or sizes leaves nothing stale.
 * InsertItem and RemoveItemAt keep items_ and each item's toolbar_ pointer in step, then Relayout
 * has the window lay out its content.
 */
#include "platform/ui/tool_bar.h"

#include "platform/ui/window.h"

#include <algorithm>

namespace platform {

Toolbar::~Toolbar()
{
    // Items are counted references and may outlive the bar, which would leave this plain pointer
    // dangling.
    for (auto& item : items_)
        item->toolbar_ = nullptr;
}

double Toolbar::Height() const
{
    if (items_.empty())
        return emptyHeight_;
    double tallest = 0;
    for (auto& item : items_)
        tallest = std::max(tallest, item->MaxSize().height);
    return tallest + 2 * kVerticalPadding;
}

void Toolbar::SetVisible(bool visible)
{
    ModelChanged();
    if (visible_ == visible)
        return;
    visible_ = visible;
    Relayout();
}

void Toolbar::Relayout()
{
    ModelChanged();
    if (window_)
        window_->LayoutContent();
}

bool Toolbar::InsertItem(const std::string& identifier, int index)
{
    ModelChanged();
    Ref<ToolbarItem> item;
    if (identifier == kToolbarFlexibleSpaceIdentifier || identifier == kToolbarSeparatorIdentifier)
        item = MakeRef<ToolbarItem>(identifier);
    else if (delegate_)
        item = delegate_->ItemForIdentifier(this, identifier, true);
    if (!item)
        return false;
    // An item lives in one tool bar at a time.
    if (Toolbar* old = item->toolbar_)
        if (int at = old->IndexOfItem(item.get()); at >= 0)
            old->RemoveItemAt(at);
    // Items are not duplicated: an earlier item of the identifier makes way.
    if (!item->IsFlexibleSpace() && !item->IsSeparator())
        for (int i = 0; i < int(items_.size()); ++i)
            if (items_[size_t(i)]->Identifier() == identifier) {
                // The removal shifts later items left, so the target moves with them: inserting a
                // new A at 2 into A, B, C removes 0, lowers the index to 1 and gives B, A, C.
                if (i < index)
                    --index;
                RemoveItemAt(i);
                break;
            }
    // Checked after the removal, since the count may have dropped; an index equal to the count is
    // valid and appends.
    if (index < 0 || index > int(items_.size()))
        index = int(items_.size());
    item->toolbar_ = this;
    items_.insert(items_.begin() + index, item);
    Relayout();
    return true;
}

void Toolbar::RemoveItemAt(int index)
{
    ModelChanged();
    if (index < 0 || index >= int(items_.size()))
        return;
    // Holds the item past the erase, so the delegate still gets a live object once the bar has let
    // go of it.
    Ref<ToolbarItem> item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    item->toolbar_ = nullptr;
    if (selected_ == item->Identifier())
        selected_.clear();
    Relayout();
    if (delegate_)
        delegate_->DidRemoveItem(this, item.get());
}

int Toolbar::IndexOfItem(const ToolbarItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

void Toolbar::ValidateVisibleItems()
{
    ModelChanged();
    // A validation may change the items; walk a copy.
    std::vector<Ref<ToolbarItem>> items = items_;
    for (auto& item : items) {
        if (item->IsFlexibleSpace() || item->IsSeparator())
            continue;
        // The enabled state is set first, so that Validate can show the new one.
        if (delegate_)
            item->SetEnabled(delegate_->ValidateItem(this, item.get()));
        item->Validate();
    }
}

double Toolbar::Width() const
{
    // A width of 0 puts every item in the overflow, as not even the margins fit.
    if (!window_)
        return 0;
    return window_->ContentRectForFrame(window_->Frame()).width;
}

std::vector<Toolbar::Placed> Toolbar::Layout(double width) const
{
    std::vector<Placed> out;
    double height = Height();
    auto itemWidth = [](const ToolbarItem& item) {
        if (item.IsFlexibleSpace())
            return 0.0;
        if (item.IsSeparator())
            return 1.0;
        return item.MaxSize().width;
    };
    double needed = 2 * kMargin;
    int shown = 0;
    for (auto& item : items_) {
        needed += itemWidth(*item) + (shown ? kSpacing : 0);
        ++shown;
    }
    // Items that do not fit leave room for the chevron and go to the overflow.
    double limit = needed > width ? width - kOverflowWidth - kMargin : width - kMargin;
    double x = kMargin;
    size_t fit = 0;
    // Counts the leading items that fit; the first that does not sends all after it to the
    // overflow too, even narrower ones. Three items 60 wide need 212: at width 200 the limit is
    // 172 and the right edges are 68, 136 and 204, so two stay.
    for (; fit < items_.size(); ++fit) {
        double w = itemWidth(*items_[fit]);
        double right = x + (fit ? kSpacing : 0) + w;
        if (needed > width && right > limit)
            break;
        x = right;
    }
    int flexible = 0;
    for (size_t i = 0; i < fit; ++i)
        flexible += items_[i]->IsFlexibleSpace() ? 1 : 0;
    // Flexible spaces counted as 0 wide so far and now split the rest. Width 300 with 60, space,
    // 60 ends at 144, leaving 300 - 8 - 144 = 148 for the space.
    double spare = flexible ? std::max(0.0, width - kMargin - x) / flexible : 0;

    x = kMargin;
    for (size_t i = 0; i < items_.size(); ++i) {
        ToolbarItem* item = items_[i].get();
        if (i >= fit) {
            out.push_back({item, {}, true});
            continue;
        }
        if (i)
            x += kSpacing;
        double w = item->IsFlexibleSpace() ? spare : itemWidth(*item);
        double h = item->IsFlexibleSpace() || item->IsSeparator() ? height - 2 * kVerticalPadding
                                                                  : item->MaxSize().height;
        out.push_back({item, {x, (height - h) / 2, w, h}, false});
        x += w;
    }
    return out;
}

ToolbarItem* Toolbar::ItemAtPoint(Point p, Point* local) const
{
    for (const Placed& placed : Layout()) {
        const Rect& f = placed.frame;
        if (placed.overflow || placed.item->IsFlexibleSpace() || placed.item->IsSeparator())
            continue;
        if (p.x >= f.x && p.x < f.x + f.width && p.y >= f.y && p.y < f.y + f.height) {
            if (local)
                *local = {p.x - f.x, p.y - f.y};
            return placed.item;
        }
    }
    return nullptr;
}

Ref<Menu> Toolbar::OverflowMenu() const
{
    Ref<Menu> menu;
    for (const Placed& placed : Layout()) {
        MenuItem* form = placed.item->MenuForm();
        if (!placed.overflow || !form)
            continue;
        if (!menu)
            menu = MakeRef<Menu>();
        // The form stays with its item; the menu shows a copy that acts the same.
        auto copy = MakeRef<MenuItem>(form->Title(), form->Tag());
        copy->SetEnabled(form->IsEnabled() && placed.item->IsEnabled());
        // The action holds its own reference to the form, so it still works if the item is given
        // another form meanwhile.
        copy->SetAction([form = Ref<MenuItem>(form)](MenuItem*) { form->Choose(); });
        menu->AddItem(copy.get());
    }
    return menu;
}

} // namespace platform
