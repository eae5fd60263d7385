#pragma once

// Menus of the model: a menu holds items, an item may hold a submenu. Items
// keep their command in the tag; the toolkit decides what a click does.

#include "platform/ui/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class Menu;

class MenuItem : public Object
{
public:
    MenuItem(std::string title, int tag) : title_(std::move(title)), tag_(tag) {}

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsHidden() const { return hidden_; }
    void SetHidden(bool hidden) { hidden_ = hidden; }
    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    bool IsSeparator() const { return separator_; }
    void SetSeparator(bool separator) { separator_ = separator; }
    // Null: the item does nothing when chosen.
    const std::function<void(MenuItem*)>& Action() const { return action_; }
    void SetAction(std::function<void(MenuItem*)> action) { action_ = std::move(action); }

    Menu* GetMenu() const { return menu_; }
    Menu* Submenu() const { return submenu_.get(); }
    void SetSubmenu(Menu* submenu);

    // What choosing the item does: runs its action while it is enabled.
    void Choose();

private:
    friend class Menu;
    std::string title_;
    int tag_;
    bool enabled_ = true, hidden_ = false, checked_ = false, separator_ = false;
    std::function<void(MenuItem*)> action_;
    Menu* menu_ = nullptr;
    Ref<Menu> submenu_;
};

class Menu : public Object
{
public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}
    ~Menu() override;

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    bool AutoenablesItems() const { return autoenables_; }
    void SetAutoenablesItems(bool on) { autoenables_ = on; }

    int ItemCount() const { return int(items_.size()); }
    MenuItem* ItemAt(int index) const;
    int IndexOf(const MenuItem* item) const; // -1 when not here
    // Appends at the end when the index is out of range.
    void InsertItem(MenuItem* item, int index);
    void AddItem(MenuItem* item) { InsertItem(item, ItemCount()); }
    void RemoveItem(MenuItem* item);
    void RemoveAllItems();

    // The item whose submenu this is, and its menu.
    MenuItem* ParentItem() const { return parent_; }
    Menu* Supermenu() const { return parent_ ? parent_->GetMenu() : nullptr; }

private:
    friend class MenuItem;
    std::string title_;
    bool autoenables_ = true;
    std::vector<Ref<MenuItem>> items_;
    MenuItem* parent_ = nullptr;
};

} // namespace plat
