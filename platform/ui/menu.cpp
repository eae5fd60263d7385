#include "platform/ui/menu.h"

#include <algorithm>

namespace plat {

void MenuItem::SetSubmenu(Menu* submenu)
{
    if (submenu_)
        submenu_->parent_ = nullptr;
    submenu_ = submenu;
    if (submenu)
        submenu->parent_ = this;
}

void MenuItem::Choose()
{
    if (enabled_ && !hidden_ && !separator_ && action_) {
        Ref<MenuItem> keep(this); // the action may remove the item
        action_(this);
    }
}

Menu::~Menu()
{
    RemoveAllItems();
}

MenuItem* Menu::ItemAt(int index) const
{
    return index >= 0 && index < ItemCount() ? items_[size_t(index)].get() : nullptr;
}

int Menu::IndexOf(const MenuItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

void Menu::InsertItem(MenuItem* item, int index)
{
    if (!item || item->menu_)
        return;
    if (index < 0 || index > ItemCount())
        index = ItemCount();
    items_.insert(items_.begin() + index, Ref<MenuItem>(item));
    item->menu_ = this;
}

void Menu::RemoveItem(MenuItem* item)
{
    int i = IndexOf(item);
    if (i < 0)
        return;
    item->menu_ = nullptr;
    items_.erase(items_.begin() + i);
}

void Menu::RemoveAllItems()
{
    for (auto& item : items_)
        item->menu_ = nullptr;
    items_.clear();
}

} // namespace plat
