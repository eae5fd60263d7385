#pragma once

// Menus built by the toolkit: every item's tag is its command id (-1: no
// command), items start enabled and menus never enable items on their own,
// so the window's UpdateControls alone decides their states. Choosing an item
// sends its command to the window associated with its menu.

#include "platform/ui/menu.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LWindow;

constexpr size_t kMenuTitleSize = 260;

// StripMenuMnemonics (single '&' dropped, "&&" kept as one, cut at the first
// tab, 259 bytes at most) that never cuts a character in half; null gives ""
void CleanMenuTitle(const char* title, char out[kMenuTitleSize]);

struct LKey;

// The display text of a shortcut: modifier glyphs (Control, Option, Shift,
// Command; Shift left out when it already changes the printed character),
// then the key's character upper-cased or the key's name. Empty for code 0.
void FormatShortcutText(const LKey& key, char out[kMenuTitleSize]);

class LCocoaMenuImpl
{
public:
    LCocoaMenuImpl() = delete;

    // A new menu owned by the caller.
    static plat::Ref<plat::Menu> CreateMenu(const char* title);
    static plat::Ref<plat::MenuItem> CreateItem(int32_t command, const char* title);
    static plat::MenuItem* AddItem(plat::Menu* menu, int32_t command, const char* title);
    static plat::MenuItem* InsertItem(plat::Menu* menu, int32_t command, int index, const char* title);
    static void AddSeparator(plat::Menu* menu);
    // Appends a holder item (tag -1) for the submenu.
    static plat::MenuItem* AddSubmenu(plat::Menu* menu, const char* title, plat::Menu* submenu);
    static bool RemoveItem(plat::Menu* menu, int32_t command);

    // Every item of the command, in this menu and its submenus, depth first.
    static void FindItems(plat::Menu* menu, int32_t command, std::vector<plat::MenuItem*>* out);
    static plat::MenuItem* FindFirstItem(plat::Menu* menu, int32_t command);

    static void EnableItem(plat::Menu* menu, int32_t command, bool enabled);
    static bool IsItemEnabled(plat::Menu* menu, int32_t command);
    // The menu's own level only.
    static void EnableItems(plat::Menu* menu, bool enabled);
    static void CheckItem(plat::Menu* menu, int32_t command, bool checked);
    static void ShowItem(plat::Menu* menu, int32_t command, bool visible);
    static void SetItemTitle(plat::Menu* menu, int32_t command, const char* title);
    // False when no item has the command (out is then untouched).
    static bool GetItemTitle(plat::Menu* menu, int32_t command, char out[kMenuTitleSize]);

    // The action of every item with a command.
    static void HandleItemClick(plat::MenuItem* item);
};

// The window that receives the choices from a menu (and its submenus).
void AssociateWindowWithMenuTree(plat::Menu* menu, LWindow* window);
LWindow* GetMenuWindow(const plat::Menu* menu);
