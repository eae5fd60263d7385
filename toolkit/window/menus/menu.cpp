/*
 * Builds menus, carries choices from them to windows, and maintains the application's menu bar.
 * Commands are the link: items carry them as tags, lookups walk the menu tree for them, and
 * HandleItemClick sends them to a paint control, the window of an open popup, or the window
 * associated with the item's menu. LMenu adds shortcut lookup and table-driven building on top of
 * LCocoaMenuImpl. The popup target and the main menu record are shared state, so popups save and
 * restore the former, and InstallMainMenuDelegate has to follow SetMainMenu, which drops the
 * current delegate.
 */
#include "toolkit/window/menus/menu.h"

#include "core/text/utf_conversion.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>

void CleanMenuTitle(const char* title, char out[kMenuTitleSize])
{
    StripMenuMnemonics(out, title ? title : "");
    // A cut at the length limit never leaves half a UTF-8 sequence.
    size_t n = std::strlen(out);
    // Only a result that fills all 259 bytes can have been cut by the limit; a shorter one ended
    // by itself or at a tab.
    if (n + 1 < kMenuTitleSize)
        return;
    // Steps back over continuation bytes to the start of the last character and compares the bytes
    // present with the length its lead byte announces. If a two-byte character starts at index
    // 258, one byte is there but two are needed, so the text ends at 258. A complete last
    // character stays.
    size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(out[i - 1]) & 0xC0) == 0x80)
        --i;
    if (i > 0 && static_cast<unsigned char>(out[i - 1]) >= 0xC0) {
        unsigned char lead = static_cast<unsigned char>(out[i - 1]);
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (n - (i - 1) < need)
            out[i - 1] = 0;
    }
}

namespace {

std::string Clean(const char* title)
{
    char text[kMenuTitleSize];
    CleanMenuTitle(title, text);
    return text;
}

// Collects the matches before calling f, so f may change the items without disturbing the search.
template <class F> void ForEachItem(platform::Menu* menu, int32_t command, F f)
{
    std::vector<platform::MenuItem*> items;
    LCocoaMenuImpl::FindItems(menu, command, &items);
    for (platform::MenuItem* item : items)
        f(item);
}

} // namespace

platform::Ref<platform::Menu> LCocoaMenuImpl::CreateMenu(const char* title)
{
    auto menu = platform::MakeRef<platform::Menu>(Clean(title));
    // Automatic enabling is off, so the states set through EnableItem and EnableItems stay in
    // force.
    menu->SetAutoenablesItems(false);
    menu->SetAllowsContextMenuPlugIns(false);
    return menu;
}

platform::Ref<platform::MenuItem> LCocoaMenuImpl::CreateItem(int32_t command, const char* title)
{
    // All negative commands fold into -1, and such items get no action. Command 0 does get one.
    auto item = platform::MakeRef<platform::MenuItem>(Clean(title), command < 0 ? -1 : command);
    if (command >= 0)
        item->SetAction(&LCocoaMenuImpl::HandleItemClick);
    return item;
}

platform::MenuItem* LCocoaMenuImpl::AddItem(platform::Menu* menu, int32_t command, const char* title)
{
    return InsertItem(menu, command, menu ? menu->ItemCount() : 0, title);
}

platform::MenuItem* LCocoaMenuImpl::InsertItem(platform::Menu* menu, int32_t command, int index, const char* title)
{
    if (!menu)
        return nullptr;
    auto item = CreateItem(command, title);
    menu->InsertItem(item.get(), index);
    // The pointer is borrowed: the local reference ends here and the menu is what keeps the item.
    return item.get();
}

void LCocoaMenuImpl::AddSeparator(platform::Menu* menu)
{
    if (!menu)
        return;
    // Separators carry tag 0, so a search for command 0 finds them as well.
    auto item = platform::MakeRef<platform::MenuItem>(std::string(), 0);
    item->SetSeparator(true);
    menu->AddItem(item.get());
}

platform::MenuItem* LCocoaMenuImpl::AddSubmenu(platform::Menu* menu, const char* title, platform::Menu* submenu)
{
    if (!menu || !submenu)
        return nullptr;
    platform::Ref<platform::Menu> attach(submenu);
    // A menu can hang under one parent only, so one that is already attached is copied. Later
    // changes must then go through the returned item's Submenu, because the caller's menu is not
    // the one shown.
    if (submenu->Supermenu())
        attach = submenu->Copy();
    auto item = CreateItem(-1, title);
    item->SetSubmenu(attach.get());
    menu->AddItem(item.get());
    return item.get();
}

bool LCocoaMenuImpl::RemoveItem(platform::Menu* menu, int32_t command)
{
    std::vector<platform::MenuItem*> items;
    FindItems(menu, command, &items);
    // Holds all matches until the loop is done. A match may sit in the submenu of another match,
    // and removing the outer one could otherwise free the inner one before its turn.
    std::vector<platform::Ref<platform::MenuItem>> keep(items.begin(), items.end());
    for (platform::MenuItem* item : items)
        if (item->GetMenu())
            item->GetMenu()->RemoveItem(item);
    return !items.empty();
}

void LCocoaMenuImpl::FindItems(platform::Menu* menu, int32_t command, std::vector<platform::MenuItem*>* out)
{
    // -1 marks submenu holders and items without a command, so it is not accepted as something to
    // search for.
    if (!menu || !out || command == -1)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        // An item is listed before the contents of its submenu, which fixes the order
        // FindFirstItem depends on.
        if (item->Tag() == command)
            out->push_back(item);
        FindItems(item->Submenu(), command, out);
    }
}

platform::MenuItem* LCocoaMenuImpl::FindFirstItem(platform::Menu* menu, int32_t command)
{
    std::vector<platform::MenuItem*> items;
    FindItems(menu, command, &items);
    return items.empty() ? nullptr : items.front();
}

