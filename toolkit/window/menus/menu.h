#pragma once

// Menus built by the toolkit: every item's tag is its command id (-1: no
// command), items start enabled and menus never enable items on their own,
// so the window's UpdateControls alone decides their states. Choosing an item
// sends its command to the window associated with its menu.

#include "platform/ui/menu.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LWindow;
class LGuiImage;
class LPaintControlInput;
namespace platform {
class View;
}

constexpr size_t kMenuTitleSize = 260;

// StripMenuMnemonics (single '&' dropped, "&&" kept as one, cut at the first
// tab, 259 bytes at most) that never cuts a character in half; null gives ""
void CleanMenuTitle(const char* title, char out[kMenuTitleSize]);

// The display text of a shortcut: modifier glyphs (Control, Option, Shift,
// Command; Shift left out when it already changes the printed character),
// then the key's character upper-cased or the key's name. Empty for code 0.
void FormatShortcutText(const LKey& key, char out[kMenuTitleSize]);

class LCocoaMenuImpl
{
public:
    LCocoaMenuImpl() = delete;

    // A new menu owned by the caller (automatic enabling and context-menu
    // plug-ins off).
    static platform::Ref<platform::Menu> CreateMenu(const char* title);
    static platform::Ref<platform::MenuItem> CreateItem(int32_t command, const char* title);
    static platform::MenuItem* AddItem(platform::Menu* menu, int32_t command, const char* title);
    static platform::MenuItem* AddItemWithShortcut(platform::Menu* menu, int32_t command, const char* title,
                                               const LKey& shortcut);
    static platform::MenuItem* InsertItem(platform::Menu* menu, int32_t command, int index, const char* title);
    // In the reference item's own menu, at its index; null when the
    // reference command has no item.
    static platform::MenuItem* InsertItemBefore(platform::Menu* menu, int32_t command, int32_t beforeCommand,
                                            const char* title);
    // One index after the reference item, in the menu its parent item holds;
    // returns the reference item (null when missing). An item directly in
    // the top menu has no parent item: nothing is inserted.
    static platform::MenuItem* InsertItemAfter(platform::Menu* menu, int32_t command, int32_t afterCommand,
                                           const char* title);
    static bool RemoveItem(platform::Menu* menu, int32_t command);
    // Level by level: matching items go, submenus of the others are searched.
    static void DeleteItem(platform::Menu* menu, int32_t command);
    static void AddSeparator(platform::Menu* menu);
    static void InsertSeparator(platform::Menu* menu, int index, int32_t separatorCommand = 0);
    static void InsertSeparatorBefore(platform::Menu* menu, int32_t beforeCommand, int32_t separatorCommand = 0);

    // Appends a holder item (tag -1) for the submenu; a submenu that already
    // has a supermenu is copied and the copy attached.
    static platform::MenuItem* AddSubmenu(platform::Menu* menu, const char* title, platform::Menu* submenu);
    // Attaches the submenu to the first item of the command, titled as the
    // item; null when the command has no item. Under the main menu, the
    // counted menu suspension is lifted around the attachment.
    static platform::MenuItem* AddSubmenuForCommand(platform::Menu* menu, int32_t command, platform::Menu* submenu);
    static void RemoveSubmenu(platform::Menu* menu, platform::Menu* submenu);
    static void RemoveSubmenu(platform::Menu* menu, const char* title);
    // Among the menu's own items only.
    static platform::Menu* GetSubmenu(platform::Menu* menu, const char* title);
    static platform::Menu* GetSubmenuAt(platform::Menu* menu, int index);
    static int GetSubmenuIndex(platform::Menu* menu, int32_t command);

    static void SetTitle(platform::Menu* menu, const char* title);
    static void GetTitle(platform::Menu* menu, char out[kMenuTitleSize]);
    static int GetItemCount(platform::Menu* menu);
    static void ClearMenu(platform::Menu* menu);

    // Every item of the command, in this menu and its submenus, depth first.
    static void FindItems(platform::Menu* menu, int32_t command, std::vector<platform::MenuItem*>* out);
    static platform::MenuItem* FindFirstItem(platform::Menu* menu, int32_t command);

    static void EnableItem(platform::Menu* menu, int32_t command, bool enabled);
    static bool IsItemEnabled(platform::Menu* menu, int32_t command);
    // The menu's own level only.
    static void EnableItems(platform::Menu* menu, bool enabled);
    // Every item of the command, like the other state operations.
    static void CheckItem(platform::Menu* menu, int32_t command, bool checked);
    static void ShowItem(platform::Menu* menu, int32_t command, bool visible);
    static void SetItemTitle(platform::Menu* menu, int32_t command, const char* title);
    static void SetItemTitleAt(platform::Menu* menu, int index, const char* title);
    // False when no item has the command (out is then untouched).
    static bool GetItemTitle(platform::Menu* menu, int32_t command, char out[kMenuTitleSize]);
    static bool GetItemTitleAt(platform::Menu* menu, int index, char out[kMenuTitleSize]);
    static void SetItemImage(platform::MenuItem* item, const LGuiImage& image);
    static void SetItemStateImages(platform::MenuItem* item, const LGuiImage& checked,
                                   const LGuiImage& unchecked);
    static void SetItemImage(platform::Menu* menu, int32_t command, const LGuiImage& image);
    static void SetItemToolTip(platform::Menu* menu, int32_t command, const char* text);
    static void SetItemShortcut(platform::Menu* menu, int32_t command, const LKey& shortcut);

    // The key equivalent of a shortcut: a letter lower-cased, another
    // character as typed (Shift dropped when it already makes the
    // character), a special key's function-key character; the modifier mask
    // in platform flags.
    static std::u16string GetKeyEquivalentForLKey(const LKey& key, uint32_t* modifierMask);

