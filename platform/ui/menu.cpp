/*
 * Implements the menu tree, the matching of key presses against it, and pop-up display through a
 * replaceable presenter. Menus own their items and items own their submenus through Refs, while
 * the links back up are plain pointers that the code here sets and clears along with them. A key
 * search or a pop-up first lets the delegate update the items. The search only returns the item it
 * finds, whereas PopUp also runs the chosen item's action.
 */
#include "platform/ui/menu.h"

#include "platform/ui/event_keys.h"

#include <algorithm>

namespace platform {

namespace {

MenuPopupPresenter& Presenter()
{
    static MenuPopupPresenter presenter;
    return presenter;
}

// Caps Lock and other flags are masked out on both sides, so they cannot stop a match.
constexpr uint32_t kKeyMaskFlags = kFlagCommand | kFlagShift | kFlagOption | kFlagControl;

} // namespace

char16_t FunctionKeyCharacter(uint16_t keyCode)
{
    // F1 to F20 by virtual key code.
    static constexpr uint16_t kFKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                          103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    // The position in the table gives the character: code 99 is at index 2, so it yields
    // kF1FunctionKey + 2, the one for F3.
    for (size_t i = 0; i < sizeof kFKeys / sizeof kFKeys[0]; ++i)
        if (kFKeys[i] == keyCode)
            return char16_t(kF1FunctionKey + i);
    switch (keyCode) {
    case 51:
        return 8;
    case 53:
        return 27;
    case 36:
        return 13;
    case 117:
        return 127;
    case 126:
        return kUpArrowFunctionKey;
    case 125:
        return kDownArrowFunctionKey;
    case 123:
        return kLeftArrowFunctionKey;
    case 124:
        return kRightArrowFunctionKey;
    case 115:
        return kHomeFunctionKey;
    case 119:
        return kEndFunctionKey;
    case 116:
        return kPageUpFunctionKey;
    case 121:
        return kPageDownFunctionKey;
    case 114:
        return kHelpFunctionKey;
    case 110:
        return kMenuFunctionKey;
    default:
        return 0;
    }
}

void MenuItem::SetSubmenu(Menu* submenu)
{
    ModelChanged();
    // The old submenu is detached before the assignment below, which may release its last
    // reference.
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
    // Items can outlive the menu through other references, so their back pointers must be cleared.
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
    ModelChanged();
    // An item belongs to one menu at a time: one that already has a menu stays there, and must be
    // removed before it can be inserted elsewhere.
    if (!item || item->menu_)
        return;
    if (index < 0 || index > ItemCount())
        index = ItemCount();
    items_.insert(items_.begin() + index, Ref<MenuItem>(item));
    item->menu_ = this;
}

void Menu::RemoveItem(MenuItem* item)
{
    ModelChanged();
    int i = IndexOf(item);
    if (i < 0)
        return;
    // Cleared before the erase, which may destroy the item.
    item->menu_ = nullptr;
    items_.erase(items_.begin() + i);
}

void Menu::RemoveAllItems()
{
    ModelChanged();
    for (auto& item : items_)
        item->menu_ = nullptr;
    items_.clear();
}

Ref<Menu> Menu::Copy() const
{
    auto copy = MakeRef<Menu>(title_);
    copy->autoenables_ = autoenables_;
    copy->plugIns_ = plugIns_;
    for (const auto& item : items_) {
        auto c = MakeRef<MenuItem>(item->title_, item->tag_);
        c->enabled_ = item->enabled_;
        c->hidden_ = item->hidden_;
        c->checked_ = item->checked_;
        c->separator_ = item->separator_;
        // The action is copied along, but when run from the copy it receives the copied item, not
        // the original. Images are shared rather than duplicated.
        c->action_ = item->action_;
        c->keyEquivalent_ = item->keyEquivalent_;
        c->keyMask_ = item->keyMask_;
        c->toolTip_ = item->toolTip_;
        c->image_ = item->image_;
        c->onImage_ = item->onImage_;
        c->offImage_ = item->offImage_;
        // The temporary Ref keeps the copied submenu alive until SetSubmenu has stored its own
        // reference.
        if (item->submenu_)
            c->SetSubmenu(item->submenu_->Copy().get());
        copy->AddItem(c.get());
    }
    return copy;
}

bool Menu::KeyEquivalentMatches(const MenuItem& item, const Event& e)
{
    const std::u16string& key = item.KeyEquivalent();
    if (key.size() != 1 || e.type != EventType::KeyDown)
        return false;
    char16_t want = key[0];
    uint32_t flags = e.modifierFlags & kKeyMaskFlags;
    uint32_t mask = item.KeyEquivalentModifierMask() & kKeyMaskFlags;
    // A key with a function-key character is decided here alone; what it typed is not looked at.
    if (char16_t fk = FunctionKeyCharacter(e.keyCode))
        return fk == want && mask == flags;
    char16_t typed = e.charactersIgnoringModifiers.empty() ? 0 : e.charactersIgnoringModifiers[0];
    if (typed == 0)
        return false;
    // Case in the item's key does not imply Shift: "S" with only Command in the mask matches
    // Command+S but not Command+Shift+S, which needs Shift in the mask as well.
    if (UnicharToUpper(want) != UnicharToLower(want)) // a letter: Shift must be asked for
        return UnicharToLower(typed) == UnicharToLower(want) && mask == flags;
    if (typed != want)
        return false;
    if (mask == flags)
        return true;
    // "+" typed with Shift matches a "+" that does not ask for Shift.
    bool shiftMakesIt = (flags & kFlagShift) && KeyboardLayout::Translate(e.keyCode, 0) != typed;
    // Where the unshifted key gives "=", Command+Shift typing "+" matches an item "+" with only
    // Command: Shift changed the character, so it is taken out of the flags before comparing.
    return shiftMakesIt && mask == (flags & ~uint32_t(kFlagShift));
}

namespace {

// Searches depth first in item order, testing an item before its submenu. A delegate is told when
// its first menu is reached, so menus after the match, or under a hidden or disabled item, are not
// updated. One shared by several menus is told only for the first of them.
MenuItem* FindKeyEquivalent(Menu* menu, const Event& e, std::vector<MenuDelegate*>& told)
{
    if (MenuDelegate* d = menu->Delegate(); d && std::find(told.begin(), told.end(), d) == told.end()) {
        told.push_back(d);
        d->MenuNeedsUpdate(menu);
    }
    // The delegate may change the items: walk a copy.
    std::vector<Ref<MenuItem>> items;
    // Copying starts after the delegate call, so items it has just added are searched too; the
    // Refs keep each one alive while delegates of submenus run.
    for (int i = 0; i < menu->ItemCount(); ++i)
        items.emplace_back(menu->ItemAt(i));
    for (auto& item : items) {
        if (item->IsHidden() || item->IsSeparator() || !item->IsEnabled())
            continue;
        if (Menu::KeyEquivalentMatches(*item, e))
            return item.get();
        if (Menu* sub = item->Submenu())
            if (MenuItem* found = FindKeyEquivalent(sub, e, told))
                return found;
    }
    return nullptr;
}

} // namespace

bool Menu::HasKeyEquivalent(const Event& keyDown) const
{
    for (const auto& item : items_) {
        // Disabled items are not skipped here, unlike in FindKeyEquivalent, and submenus of
        // disabled holders are searched too.
        if (item->IsHidden() || item->IsSeparator())
            continue;
        if (KeyEquivalentMatches(*item, keyDown) ||
            (item->Submenu() && item->Submenu()->HasKeyEquivalent(keyDown)))
            return true;
    }
    return false;
}

MenuItem* Menu::ItemForKeyEquivalent(const Event& keyDown)
{
    if (keyDown.type != EventType::KeyDown)
        return nullptr;
    Ref<Menu> keep(this);
    std::vector<MenuDelegate*> told;
    return FindKeyEquivalent(this, keyDown, told);
}

void Menu::PopUp(Window* window, Point screenPoint)
{
    Ref<Menu> keep(this);
    WillOpen();
    // Taken by value, so replacing the presenter while the menu is up does not destroy the
    // function that is running.
    MenuPopupPresenter presenter = Presenter();
    if (!presenter)
        return;
    MenuItem* chosen = presenter(*this, window, screenPoint);
    if (chosen) {
        // The action may drop the menu's items, so the chosen one is held until Choose returns.
        Ref<MenuItem> hold(chosen);
        chosen->Choose();
    }
}

void Menu::PopUpUnder(Window* window, Rect anchor)
{
    Ref<Menu> keep(this);
    // Saved and restored because this menu may be popped up again while it is already up; the
    // outer call then gets its own rectangle back. The anchor stays set through the chosen item's
    // action, as PopUp returns only after that.
    const bool had = hasAnchor_;
    const Rect before = anchor_;
    anchor_ = anchor;
    hasAnchor_ = true;
    PopUp(window, {anchor.x, anchor.y});
    anchor_ = before;
    hasAnchor_ = had;
}

namespace {

MenuSizeMeasurer& Measurer()
{
    static MenuSizeMeasurer measurer;
    return measurer;
}

} // namespace

Size Menu::PopupSize()
{
    if (Measurer())
        return Measurer()(*this);
    // Without a backend: rows of 22 points (separators 9), 7 points a
    // character plus room for marks and a submenu arrow.
    constexpr double kRow = 22, kSeparator = 9, kChar = 7, kPad = 48;
    // Visible items "Open" and "Save as" with a separator between them give a height of 22 + 9 +
    // 22 = 53 and a width of 7 * 7 + 48 = 97. With no visible items the size stays 0 by 0.
    Size size{0, 0};
    for (const auto& item : items_) {
        if (item->IsHidden())
            continue;
        size.height += item->IsSeparator() ? kSeparator : kRow;
        size.width = std::max(size.width, double(item->Title().size()) * kChar + kPad);
    }
    return size;
}

void SetMenuSizeMeasurer(MenuSizeMeasurer measurer)
{
    Measurer() = std::move(measurer);
}

void SetMenuPopupPresenter(MenuPopupPresenter presenter)
{
    Presenter() = std::move(presenter);
}

} // namespace platform