void LCocoaMenuImpl::EnableItem(platform::Menu* menu, int32_t command, bool enabled)
{
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetEnabled(enabled); });
}

// Looks at the first match only, although EnableItem sets all of them. A command without an item
// counts as disabled.
bool LCocoaMenuImpl::IsItemEnabled(platform::Menu* menu, int32_t command)
{
    platform::MenuItem* item = FindFirstItem(menu, command);
    return item && item->IsEnabled();
}

void LCocoaMenuImpl::EnableItems(platform::Menu* menu, bool enabled)
{
    if (!menu)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i)
        menu->ItemAt(i)->SetEnabled(enabled);
}

void LCocoaMenuImpl::CheckItem(platform::Menu* menu, int32_t command, bool checked)
{
    // An id in two menus (Live FFT Display in Tools and View) ticks in both.
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetChecked(checked); });
}

void LCocoaMenuImpl::ShowItem(platform::Menu* menu, int32_t command, bool visible)
{
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetHidden(!visible); });
}

void LCocoaMenuImpl::SetItemTitle(platform::Menu* menu, int32_t command, const char* title)
{
    std::string text = Clean(title);
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetTitle(text); });
}

bool LCocoaMenuImpl::GetItemTitle(platform::Menu* menu, int32_t command, char out[kMenuTitleSize])
{
    platform::MenuItem* item = FindFirstItem(menu, command);
    if (!item)
        return false;
    std::strncpy(out, item->Title().c_str(), kMenuTitleSize - 1);
    // strncpy writes no terminator when the title fills the buffer, so it is set here.
    out[kMenuTitleSize - 1] = 0;
    return true;
}

namespace {

// The window whose popup is open. It overrides the window associated with the chosen item's menu.
LWindow* gPopupWindow = nullptr;
// While set, it receives the choices from menus ahead of any window, and opening a popup leaves
// gPopupWindow as it is.
LPaintControlInput* gPopupPaintControl = nullptr;

} // namespace

LWindow* LCocoaMenuImpl::CurrentPopupMenuWindow()
{
    return gPopupWindow;
}

void LCocoaMenuImpl::SetCurrentPopupMenuWindow(LWindow* window)
{
    gPopupWindow = window;
}

LPaintControlInput* LCocoaMenuImpl::CurrentPopupMenuPaintControl()
{
    return gPopupPaintControl;
}

void LCocoaMenuImpl::SetCurrentPopupMenuPaintControl(LPaintControlInput* control)
{
    gPopupPaintControl = control;
}

// Picks one receiver in a fixed order: the popup's paint control, then the popup's window, then
// the window associated with the item's own menu. The last is looked up on the menu that directly
// holds the item, so submenus need their own association.
void LCocoaMenuImpl::HandleItemClick(platform::MenuItem* item)
{
    if (!item)
        return;
    if (gPopupPaintControl) {
        gPopupPaintControl->OnCommand(item->Tag(), 0);
        return;
    }
    LWindow* window = gPopupWindow ? gPopupWindow : GetMenuWindow(item->GetMenu());
    if (!window || !window->IsAlive())
        return;
    // The edit field gives up the focus before the command is sent.
    if (IsEditingText())
        LoseEditControlFocus(window->view.get());
    // A key equivalent reaches the window's own key handling first.
    const platform::Event* e = platform::Application::Shared().CurrentEvent();
    auto* base = dynamic_cast<LCocoaViewBase*>(window->view.get());
    LKeyHandler* handler = base ? base->KeyHandler() : nullptr;
    if (e && e->type == platform::EventType::KeyDown && handler) {
        // The last-key record is updated before any handler runs, and the handlers get a copy of
        // it.
        LKey& last = LastKeyRecord();
        last = LKey::Unpack(TranslateKeyEvent(*e));
        LKey key = last;
        // A handler that takes the key ends the matter, and the menu command is not sent.
        if (e->isRepeat ? handler->OnKeyRepeat(key) : handler->OnKeyDown(key))
            return;
        // Bit 1 is Command. With it held the key is not offered as typed text.
        if (!(key.Modifiers() & 1) &&
            handler->OnChar(static_cast<signed char>(LKey::GetCharacter(key) & 0xFF)))
            return;
        // The key handlers run window code that may have closed the window, so it is checked again
        // before the command is sent.
        if (!window->IsAlive())
            return;
    }
    SendCommandWithExtraDetail(window->view.get(), item->Tag(), 0, window);
}

// Stores the window on this menu and on the submenus present now; one attached later needs a call
// of its own. The window is kept as a plain pointer value, so the association does not own it.
void AssociateWindowWithMenuTree(platform::Menu* menu, LWindow* window)
{
    if (!menu)
        return;
    LAssociatedData::SetData(menu, reinterpret_cast<uint64_t>(window), &kOwnerWindowKey);
    for (int i = 0; i < menu->ItemCount(); ++i)
        AssociateWindowWithMenuTree(menu->ItemAt(i)->Submenu(), window);
}

LWindow* GetMenuWindow(const platform::Menu* menu)
{
    return menu ? reinterpret_cast<LWindow*>(LAssociatedData::GetData(menu, &kOwnerWindowKey)) : nullptr;
}