    // The action of every item with a command.
    static void HandleItemClick(platform::MenuItem* item);
    // Items act while a modal window is up.
    static bool WorksWhenModal() { return true; }

    // Where choices from a pop-up menu go while it shows.
    static LWindow* CurrentPopupMenuWindow();
    static void SetCurrentPopupMenuWindow(LWindow* window);
    static LPaintControlInput* CurrentPopupMenuPaintControl();
    static void SetCurrentPopupMenuPaintControl(LPaintControlInput* control);
};

// A record of a static menu table. command >= 1 with a title: an item (image
// resource number >= 1: its picture); -1 with a title: a submenu whose
// records follow up to its end marker (-1 without title); below -1 with a
// title: the item of -command, never with a picture; 0 without title: a
// separator. Anything else is skipped.
struct LMenuTableEntry
{
    int32_t command;
    const char* title;
    int32_t image;
};

// The holder the menu builders pass around.
struct LMenu
{
    bool flag = false;          // set by pop-up builders
    platform::Menu* menu = nullptr; // what the holder adds to
    LWindow* window = nullptr;  // owner of menus built through it
    const LKeyToCommandMap* keys = nullptr;
    uint64_t keyCount = 0;

    static platform::MenuItem* AddCommand(LMenu* holder, int32_t command, const char* title);
    // A key with code 0 means no shortcut.
    static platform::MenuItem* AddCommandWithShortcut(LMenu* holder, int32_t command, const char* title,
                                                  LKey key);
    static platform::MenuItem* AddTableItem(LMenu* holder, int32_t command, const char* title,
                                        const LKeyToCommandMap* keys, size_t keyCount, int32_t image);
    // From *index up to the end marker of this level (left just after it)
    // or the record count.
    static void BuildFromTable(LMenu* holder, const LMenuTableEntry* records, size_t* index, size_t count,
                               const LKeyToCommandMap* keys, size_t keyCount);
    // One top-level record: a submenu (replacing a top-level menu of the
    // same title, in its place) or an item; returns the next index.
    static size_t AddSubmenuFromTable(LMenu* holder, const LMenuTableEntry* records, size_t index,
                                      size_t count, const LKeyToCommandMap* keys, size_t keyCount);
    // Shows the holder's menu as a pop-up at (x, y): screen pixels, or pixels
    // of the view (null: the window's view). Returns once it has closed; the
    // window gets the choice unless a pop-up paint control is current.
    static void TrackPopup(LMenu* holder, LWindow* window, platform::View* view, bool pointIsScreen, int x,
                           int y);
    // Shows it with its corner at the pointer (the press that asked for the
    // menu), or flipped by the window system where it does not fit.
    static void TrackPopupAtMouse(LMenu* holder, LWindow* window);
    // Shows it under a rectangle in pixels of the view (a button's), its
    // top left at the rectangle's bottom left, or above the rectangle where
    // it does not fit below.
    static void TrackPopupUnder(LMenu* holder, LWindow* window, platform::View* view, const LRectangle& pixels);
};

// The application's menu bar. Setting it makes its top-level items follow
// the counted menu suspension and its key equivalents reach the items
// (key presses with Command always, others unless text is being edited).
void SetMainMenu(platform::Menu* menu);
platform::Menu* GetMainMenu();
// The window whose frame shows the menu bar (Linux menu bars live in a
// window); null: none.
void SetMainMenuWindow(LWindow* window);
void SetApplicationHelpMenu(platform::Menu* menu);
platform::Menu* GetApplicationHelpMenu();
// The menu the desktop would list the program's windows in. GTK keeps no
// such list, so it is only remembered (the menu builder looks it up).
void SetApplicationWindowsMenu(platform::Menu* menu);
platform::Menu* GetApplicationWindowsMenu();
// "Help": the help menu; the main menu's own title: the main menu; else the
// main menu's submenu of that title. Null when none.
platform::Menu* FindMenuByTitle(const char* title);
// The menu-bar builder: every record of the table into the main menu, menus
// owned by the window, shortcuts from its table.
void BuildMainMenuBar(LWindow* window, const LMenuTableEntry* records, size_t count,
                      const LKeyToCommandMap* keys, size_t keyCount);
// Attaches the holder's menu to the main menu's item of the command and
// gives the whole tree the window as owner.
void AddMainMenuSubmenu(LWindow* window, int32_t command, LMenu* holder);

// Sends its menu-opening command to its window whenever a menu it is the
// delegate of opens, so the window's UpdateControls refreshes the items.
// The window's owner clears the window before the window goes.
class LMainMenuDelegate : public platform::Object, public platform::MenuDelegate
{
public:
    LWindow* Window() const { return window_; }
    void SetWindow(LWindow* window) { window_ = window; }
    int32_t MenuOpeningCommand() const { return command_; }
    void SetMenuOpeningCommand(int32_t command) { command_ = command; }
    void MenuNeedsUpdate(platform::Menu* menu) override;

private:
    LWindow* window_ = nullptr;
    int32_t command_ = 0;
};
// Creates one for the window and installs it on the main menu and each menu
// of the menu bar, replacing (and releasing) one installed before. The main
// menu keeps the returned delegate while it is installed.
platform::Ref<LMainMenuDelegate> InstallMainMenuDelegate(LWindow* window, int32_t menuOpeningCommand);

// The window that receives the choices from a menu (and its submenus).
void AssociateWindowWithMenuTree(platform::Menu* menu, LWindow* window);
LWindow* GetMenuWindow(const platform::Menu* menu);
