#pragma once

// Menus of the model: a menu holds items, an item may hold a submenu. Items
// keep their command in the tag; the toolkit decides what a click does.

#include "platform/ui/object.h"
#include "platform/ui/screen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;

class Menu;
class Window;
struct Event;

// Key-equivalent characters of keys that type nothing printable.
enum : char16_t
{
    kUpArrowFunctionKey = 0xF700,
    kDownArrowFunctionKey = 0xF701,
    kLeftArrowFunctionKey = 0xF702,
    kRightArrowFunctionKey = 0xF703,
    kF1FunctionKey = 0xF704, // F1 to F20 follow in order
    kHomeFunctionKey = 0xF729,
    kEndFunctionKey = 0xF72B,
    kPageUpFunctionKey = 0xF72C,
    kPageDownFunctionKey = 0xF72D,
    kMenuFunctionKey = 0xF735,
    kHelpFunctionKey = 0xF746,
};

// The key-equivalent character of a virtual key code that has one of its
// own (arrows, F-keys, Home, Delete 8, Escape 27, Return 13, Forward
// Delete 127, ...); 0 for keys that are known by their character.
char16_t FunctionKeyCharacter(uint16_t keyCode);

class MenuItem : public Object
{
public:
    MenuItem(std::string title, int tag) : title_(std::move(title)), tag_(tag) {}

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title)
    {
        title_ = std::move(title);
        ModelChanged();
    }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled)
    {
        if (enabled_ != enabled)
            ModelChanged();
        enabled_ = enabled;
    }
    bool IsHidden() const { return hidden_; }
    void SetHidden(bool hidden)
    {
        if (hidden_ != hidden)
            ModelChanged();
        hidden_ = hidden;
    }
    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    bool IsSeparator() const { return separator_; }
    void SetSeparator(bool separator) { separator_ = separator; }
    // Null: the item does nothing when chosen.
    const std::function<void(MenuItem*)>& Action() const { return action_; }
    void SetAction(std::function<void(MenuItem*)> action) { action_ = std::move(action); }

    // The key that chooses the item: a character (function-key characters
    // for special keys) and modifier flags (kFlagCommand, kFlagShift,
    // kFlagOption, kFlagControl). Empty: none.
    const std::u16string& KeyEquivalent() const { return keyEquivalent_; }
    uint32_t KeyEquivalentModifierMask() const { return keyMask_; }
    void SetKeyEquivalent(std::u16string key, uint32_t mask)
    {
        keyEquivalent_ = std::move(key);
        keyMask_ = mask;
    }
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(std::string tip) { toolTip_ = std::move(tip); }
    // Pictures: beside the title, and for the checked and unchecked states.
    const std::shared_ptr<platform::Image>& Image() const { return image_; }
    void SetImage(std::shared_ptr<platform::Image> image) { image_ = std::move(image); }
    const std::shared_ptr<platform::Image>& OnStateImage() const { return onImage_; }
    const std::shared_ptr<platform::Image>& OffStateImage() const { return offImage_; }
    void SetStateImages(std::shared_ptr<platform::Image> on, std::shared_ptr<platform::Image> off)
    {
        onImage_ = std::move(on);
        offImage_ = std::move(off);
    }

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
    std::u16string keyEquivalent_;
    uint32_t keyMask_ = 0;
    std::string toolTip_;
    std::shared_ptr<platform::Image> image_, onImage_, offImage_;
    Menu* menu_ = nullptr;
    Ref<Menu> submenu_;
};

// Told before a menu shows or is searched for a key equivalent, so the
// owner can bring the items' states up to date. Not owned by the menu.
class MenuDelegate
{
public:
    virtual ~MenuDelegate() = default;
    virtual void MenuNeedsUpdate(Menu* menu) = 0;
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
    bool AllowsContextMenuPlugIns() const { return plugIns_; }
    void SetAllowsContextMenuPlugIns(bool on) { plugIns_ = on; }
    MenuDelegate* Delegate() const { return delegate_; }
    void SetDelegate(MenuDelegate* delegate) { delegate_ = delegate; }
    // Backends call this before the menu shows.
    void WillOpen()
    {
        if (delegate_)
            delegate_->MenuNeedsUpdate(this);
    }

    int ItemCount() const { return int(items_.size()); }
    MenuItem* ItemAt(int index) const;
    int IndexOf(const MenuItem* item) const; // -1 when not here
    // Appends at the end when the index is out of range.
    void InsertItem(MenuItem* item, int index);
    void AddItem(MenuItem* item) { InsertItem(item, ItemCount()); }
    void RemoveItem(MenuItem* item);
    void RemoveAllItems();

    // A deep copy: items with their states, actions and submenus; no
    // supermenu, no delegate, no associations.
    Ref<Menu> Copy() const;

    // The item whose submenu this is, and its menu.
    MenuItem* ParentItem() const { return parent_; }
    Menu* Supermenu() const { return parent_ ? parent_->GetMenu() : nullptr; }

    // The first enabled, visible item, here or in the submenu of an enabled
    // holder, whose key equivalent the key-down event is; null when none.
    // The delegates are told first (each one once). A character that needs
    // Shift ("+") matches without Shift in the mask; letters compare without
    // case and need the mask's Shift exactly.
    MenuItem* ItemForKeyEquivalent(const Event& keyDown);
    // Whether some visible item of the tree answers the key press, enabled
    // or not; tells no delegate.
    bool HasKeyEquivalent(const Event& keyDown) const;
    static bool KeyEquivalentMatches(const MenuItem& item, const Event& keyDown);

    // Shows the menu as a pop-up at a screen point (y up, as window frames)
    // and returns once it has closed, after the chosen item's action ran.
    // Null window: no window owns it.
    void PopUp(Window* window, Point screenPoint);
    // Shows it under a screen rectangle (y up, as window frames): its top
    // left at the rectangle's bottom left, or its bottom left at the top
    // left where it does not fit below. The presenter is handed the bottom
    // left corner and may read the rectangle from PopupAnchor meanwhile.
    void PopUpUnder(Window* window, Rect anchor);
    // The rectangle of the running PopUpUnder; null for a pop-up at a point.
    const Rect* PopupAnchor() const { return hasAnchor_ ? &anchor_ : nullptr; }
    // The size the menu takes when it pops up (points): measured by the
    // backend, else estimated from its visible items.
    Size PopupSize();

private:
    friend class MenuItem;
    std::string title_;
    bool autoenables_ = true;
    bool plugIns_ = true;
    MenuDelegate* delegate_ = nullptr;
    std::vector<Ref<MenuItem>> items_;
    MenuItem* parent_ = nullptr;
    Rect anchor_{};
    bool hasAnchor_ = false;
};

// What shows pop-up menus: the GTK backend, or for headless runs a script.
// It runs while the menu is up and returns the chosen item (null: none);
// without a presenter a pop-up closes at once without a choice.
using MenuPopupPresenter = std::function<MenuItem*(Menu& menu, Window* window, Point screenPoint)>;
void SetMenuPopupPresenter(MenuPopupPresenter presenter);
// What measures a pop-up menu; null: the estimate.
using MenuSizeMeasurer = std::function<Size(Menu& menu)>;
void SetMenuSizeMeasurer(MenuSizeMeasurer measurer);

} // namespace platform