namespace {

// The modifier bits as LKey::Modifiers returns them. They differ from the platform's flags, which
// GetKeyEquivalentForLKey translates to.
enum : uint8_t
{
    kModCommand = 0x01,
    kModShift = 0x02,
    kModOption = 0x08,
    kModControl = 0x10,
};

// Space counts as not printable here, as do the control ranges and 0xF700 to 0xF8FF, which macOS
// uses for function keys. FormatShortcutText shows such keys by name.
bool IsPrintable(uint32_t ch)
{
    return ch > 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && !(ch >= 0xF700 && ch <= 0xF8FF);
}

void AppendUtf8(std::string& s, uint32_t ch)
{
    // The converter takes zero-terminated text, hence the second element. Eight bytes hold the
    // longest UTF-8 sequence and its terminator.
    const uint32_t one[2] = {ch, 0};
    char bytes[8];
    UTF32ToUTF8(bytes, one, sizeof bytes);
    s += bytes;
}

// True when the key prints a different character with Shift, so the
// shifted character already says Shift ("+" rather than Shift-"=").
bool ShiftChangesCharacter(const LKey& key)
{
    uint32_t ch = LKey::GetCharacter(key);
    if (!IsPrintable(ch) || !GetKeyboardLayoutData())
        return false;
    // A code above 0xFFFFFF has a key code in its top byte; otherwise the key is looked up from
    // the character.
    uint16_t vk = key.code > 0xFFFFFF ? key.KeyCode() : FindKeyCodeForCharacter(uint16_t(ch));
    // Upper-casing both sides makes letters compare equal, so "a" with Shift does not count as a
    // change while "=" turning into "+" does. A zero from either translation also means no change.
    uint32_t plain = std::towupper(TranslateKeyCode(vk, 0));
    uint32_t shifted = std::towupper(TranslateKeyCode(vk, 0x200));
    return plain && shifted && plain != shifted;
}

// Names keys that have no printable character, by virtual key code.
const char* KeyName(int vk)
{
    struct Name
    {
        int vk;
        const char* name;
    };
    static const Name names[] = {
        {36, "Return"},  {76, "Enter"},      {115, "Home"},       {48, "Tab"},      {96, "F5"},
        {97, "F6"},      {98, "F7"},         {100, "F8"},         {101, "F9"},      {116, "Page Up"},
        {49, "Space"},   {120, "F2"},        {99, "F3"},          {118, "F4"},      {122, "F1"},
        {117, "Delete"}, {51, "Backspace"},  {109, "F10"},        {103, "F11"},     {111, "F12"},
        {119, "End"},    {53, "Escape"},     {105, "F13"},        {107, "F14"},     {113, "F15"},
        {106, "F16"},    {121, "Page Down"}, {57, "Caps Lock"},   {64, "F17"},      {79, "F18"},
        {80, "F19"},     {90, "F20"},        {123, "Left"},       {71, "Num Lock"}, {110, "Menu"},
        {124, "Right"},  {72, "Volume Up"},  {73, "Volume Down"}, {74, "Mute"},     {114, "Help"},
        {125, "Down"},   {126, "Up"},
    };
    for (const auto& n : names)
        if (n.vk == vk)
            return n.name;
    return "Unknown";
}

} // namespace

