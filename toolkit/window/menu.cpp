/*
 * Builds and edits native menus whose items are found by command number, sends clicks back as
 * commands, and writes shortcuts as text. Titles pass through CleanMenuTitle on their way into a
 * menu or item. Edits by command go through FindItems, which searches submenus too. A click finds
 * its window through data stored on the item's own menu, so AssociateWindowWithMenuTree has to run
 * before clicks can reach a window.
 */
#include "toolkit/window/menu.h"

#include "toolkit/window/command_routing.h"
#include "toolkit/window/keys.h"
#include "toolkit/window/window.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>

void CleanMenuTitle(const char* title, char out[kMenuTitleSize])
{
    StripMenuMnemonics(out, title ? title : "");
    // A cut at the length limit never leaves half a UTF-8 sequence.
    size_t n = std::strlen(out);
    // Text that leaves room in the buffer was not cut, so its last character is whole.
    if (n + 1 < kMenuTitleSize)
        return;
    size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(out[i - 1]) & 0xC0) == 0x80)
        --i;
    if (i > 0 && static_cast<unsigned char>(out[i - 1]) >= 0xC0) {
        // The lead byte tells how long the sequence should be. With E2 80 at the end, need is 3
        // but only 2 bytes are there, so the text ends before E2.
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

template <class F> void ForEachItem(plat::Menu* menu, int32_t command, F f)
{
    // The matches are gathered before f runs, so f works on a finished list and not in the middle
    // of the menu walk.
    std::vector<plat::MenuItem*> items;
    LCocoaMenuImpl::FindItems(menu, command, &items);
    for (plat::MenuItem* item : items)
        f(item);
}

} // namespace

plat::Ref<plat::Menu> LCocoaMenuImpl::CreateMenu(const char* title)
{
    auto menu = plat::MakeRef<plat::Menu>(Clean(title));
    // With automatic enabling off, the states set by EnableItem and EnableItems stay as they were
    // set.
    menu->SetAutoenablesItems(false);
    return menu;
}

plat::Ref<plat::MenuItem> LCocoaMenuImpl::CreateItem(int32_t command, const char* title)
{
    // Every negative command becomes -1, the tag FindItems refuses to look for. Such items,
    // submenu titles among them, get no action and cannot be reached by command.
    auto item = plat::MakeRef<plat::MenuItem>(Clean(title), command < 0 ? -1 : command);
    if (command >= 0)
        item->SetAction(&LCocoaMenuImpl::HandleItemClick);
    return item;
}

plat::MenuItem* LCocoaMenuImpl::AddItem(plat::Menu* menu, int32_t command, const char* title)
{
    // The item count as index appends. The null test is needed here because the count is read
    // before InsertItem checks the menu.
    return InsertItem(menu, command, menu ? menu->ItemCount() : 0, title);
}

plat::MenuItem* LCocoaMenuImpl::InsertItem(plat::Menu* menu, int32_t command, int index, const char* title)
{
    if (!menu)
        return nullptr;
    auto item = CreateItem(command, title);
    menu->InsertItem(item.get(), index);
    return item.get();
}

void LCocoaMenuImpl::AddSeparator(plat::Menu* menu)
{
    if (!menu)
        return;
    auto item = plat::MakeRef<plat::MenuItem>(std::string(), 0);
    item->SetSeparator(true);
    menu->AddItem(item.get());
}

plat::MenuItem* LCocoaMenuImpl::AddSubmenu(plat::Menu* menu, const char* title, plat::Menu* submenu)
{
    // A submenu that already hangs under another menu is refused, and the caller gets null with
    // nothing added.
    if (!menu || !submenu || submenu->Supermenu())
        return nullptr;
    auto item = CreateItem(-1, title);
    item->SetSubmenu(submenu);
    menu->AddItem(item.get());
    return item.get();
}

bool LCocoaMenuImpl::RemoveItem(plat::Menu* menu, int32_t command)
{
    std::vector<plat::MenuItem*> items;
    FindItems(menu, command, &items);
    // These references keep the items alive through the loop, as taking one out of its menu may
    // drop the last other reference to it.
    std::vector<plat::Ref<plat::MenuItem>> keep(items.begin(), items.end());
    // A match can sit in a nested submenu, so each item is removed from the menu that holds it,
    // not from the one passed in.
    for (plat::MenuItem* item : items)
        if (item->GetMenu())
            item->GetMenu()->RemoveItem(item);
    return !items.empty();
}