void FormatShortcutText(const LKey& key, char out[kMenuTitleSize])
{
    // GTK's accelerator names: Command is the Ctrl key, Option Alt and
    // Control the Super key; "+" joins the parts.
    std::string text;
    uint8_t mods = key.Modifiers();
    // Puts "+" between parts and not before the first one.
    auto join = [&](const char* part) {
        if (!text.empty())
            text += '+';
        text += part;
    };
    // The order of the parts is fixed here, whatever the key: Ctrl, Alt, Shift, Super.
    auto modifiers = [&](bool withShift) {
        if (mods & kModCommand)
            join("Ctrl");
        if (mods & kModOption)
            join("Alt");
        if ((mods & kModShift) && withShift)
            join("Shift");
        if (mods & kModControl)
            join("Super");
    };
    // Space is handled first because IsPrintable refuses it. Shift is kept, as the printed name
    // cannot show it.
    if ((key.code & 0xFF) == ' ') {
        modifiers(true);
        join("Space");
    } else if (key.code != 0) {
        // Shift is named unless the character already shows it. Command and Shift with S gives
        // "Ctrl+Shift+S", because S looks the same both ways after upper-casing.
        modifiers(!ShiftChangesCharacter(key));
        if (key.KeyCode() != 0 || key.Character() != 0) {
            uint32_t ch = LKey::GetCharacter(key);
            std::string name;
            if (IsPrintable(ch)) {
                AppendUtf8(name, std::towupper(ch));
            } else {
                int vk = key.KeyCode();
                // A key stored by character alone is traced back to its key code through the
                // keyboard layout, so that it can still be named.
                if (vk == 0 && GetKeyboardLayoutData())
                    vk = FindKeyCodeForCharacter(key.Character());
                name = GetKeyboardLayoutData() || key.KeyCode() ? KeyName(vk) : "Unknown";
            }
            join(name.c_str());
        }
    }
    // The result is limited to 259 bytes, and the terminator always fits.
    size_t n = std::min(text.size(), kMenuTitleSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Item and menu operations.

platform::MenuItem* LCocoaMenuImpl::AddItemWithShortcut(platform::Menu* menu, int32_t command, const char* title,
                                                    const LKey& shortcut)
{
    platform::MenuItem* item = AddItem(menu, command, title);
    if (item) {
        uint32_t mask = 0;
        std::u16string key = GetKeyEquivalentForLKey(shortcut, &mask);
        item->SetKeyEquivalent(std::move(key), mask);
    }
    return item;
}

// The reference may sit in a submenu at any depth, and the new item goes into that same menu. The
// result is null when the reference is not found.
platform::MenuItem* LCocoaMenuImpl::InsertItemBefore(platform::Menu* menu, int32_t command, int32_t beforeCommand,
                                                 const char* title)
{
    platform::MenuItem* ref = FindFirstItem(menu, beforeCommand);
    if (!ref || !ref->GetMenu())
        return nullptr;
    platform::Menu* in = ref->GetMenu();
    return InsertItem(in, command, in->IndexOf(ref), title);
}

// The result is the item it inserts after, not the new one, unlike InsertItemBefore. Callers that
// need the new item have to look it up by its command.
platform::MenuItem* LCocoaMenuImpl::InsertItemAfter(platform::Menu* menu, int32_t command, int32_t afterCommand,
                                                const char* title)
{
    platform::MenuItem* ref = FindFirstItem(menu, afterCommand);
    if (!ref || !ref->GetMenu())
        return nullptr;
    // Through the parent item: an item of the top menu itself has none.
    platform::Menu* in = ref->GetMenu();
    if (in->ParentItem())
        InsertItem(in->ParentItem()->Submenu(), command, in->IndexOf(ref) + 1, title);
    return ref;
}

// Removes the matches level by level. The contents of a removed item's submenu are not visited,
// since they go with it.
void LCocoaMenuImpl::DeleteItem(platform::Menu* menu, int32_t command)
{
    if (!menu || command == -1)
        return;
    for (int i = 0; i < menu->ItemCount();) {
        platform::MenuItem* item = menu->ItemAt(i);
        if (item->Tag() == command) {
            menu->RemoveItem(item);
            // The next item has moved into this index, so i must not advance or that item would be
            // skipped.
            continue;
        }
        DeleteItem(item->Submenu(), command);
        ++i;
    }
}

// The separator gets a tag of its own, so it can be found, hidden or removed later by that
// command.
void LCocoaMenuImpl::InsertSeparator(platform::Menu* menu, int index, int32_t separatorCommand)
{
    if (!menu)
        return;
    auto item = platform::MakeRef<platform::MenuItem>(std::string(), separatorCommand);
    item->SetSeparator(true);
    menu->InsertItem(item.get(), index);
}

void LCocoaMenuImpl::InsertSeparatorBefore(platform::Menu* menu, int32_t beforeCommand, int32_t separatorCommand)
{
    platform::MenuItem* ref = FindFirstItem(menu, beforeCommand);
    if (ref && ref->GetMenu())
        InsertSeparator(ref->GetMenu(), ref->GetMenu()->IndexOf(ref), separatorCommand);
}

platform::MenuItem* LCocoaMenuImpl::AddSubmenuForCommand(platform::Menu* menu, int32_t command, platform::Menu* submenu)
{
    platform::MenuItem* item = FindFirstItem(menu, command);
    if (!item || !submenu)
        return nullptr;
    platform::Ref<platform::Menu> attach(submenu);
    if (submenu->Supermenu())
        attach = submenu->Copy();
    // The menu takes its title from the item that will hold it, replacing the one it had.
    attach->SetTitle(item->Title());
    // The given menu may itself be a submenu, so the walk goes up to the root to see whether the
    // main menu is affected.
    platform::Menu* top = menu;
    while (top->Supermenu())
        top = top->Supermenu();
    // The menu bar's disabled state must cover the new menu too: lift the
    // suspension fully, attach, and put it back at the same depth.
    int levels = 0;
    if (top == GetMainMenu())
        while (MenuSuspensionCount() > 0) {
            LeaveMenuSuspension();
            ++levels;
        }
    item->SetSubmenu(attach.get());
    // Enters once for each level that was left, so a suspension two deep is two deep again
    // afterwards.
    for (int i = 0; i < levels; ++i)
        EnterMenuSuspension();
    return item;
}

void LCocoaMenuImpl::RemoveSubmenu(platform::Menu* menu, platform::Menu* submenu)
{
    if (!menu || !submenu)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i)
        if (menu->ItemAt(i)->Submenu() == submenu) {
            // Removing the holder item may drop the last reference to the submenu, so one is held
            // until the call is done.
            platform::Ref<platform::Menu> keep(submenu);
            menu->RemoveItem(menu->ItemAt(i));
            return;
        }
}

void LCocoaMenuImpl::RemoveSubmenu(platform::Menu* menu, const char* title)
{
    // An unknown title gives null, which the other overload ignores.
    RemoveSubmenu(menu, GetSubmenu(menu, title));
}

platform::Menu* LCocoaMenuImpl::GetSubmenu(platform::Menu* menu, const char* title)
{
    if (!menu)
        return nullptr;
    // The title is cleaned like the stored ones, so "&File" finds "File". An item with the right
    // title but no submenu is passed over.
    std::string want = Clean(title);
    for (int i = 0; i < menu->ItemCount(); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        if (item->Submenu() && item->Title() == want)
            return item->Submenu();
    }
    return nullptr;
}

platform::Menu* LCocoaMenuImpl::GetSubmenuAt(platform::Menu* menu, int index)
{
    platform::MenuItem* item = menu ? menu->ItemAt(index) : nullptr;
    return item ? item->Submenu() : nullptr;
}

// Finds an item of this level by its command, whether or not it has a submenu. Unlike FindItems it
// accepts -1, which gives the first item without a command.
int LCocoaMenuImpl::GetSubmenuIndex(platform::Menu* menu, int32_t command)
{
    if (!menu)
        return -1;
    for (int i = 0; i < menu->ItemCount(); ++i)
        if (menu->ItemAt(i)->Tag() == command)
            return i;
    return -1;
}

void LCocoaMenuImpl::SetTitle(platform::Menu* menu, const char* title)
{
    if (menu)
        menu->SetTitle(Clean(title));
}

void LCocoaMenuImpl::GetTitle(platform::Menu* menu, char out[kMenuTitleSize])
{
    // A null menu gives an empty string, so out is filled in either case.
    std::string title = menu ? menu->Title() : std::string();
    size_t n = std::min(title.size(), kMenuTitleSize - 1);
    std::memcpy(out, title.data(), n);
    out[n] = 0;
}

int LCocoaMenuImpl::GetItemCount(platform::Menu* menu)
{
    return menu ? menu->ItemCount() : 0;
}

void LCocoaMenuImpl::ClearMenu(platform::Menu* menu)
{
    if (menu)
        menu->RemoveAllItems();
}

void LCocoaMenuImpl::SetItemTitleAt(platform::Menu* menu, int index, const char* title)
{
    if (platform::MenuItem* item = menu ? menu->ItemAt(index) : nullptr)
        item->SetTitle(Clean(title));
}

namespace {

// out is left untouched when there is no item.
bool CopyTitle(const platform::MenuItem* item, char out[kMenuTitleSize])
{
    if (!item)
        return false;
    size_t n = std::min(item->Title().size(), kMenuTitleSize - 1);
    std::memcpy(out, item->Title().data(), n);
    out[n] = 0;
    return true;
}

} // namespace

bool LCocoaMenuImpl::GetItemTitleAt(platform::Menu* menu, int index, char out[kMenuTitleSize])
{
    return CopyTitle(menu ? menu->ItemAt(index) : nullptr, out);
}

void LCocoaMenuImpl::SetItemImage(platform::MenuItem* item, const LGuiImage& image)
{
    if (item)
        item->SetImage(image.Image());
}

void LCocoaMenuImpl::SetItemStateImages(platform::MenuItem* item, const LGuiImage& checked,
                                        const LGuiImage& unchecked)
{
    if (item)
        item->SetStateImages(checked.Image(), unchecked.Image());
}

void LCocoaMenuImpl::SetItemImage(platform::Menu* menu, int32_t command, const LGuiImage& image)
{
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetImage(image.Image()); });
}

void LCocoaMenuImpl::SetItemToolTip(platform::Menu* menu, int32_t command, const char* text)
{
    std::string tip = text ? text : "";
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetToolTip(tip); });
}

void LCocoaMenuImpl::SetItemShortcut(platform::Menu* menu, int32_t command, const LKey& shortcut)
{
    uint32_t mask = 0;
    std::u16string key = GetKeyEquivalentForLKey(shortcut, &mask);
    ForEachItem(menu, command, [&](platform::MenuItem* item) { item->SetKeyEquivalent(key, mask); });
}

// Turns a key into the character and modifier flags that a menu item matches against. Command and
// Shift with S become "s" with both flags, as letters are passed in lower case and Shift is told
// by the mask.
std::u16string LCocoaMenuImpl::GetKeyEquivalentForLKey(const LKey& key, uint32_t* modifierMask)
{
    // Works on a copy because the Shift bit may be cleared below.
    LKey k = key;
    char16_t ch = LKey::GetCharacter(k);
    std::u16string text;
    // Upper and lower case differ for letters only, so this tells them from digits and signs.
    if (platform::UnicharToUpper(ch) != platform::UnicharToLower(ch)) {
        text.assign(1, platform::UnicharToLower(ch));
    } else {
        if (ch)
            text.assign(1, ch);
        // For signs the character itself already implies Shift, so the flag is taken out. This has
        // to happen before the mask is built.
        if ((k.Modifiers() & kModShift) && ShiftChangesCharacter(k))
            k.code &= ~uint32_t(kLKeyShift);
    }
    // A key given by its code uses the platform's function key character where there is one and
    // its own character otherwise. With neither the text is emptied, since assign has just stored
    // a zero character.
    if (k.KeyCode() != 0) {
        char16_t fk = platform::FunctionKeyCharacter(k.KeyCode());
        text.assign(1, fk ? fk : ch);
        if (!fk && !ch)
            text.clear();
    }
    uint32_t mask = 0;
    if (k.Modifiers() & kModCommand)
        mask |= platform::kFlagCommand;
    if (k.Modifiers() & kModShift)
        mask |= platform::kFlagShift;
    if (k.Modifiers() & kModOption)
        mask |= platform::kFlagOption;
    if (k.Modifiers() & kModControl)
        mask |= platform::kFlagControl;
    if (modifierMask)
        *modifierMask = mask;
    return text;
}

// The holder's operations.

platform::MenuItem* LMenu::AddCommand(LMenu* holder, int32_t command, const char* title)
{
    if (!holder)
        return nullptr;
    // The shortcut comes from the holder's own key table; a command missing there gets a plain
    // item.
    if (const LKeyToCommandMap* e = FindShortcutForCommand(holder->keys, holder->keyCount, command))
        return LCocoaMenuImpl::AddItemWithShortcut(holder->menu, command, title, e->key);
    return LCocoaMenuImpl::AddItem(holder->menu, command, title);
}

platform::MenuItem* LMenu::AddCommandWithShortcut(LMenu* holder, int32_t command, const char* title, LKey key)
{
    if (!holder)
        return nullptr;
    // An empty key means no shortcut was given, so the holder's table decides instead.
    if (key.code == 0)
        return AddCommand(holder, command, title);
    return LCocoaMenuImpl::AddItemWithShortcut(holder->menu, command, title, key);
}

// Tries a shortcut from the given table first, and an item found there is added without looking at
// image. Then an image below 1 means no picture, and the rest are loaded as resources named by
// their number, so 12 loads "12".
platform::MenuItem* LMenu::AddTableItem(LMenu* holder, int32_t command, const char* title,
                                    const LKeyToCommandMap* keys, size_t keyCount, int32_t image)
{
    if (const LKeyToCommandMap* e = FindShortcutForCommand(keys, keyCount, command))
        return AddCommandWithShortcut(holder, command, title, e->key);
    if (image < 1)
        return AddCommand(holder, command, title);
    platform::MenuItem* item = LCocoaMenuImpl::AddItem(holder ? holder->menu : nullptr, command, title);
    LGuiImage picture;
    // An item whose picture cannot be loaded stays in the menu without one.
    if (item && picture.LoadResource(std::to_string(image).c_str()))
        LCocoaMenuImpl::SetItemImage(item, picture);
    return item;
}

namespace {

// How deep the table builder is inside nested submenus.
int gTableDepth = 0;

} // namespace