void LCocoaMenuImpl::FindItems(plat::Menu* menu, int32_t command, std::vector<plat::MenuItem*>* out)
{
    // The null test also ends the recursion, since items without a submenu pass null down.
    if (!menu || !out || command == -1)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i) {
        plat::MenuItem* item = menu->ItemAt(i);
        // Separators carry tag 0, so without this test a search for command 0 would return them as
        // well.
        if (item->Tag() == command && !item->IsSeparator())
            out->push_back(item);
        FindItems(item->Submenu(), command, out);
    }
}

plat::MenuItem* LCocoaMenuImpl::FindFirstItem(plat::Menu* menu, int32_t command)
{
    std::vector<plat::MenuItem*> items;
    FindItems(menu, command, &items);
    return items.empty() ? nullptr : items.front();
}

void LCocoaMenuImpl::EnableItem(plat::Menu* menu, int32_t command, bool enabled)
{
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetEnabled(enabled); });
}

bool LCocoaMenuImpl::IsItemEnabled(plat::Menu* menu, int32_t command)
{
    plat::MenuItem* item = FindFirstItem(menu, command);
    return item && item->IsEnabled();
}

void LCocoaMenuImpl::EnableItems(plat::Menu* menu, bool enabled)
{
    if (!menu)
        return;
    // Only the menu's direct items change; those inside submenus keep their state.
    for (int i = 0; i < menu->ItemCount(); ++i)
        menu->ItemAt(i)->SetEnabled(enabled);
}

void LCocoaMenuImpl::CheckItem(plat::Menu* menu, int32_t command, bool checked)
{
    // Only the first match in menu order is checked, while enabling, hiding and retitling reach
    // all matches.
    if (plat::MenuItem* item = FindFirstItem(menu, command))
        item->SetChecked(checked);
}

void LCocoaMenuImpl::ShowItem(plat::Menu* menu, int32_t command, bool visible)
{
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetHidden(!visible); });
}

void LCocoaMenuImpl::SetItemTitle(plat::Menu* menu, int32_t command, const char* title)
{
    std::string text = Clean(title);
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetTitle(text); });
}

bool LCocoaMenuImpl::GetItemTitle(plat::Menu* menu, int32_t command, char out[kMenuTitleSize])
{
    plat::MenuItem* item = FindFirstItem(menu, command);
    if (!item)
        return false;
    // strncpy writes no terminator when the title fills the space, so the last byte is set by
    // hand. When no item matches, out is left untouched.
    std::strncpy(out, item->Title().c_str(), kMenuTitleSize - 1);
    out[kMenuTitleSize - 1] = 0;
    return true;
}

void LCocoaMenuImpl::HandleItemClick(plat::MenuItem* item)
{
    if (!item)
        return;
    LWindow* window = GetMenuWindow(item->GetMenu());
    if (!window || !window->IsAlive())
        return;
    SendCommandWithExtraDetail(window->view.get(), item->Tag(), 0, window);
}

void AssociateWindowWithMenuTree(plat::Menu* menu, LWindow* window)
{
    if (!menu)
        return;
    LAssociatedData::SetData(menu, reinterpret_cast<uint64_t>(window), &kOwnerWindowKey);
    // Each submenu gets the window too, because a click looks only at the menu directly holding
    // the item. A submenu added later has no window until this runs again.
    for (int i = 0; i < menu->ItemCount(); ++i)
        AssociateWindowWithMenuTree(menu->ItemAt(i)->Submenu(), window);
}

LWindow* GetMenuWindow(const plat::Menu* menu)
{
    return menu ? reinterpret_cast<LWindow*>(LAssociatedData::GetData(menu, &kOwnerWindowKey)) : nullptr;
}