// Reads records until this level's end mark or the end of the table, and moves *index past what it
// used. A titled record is a command if positive, a command without picture if below -1, and a
// submenu if -1. Without a title, 0 is a separator and -1 ends the level. Other combinations are
// skipped.
void LMenu::BuildFromTable(LMenu* holder, const LMenuTableEntry* records, size_t* index, size_t count,
                           const LKeyToCommandMap* keys, size_t keyCount)
{
    if (!holder || !records || !index)
        return;
    while (*index < count) {
        const LMenuTableEntry& r = records[*index];
        if (r.command >= 1 && r.title) {
            AddTableItem(holder, r.command, r.title, keys, keyCount, r.image);
        } else if (r.command < -1 && r.title) {
            AddTableItem(holder, -r.command, r.title, keys, keyCount, -1);
        } else if (r.command == -1 && r.title) {
            // The raised depth tells AddSubmenuFromTable that it is inside another menu, where a
            // menu of the same title must not be replaced.
            ++gTableDepth;
            *index = AddSubmenuFromTable(holder, records, *index, count, keys, keyCount);
            --gTableDepth;
            // The index already points past the submenu's end mark, so the increment below must
            // not run.
            continue;
        } else if (r.command == 0 && !r.title) {
            LCocoaMenuImpl::AddSeparator(holder->menu);
        } else if (r.command == -1 && !r.title) {
            ++*index; // this level ends
            return;
        }
        ++*index;
    }
}

// Builds one record and returns the index of the next. For a titled -1, a command and an end mark
// at 0, 1 and 2, the inner build starts at 1, stops at the mark and 3 is returned.
size_t LMenu::AddSubmenuFromTable(LMenu* holder, const LMenuTableEntry* records, size_t index, size_t count,
                                  const LKeyToCommandMap* keys, size_t keyCount)
{
    // Still moves on by one, so that a caller looping on the result comes to an end.
    if (!holder || !records || index >= count)
        return index + 1;
    const LMenuTableEntry& r = records[index];
    // A rebuilt top-level menu takes the place of the one of the same title.
    int replaceAt = -1;
    if (platform::Menu* old = r.title ? FindMenuByTitle(r.title) : nullptr;
        old && gTableDepth == 0 && holder->menu) {
        // The position is noted before the old menu is removed, because it cannot be found
        // afterwards.
        for (int i = 0; i < holder->menu->ItemCount(); ++i)
            if (holder->menu->ItemAt(i)->Submenu() == old)
                replaceAt = i;
        LCocoaMenuImpl::RemoveSubmenu(holder->menu, old);
    }
    if (r.command == -1 && r.title) {
        auto menu = LCocoaMenuImpl::CreateMenu(r.title);
        LAssociatedData::SetData(menu.get(), reinterpret_cast<uint64_t>(holder->window), &kOwnerWindowKey);
        if (holder->menu) {
            // The menu is attached while still empty. Being new it has no parent, so AddSubmenu
            // attaches it and not a copy, and the items built below appear in the menu shown.
            platform::MenuItem* item = LCocoaMenuImpl::AddSubmenu(holder->menu, r.title, menu.get());
            if (item && replaceAt >= 0) {
                // The item was appended at the end and now moves to the old place. The reference
                // keeps it alive between removal and insertion.
                platform::Ref<platform::MenuItem> keep(item);
                holder->menu->RemoveItem(item);
                holder->menu->InsertItem(item, replaceAt);
            }
        }
        LMenu inner;
        inner.menu = menu.get();
        inner.window = holder->window;
        size_t next = index + 1;
        BuildFromTable(&inner, records, &next, count, keys, keyCount);
        return next;
    }
    // A record that opens no submenu becomes a normal item, with the same meaning of negative
    // commands as in BuildFromTable: -5 is command 5 without a picture.
    AddTableItem(holder, r.command < -1 ? -r.command : r.command, r.title, keys, keyCount,
                 r.command < -1 ? -1 : r.image);
    return index + 1;
}

// The control's id also serves as the command to look up, so a button with a shortcut shows it
// after its text, as in "Open (Ctrl+O)".
void LControl::SetToolTip(LWindow* window, int id, const char* text, const LKeyToCommandMap* table, size_t count)
{
    platform::View* control = window && window->view ? LControl::Find(window->view.get(), id) : nullptr;
    if (!control)
        return;
    std::string tip = text ? text : "";
    if (const LKeyToCommandMap* entry = FindShortcutForCommand(table, count, id)) {
        char shortcut[kMenuTitleSize];
        FormatShortcutText(entry->key, shortcut);
        tip += " (" + std::string(shortcut) + ")";
    }
    control->SetToolTip(tip);
}

namespace {

// The menu's top-left corner (screen points, y up) moved so that the whole
// menu stays 10 points inside the frame of the window's screen.
platform::Point KeepMenuOnScreen(platform::Menu& menu, platform::Window* native, platform::Point at)
{
    constexpr double kInset = 10;
    // Prefers the window's screen, then the one at the point, then the main screen. With none the
    // point is returned unchanged.
    const platform::Screen* screen = native ? native->GetScreen() : nullptr;
    if (!screen)
        screen = platform::Screen::ForRect({at.x, at.y, 1, 1});
    if (!screen)
        screen = platform::Screen::Main();
    if (!screen)
        return at;
    const platform::Rect f = screen->Frame();
    const platform::Size size = menu.PopupSize();
    // On a screen from 0 to 1920, a menu 300 wide at 1700 would reach 2000, so it starts at 1610
    // instead.
    if (at.x < f.x + kInset)
        at.x = f.x + kInset;
    else if (at.x + size.width >= f.MaxX() - kInset)
        at.x = f.MaxX() - kInset - size.width;
    // The menu hangs down from the point, so its lower edge is at.y minus its height. On a screen
    // starting at 0, a menu 200 high at 150 would end at -50 and is raised to 210.
    if (at.y - size.height < f.y + kInset)
        at.y = f.y + kInset + size.height;
    else if (at.y >= f.MaxY() - kInset)
        at.y = f.MaxY() - kInset;
    return at;
}

} // namespace