namespace {

enum : uint8_t
{
    // Bits tested against LKey::Modifiers().
    kModCommand = 0x01,
    kModShift = 0x02,
    kModOption = 0x08,
    kModControl = 0x10,
};

bool IsPrintable(uint32_t ch)
{
    // Leaves out space, control characters and the range from 0xF700 to 0xF8FF, where the Mac
    // places function keys such as the arrows. Those are written by name instead.
    return ch > 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && !(ch >= 0xF700 && ch <= 0xF8FF);
}

void AppendUtf8(std::string& s, uint32_t ch)
{
    // At most three bytes are written, so ch must not exceed 0xFFFF. For example, 0xE9 becomes C3
    // A9.
    if (ch < 0x80) {
        s += char(ch);
    } else if (ch < 0x800) {
        s += char(0xC0 | (ch >> 6));
        s += char(0x80 | (ch & 0x3F));
    } else {
        s += char(0xE0 | (ch >> 12));
        s += char(0x80 | ((ch >> 6) & 0x3F));
        s += char(0x80 | (ch & 0x3F));
    }
}

// True when the key prints a different character with Shift, so the
// shifted character already says Shift ("+" rather than Shift-"=").
bool ShiftChangesCharacter(const LKey& key)
{
    uint32_t ch = LKey::GetCharacter(key);
    if (!IsPrintable(ch) || !GetKeyboardLayoutData())
        return false;
    uint16_t vk = key.code > 0xFFFFFF ? key.KeyCode() : FindKeyCodeForCharacter(uint16_t(ch));
    // Upper-casing both sides makes "a" and "A" equal, so letters keep their Shift glyph, while
    // "=" and "+" still differ. A zero from either lookup also keeps the glyph.
    uint32_t plain = std::towupper(TranslateKeyCode(vk, 0));
    uint32_t shifted = std::towupper(TranslateKeyCode(vk, 0x200));
    return plain && shifted && plain != shifted;
}

const char* KeyName(int vk)
{
    struct Name
    {
        int vk;
        const char* name;
    };
    static const Name names[] = {
        {36, "\u21A9"},  {76, "\u2324"},    {115, "\u2196"},     {48, "\u21E5"},   {96, "F5"},
        {97, "F6"},      {98, "F7"},        {100, "F8"},         {101, "F9"},      {116, "\u21DE"},
        {49, "\u2423"},  {120, "F2"},       {99, "F3"},          {118, "F4"},      {122, "F1"},
        {117, "\u2326"}, {51, "\u232B"},    {109, "F10"},        {103, "F11"},     {111, "F12"},
        {119, "\u2198"}, {53, "\u238B"},    {105, "F13"},        {107, "F14"},     {113, "F15"},
        {106, "F16"},    {121, "\u21DF"},   {57, "Caps Lock"},   {64, "F17"},      {79, "F18"},
        {80, "F19"},     {90, "F20"},       {123, "\u2190"},     {71, "Num Lock"}, {110, "Menu"},
        {124, "\u2192"}, {72, "Volume Up"}, {73, "Volume Down"}, {74, "Mute"},     {114, "Help"},
        {125, "\u2193"}, {126, "\u2191"},
    };
    // A code not in the table gives "Unknown", never null.
    for (const auto& n : names)
        if (n.vk == vk)
            return n.name;
    return "Unknown";
}

} // namespace

void FormatShortcutText(const LKey& key, char out[kMenuTitleSize])
{
    std::string text;
    uint8_t mods = key.Modifiers();
    // Appends the modifier glyphs in the Mac's usual order: Control, Option, Shift, Command. Shift
    // can be held back when the character already implies it.
    auto glyphs = [&](bool withShift) {
        if (mods & kModControl)
            text += "\u2303";
        if (mods & kModOption)
            text += "\u2325";
        if ((mods & kModShift) && withShift)
            text += "\u21E7";
        if (mods & kModCommand)
            text += "\u2318";
    };
    // Space is handled first because IsPrintable rejects it. Its Shift glyph is always kept, as
    // the word does not change with Shift.
    if ((key.code & 0xFF) == ' ') {
        glyphs(true);
        text += "Space";
    } else if (key.code != 0) {
        glyphs(!ShiftChangesCharacter(key));
        // A key with modifiers alone stops at the glyphs, and a code of 0 gives empty text.
        if (key.KeyCode() != 0 || key.Character() != 0) {
            uint32_t ch = LKey::GetCharacter(key);
            if (IsPrintable(ch)) {
                AppendUtf8(text, std::towupper(ch));
            } else {
                int vk = key.KeyCode();
                // Without a key code, the character is looked up in the current keyboard layout.
                // If there is no layout either, the name is "Unknown".
                if (vk == 0 && GetKeyboardLayoutData())
                    vk = FindKeyCodeForCharacter(key.Character());
                text += GetKeyboardLayoutData() || key.KeyCode() ? KeyName(vk) : "Unknown";
            }
        }
    }
    size_t n = std::min(text.size(), kMenuTitleSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}