namespace {

// Opens the menu with the window as receiver of its choices. The previous receiver is put back
// afterwards, so a popup opened from within another leaves the outer one's target intact.
void PopUpFor(LMenu* holder, LWindow* window, platform::Window* native, platform::Point at)
{
    LWindow* before = gPopupWindow;
    if (!gPopupPaintControl)
        gPopupWindow = window;
    // Code that runs while the menu is open may release it, so a reference is held until PopUp
    // returns.
    platform::Ref<platform::Menu> keep(holder->menu);
    holder->menu->PopUp(native, at);
    gPopupWindow = before;
}

} // namespace

void LMenu::TrackPopup(LMenu* holder, LWindow* window, platform::View* view, bool pointIsScreen, int x, int y)
{
    if (!holder || !holder->menu)
        return;
    platform::Point at;
    platform::Window* native = nullptr;
    if (window && window->view)
        native = window->view->GetWindow();
    if (pointIsScreen) {
        // A single pixel is converted as a one-by-one rectangle. Screen points run upwards, so the
        // pixel's top edge is y plus height.
        platform::Rect r = ConvertPixelsToScreenRect(LRectangle{x, y, x + 1, y + 1});
        at = {r.x, r.y + r.height};
    } else {
        platform::View* in = view ? view : (window ? window->view.get() : nullptr);
        if (!in || !in->GetWindow())
            return;
        native = in->GetWindow();
        // View pixels include the toolbar and are scaled by the backing factor. At scale 2 with a
        // toolbar of 40, the pixel (200, 100) becomes the view point (100, 30).
        double scale = GetBackingScaleFactor(in);
        double top = y - GetToolbarHeight(in);
        platform::Point p = in->ConvertPointToWindow({x / scale, top / scale});
        at = native->ConvertPointToScreen(p);
    }
    at = KeepMenuOnScreen(*holder->menu, native, at);
    PopUpFor(holder, window, native, at);
}

// Opens the menu against a rectangle, such as that of a button, instead of a point. The receiver
// is set and restored as in PopUpFor, but the position is not adjusted by KeepMenuOnScreen.
void LMenu::TrackPopupUnder(LMenu* holder, LWindow* window, platform::View* view, const LRectangle& pixels)
{
    if (!holder || !holder->menu || !view || !view->GetWindow())
        return;
    platform::Window* native = view->GetWindow();
    const double scale = GetBackingScaleFactor(view);
    const double bar = GetToolbarHeight(view);
    auto screen = [&](int x, int y) {
        return native->ConvertPointToScreen(view->ConvertPointToWindow({x / scale, (y - bar) / scale}));
    };
    const platform::Point topLeft = screen(pixels.left, pixels.top);
    const platform::Point bottomRight = screen(pixels.right, pixels.bottom);
    // The vertical direction can turn over in the conversion, so the corners are put in order to
    // give a rectangle with a positive size.
    const platform::Rect under{std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y),
                           std::fabs(bottomRight.x - topLeft.x), std::fabs(topLeft.y - bottomRight.y)};
    LWindow* before = gPopupWindow;
    if (!gPopupPaintControl)
        gPopupWindow = window;
    platform::Ref<platform::Menu> keep(holder->menu);
    holder->menu->PopUpUnder(native, under);
    gPopupWindow = before;
}

void LMenu::TrackPopupAtMouse(LMenu* holder, LWindow* window)
{
    if (!holder || !holder->menu)
        return;
    platform::Window* native = window && window->view ? window->view->GetWindow() : nullptr;
    // Already a screen point: no pixel conversion (which would turn it over).
    PopUpFor(holder, window, native, platform::Application::Shared().MouseLocation());
}

// The application's menu bar.

namespace {

struct MainMenuRecord
{
    platform::Ref<platform::Menu> menu;
    platform::Ref<platform::Menu> help;
    platform::Ref<platform::Menu> windows;
    platform::Ref<LMainMenuDelegate> delegate;
};

MainMenuRecord& Main()
{
    // Allocated once and not deleted, so the menus can still be reached while static objects are
    // being destroyed at exit.
    static MainMenuRecord* record = new MainMenuRecord;
    return *record;
}

// Switches the top-level items alone; the items inside the submenus keep their own states.
void EnableMainMenu(bool enabled)
{
    LCocoaMenuImpl::EnableItems(Main().menu.get(), enabled);
}

bool PerformMainMenuKeyEquivalent(const platform::Event& e)
{
    // Holds the menu for the whole call, as the chosen command may install another main menu.
    platform::Ref<platform::Menu> menu = Main().menu;
    if (!menu)
        return false;
    // Plain keys belong to the text being edited.
    if (!(e.modifierFlags & platform::kFlagCommand) && IsEditingText())
        return false;
    // Only a key some item answers makes the windows refresh the menus.
    if (!menu->HasKeyEquivalent(e))
        return false;
    platform::MenuItem* item = menu->ItemForKeyEquivalent(e);
    // An item without an action, such as a submenu holder, leaves the key unhandled.
    if (!item || !item->Action())
        return false;
    platform::Ref<platform::MenuItem> keep(item);
    item->Choose();
    return true;
}

} // namespace

void SetMainMenu(platform::Menu* menu)
{
    MainMenuRecord& m = Main();
    // The old menu lets go of the delegate before the record drops its reference to it.
    if (m.menu && m.delegate)
        for (platform::Menu* old : {m.menu.get()})
            if (old->Delegate() == m.delegate.get())
                old->SetDelegate(nullptr);
    m.menu = menu;
    m.delegate = nullptr;
    auto& app = platform::Application::Shared();
    app.SetMainMenu(menu);
    if (menu) {
        SetMainMenuEnabler(EnableMainMenu);
        app.SetMenuKeyEquivalentHandler(PerformMainMenuKeyEquivalent);
        // A menu installed during a suspension has missed the call that disabled the others, so it
        // is disabled here.
        if (MenuSuspensionCount() > 0)
            EnableMainMenu(false);
    } else {
        SetMainMenuEnabler(nullptr);
        app.SetMenuKeyEquivalentHandler(nullptr);
    }
}

platform::Menu* GetMainMenu()
{
    return Main().menu.get();
}

void SetMainMenuWindow(LWindow* window)
{
    platform::Window* native = window && window->view ? window->view->GetWindow() : nullptr;
    platform::Application::Shared().SetMenuBarWindow(native);
}

void SetApplicationHelpMenu(platform::Menu* menu)
{
    Main().help = menu;
}

platform::Menu* GetApplicationHelpMenu()
{
    return Main().help.get();
}

void SetApplicationWindowsMenu(platform::Menu* menu)
{
    Main().windows = menu;
}

platform::Menu* GetApplicationWindowsMenu()
{
    return Main().windows.get();
}

platform::Menu* FindMenuByTitle(const char* title)
{
    std::string clean = Clean(title);
    // The help menu is checked first, so it is found even when it is not part of the menu bar.
    if (clean == "Help" && Main().help)
        return Main().help.get();
    platform::Menu* main = Main().menu.get();
    if (!main)
        return nullptr;
    if (clean == main->Title())
        return main;
    return LCocoaMenuImpl::GetSubmenu(main, clean.c_str());
}

void BuildMainMenuBar(LWindow* window, const LMenuTableEntry* records, size_t count,
                      const LKeyToCommandMap* keys, size_t keyCount)
{
    LMenu holder{false, GetMainMenu(), window, keys, keyCount};
    // The index advances by whole menus, since AddSubmenuFromTable returns the position after the
    // end mark.
    for (size_t i = 0; i < count;)
        i = LMenu::AddSubmenuFromTable(&holder, records, i, count, keys, keyCount);
}

void AddMainMenuSubmenu(LWindow* window, int32_t command, LMenu* holder)
{
    if (!holder || !holder->menu)
        return;
    platform::MenuItem* item = LCocoaMenuImpl::AddSubmenuForCommand(GetMainMenu(), command, holder->menu);
    // Uses the item's submenu rather than the holder's menu, because a copy may have been
    // attached.
    if (item)
        AssociateWindowWithMenuTree(item->Submenu(), window);
}

// Sends the opening command so that the window can bring the menu up to date before it shows. A
// command below 1 turns this off.
void LMainMenuDelegate::MenuNeedsUpdate(platform::Menu*)
{
    if (!window_ || command_ < 1 || !window_->IsAlive())
        return;
    SendCommandWithExtraDetail(window_->view.get(), command_, 0, window_);
}

platform::Ref<LMainMenuDelegate> InstallMainMenuDelegate(LWindow* window, int32_t menuOpeningCommand)
{
    MainMenuRecord& m = Main();
    auto delegate = platform::MakeRef<LMainMenuDelegate>();
    delegate->SetWindow(window);
    delegate->SetMenuOpeningCommand(menuOpeningCommand);
    platform::Menu* main = m.menu.get();
    // Without a main menu the delegate is returned but not recorded, so the caller holds the only
    // reference made here.
    if (!main)
        return delegate;
    LMainMenuDelegate* old = m.delegate.get();
    main->SetDelegate(delegate.get());
    // Submenus with a delegate of their own keep it; those with none or with the previous one get
    // the new one. Submenus added later are not covered until this runs again.
    for (int i = 0; i < main->ItemCount(); ++i)
        if (platform::Menu* sub = main->ItemAt(i)->Submenu(); sub && (!sub->Delegate() || sub->Delegate() == old))
            sub->SetDelegate(delegate.get());
    // Comes last because the loop above still compares against the old delegate.
    m.delegate = delegate; // releases the one before
    return delegate;
}

// Keys to commands.

bool LWindow::TranslateKey(LWindow* window, LKey key, const LKeyToCommandMap* table, size_t count)
{
    if (!window)
        return false;
    auto send = [&](int32_t command) {
        SendCommandWithExtraDetail(window->view.get(), command, 0, window);
        return true;
    };
    // Codes must match in full, modifiers included, and the first of several equal entries wins.
    for (size_t i = 0; table && i < count; ++i)
        if (table[i].key.code == key.code)
            return send(table[i].command);
    // Finds the first or the last entry with a code, as last says. The two Backspace cases below
    // use it to borrow each other's command.
    auto entryFor = [&](uint32_t code, bool last) -> const LKeyToCommandMap* {
        const LKeyToCommandMap* found = nullptr;
        for (size_t i = 0; table && i < count; ++i)
            if (table[i].key.code == code) {
                found = &table[i];
                if (!last)
                    break;
            }
        return found;
    };
    switch (key.code) {
    case 0x1002C:
        return send(FourCharCode("pref"));
    case 0x10048:
        return send(FourCharCode("hide"));
    case 0x90048:
        return send(FourCharCode("hido"));
    case 0x1004D:
        return send(FourCharCode("mini"));
    case 0x9004D:
        return send(FourCharCode("mina"));
    case 0x10051:
        return send(FourCharCode("quit"));
    case 0x10057:
        return send(kCmdCancel);
    case 0x3002F:
        window->ShowHelp();
        return true;
    case 0x190052:
        return send(9400);
    // The top byte 0x33 is 51, Backspace in KeyName. With no entry for the plain key, the first
    // one for Command-Backspace is used, and the next case does the reverse with the last plain
    // entry.
    case 0x33000000:
        if (const LKeyToCommandMap* e = entryFor(0x33010000, false))
            return send(e->command);
        return false;
    case 0x33010000:
        if (const LKeyToCommandMap* e = entryFor(0x33000000, true))
            return send(e->command);
        return false;
    // Key code 53, Escape, cancels only in a window at modal panel level. Elsewhere it is reported
    // as not handled.
    case 0x35000000: {
        platform::Window* native = window->view ? window->view->GetWindow() : nullptr;
        if (native && native->Level() == platform::kLevelModalPanel)
            return send(kCmdCancel);
        return false;
    }
    default:
        return false;
    }
}
