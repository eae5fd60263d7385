/*
 * Checks menu building and command routing, from text clean-up to a chosen item reaching a window.
 * The first tests pass raw titles and packed shortcut codes through small wrappers that return the
 * filled buffer as a string. The fixture tests share one two-level File menu, in which command 2
 * appears on both levels, so a search that stopped at the first match would fail. The last test
 * ties that menu to a recording window and reads the window's log to see which choices arrived and
 * in what order.
 */
#include "toolkit/window/menus/menu.h"

#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string Cleaned(const char* title)
{
    // The buffer has exactly the size the limit tests count on, so a result can hold at most
    // kMenuTitleSize - 1 bytes before its terminator.
    char out[kMenuTitleSize];
    CleanMenuTitle(title, out);
    return out;
}

TEST(MenuTitleCleaning, AcceleratorMarksTabsAndLength)
{
    // A single "&" is dropped, a doubled one leaves one "&", and a tab ends the title. "&&&Edit"
    // shows the left-to-right pairing: the first two marks give a literal "&", the third is
    // dropped, leaving "&Edit".
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"&Open\tCtrl+O", "Open"},
        {"Save &As...", "Save As..."},
        {"Fade && Normalize", "Fade & Normalize"},
        {"&&&Edit", "&Edit"},
        {"\tonly tab", ""},
        {"", ""},
        {"Trailing&", "Trailing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cleaned(c.in), c.out) << c.in;
    // A null title must give an empty string, as "" does, and not leave the buffer unset.
    EXPECT_EQ(Cleaned(nullptr), "");

    std::string longTitle(300, 'a');
    EXPECT_EQ(Cleaned(longTitle.c_str()).size(), kMenuTitleSize - 1);
    // A two-byte character across the cut is dropped whole.
    std::string utf8(258, 'a');
    // 258 letters and these two bytes make 260 bytes. Keeping only the first byte of the pair
    // would leave broken UTF-8, so the result ends at the 258 letters.
    utf8 += "\xC3\xA9";
    EXPECT_EQ(Cleaned(utf8.c_str()), std::string(258, 'a'));
}

std::string Shortcut(uint32_t code)
{
    char out[kMenuTitleSize];
    FormatShortcutText(LKey::Raw(code), out);
    return out;
}

TEST(MenuShortcutText, GlyphsCharactersAndKeyNames)
{
    // Key codes and Shift pairs such as "/" to "?" depend on the keyboard layout, so it is fixed
    // before any code is formatted.
    ASSERT_TRUE(platform::KeyboardLayout::Select("us"));
    // The low 16 bits hold a character, the top byte a key code, and the bits between are
    // modifiers: 0x010000 prints Ctrl, 0x020000 Shift, 0x080000 Alt and 0x100000 Super. So
    // 0x090000 | 'h' splits into 0x010000 + 0x080000 and prints "Ctrl+Alt+H". Letters print in
    // upper case either way, and a capital 'M' without the Shift bit adds no "Shift+".
    struct Case
    {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x010000 | ' ', "Ctrl+Space"},           // Command-Space
        {0x030000 | 's', "Ctrl+Shift+S"},         // Command-Shift-S
        {0x030000 | 'N', "Ctrl+Shift+N"},         // the second New File
        {0x030000 | '/', "Ctrl+?"},               // Shift already makes "?"
        {(24u << 24) | 0x030000, "Ctrl++"},       // Shift already makes "+"
        {(96u << 24) | 0x180000, "Alt+Super+F5"}, // Control-Option-F5
        {(96u << 24) | 0x080000, "Alt+F5"},       // Option-F5
        {(122u << 24) | 0x010000, "Ctrl+F1"},
        {(36u << 24), "Return"},
        {(117u << 24) | 0x020000, "Shift+Delete"}, // Shift-Forward Delete
        {(123u << 24) | 0x090000, "Ctrl+Alt+Left"},
        {0x090000 | 'h', "Ctrl+Alt+H"},
        {0x090000 | 'M', "Ctrl+Alt+M"},
        {0x010000, "Ctrl"}, // modifiers only
        {0x010000 | 0x20AC, "Ctrl+\u20AC"},
        {0x010000 | 0xD800, "Ctrl+\uFFFD"}, // half a surrogate pair never becomes encoded UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut(c.code), c.text) << std::hex << c.code;
}

class ToolkitMenus : public ToolkitUi
{
protected:
    // File (1: Open, 2: Save, Recent submenu with 2 again and 3), a separator.
    platform::Ref<platform::Menu> BuildFileMenu()
    {
        // Positions used by the tests are 0 Open, 1 Save, 2 the separator and 3 the holder of
        // Recent.
        auto file = LCocoaMenuImpl::CreateMenu("&File");
        LCocoaMenuImpl::AddItem(file.get(), 1, "&Open...\tCtrl+O");
        LCocoaMenuImpl::AddItem(file.get(), 2, "&Save");
        LCocoaMenuImpl::AddSeparator(file.get());
        auto recent = LCocoaMenuImpl::CreateMenu("Recent");
        LCocoaMenuImpl::AddItem(recent.get(), 2, "Save Copy");
        LCocoaMenuImpl::AddItem(recent.get(), 3, "Clear");
        // The local reference to the submenu ends with this function, yet tests still reach it
        // through ItemAt(3)->Submenu(), so the holder has to keep it alive.
        LCocoaMenuImpl::AddSubmenu(file.get(), "&Recent", recent.get());
        return file;
    }
};

TEST_F(ToolkitMenus, ItemsCarryTheirCommandAndMenusNeverAutoEnable)
{
    auto file = BuildFileMenu();
    EXPECT_EQ(file->Title(), "File");
    // With auto-enabling on, Cocoa-style menus work out the enabled state themselves and would
    // override what EnableItem sets.
    EXPECT_FALSE(file->AutoenablesItems());
    ASSERT_EQ(file->ItemCount(), 4);
    EXPECT_EQ(file->ItemAt(0)->Title(), "Open...");
    EXPECT_EQ(file->ItemAt(0)->Tag(), 1);
    EXPECT_TRUE(file->ItemAt(0)->IsEnabled());
    EXPECT_EQ(file->ItemAt(3)->Tag(), -1); // the submenu holder
    EXPECT_EQ(file->ItemAt(3)->Title(), "Recent");

    // Any negative id is stored as -1 and gets no action, so a header can't send a command.
    auto negative = LCocoaMenuImpl::CreateItem(-57, "Header");
    EXPECT_EQ(negative->Tag(), -1);
    EXPECT_FALSE(negative->Action());
}

TEST_F(ToolkitMenus, OperationsByCommandReachEveryLevel)
{
    auto file = BuildFileMenu();
    platform::Menu* recent = file->ItemAt(3)->Submenu();

    // Matches come in menu order, the outer Save before the nested Save Copy. The list is emptied
    // before the second search so that an empty result proves nothing was added.
    std::vector<platform::MenuItem*> items;
    LCocoaMenuImpl::FindItems(file.get(), 2, &items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], file->ItemAt(1));
    EXPECT_EQ(items[1], recent->ItemAt(0));
    items.clear();
    LCocoaMenuImpl::FindItems(file.get(), -1, &items);
    EXPECT_TRUE(items.empty()) << "-1 is never searched";

    LCocoaMenuImpl::EnableItem(file.get(), 2, false);
    EXPECT_FALSE(file->ItemAt(1)->IsEnabled());
    EXPECT_FALSE(recent->ItemAt(0)->IsEnabled());
    // False has two meanings here: command 2 exists but is disabled, while 99 is not in the menu
    // at all.
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(file.get(), 2));
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(file.get(), 3));
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(file.get(), 99));

    // The nested Clear is the item to look at, because Save Copy was already disabled through
    // command 2 above.
    LCocoaMenuImpl::EnableItems(file.get(), false); // own level only
    EXPECT_FALSE(file->ItemAt(0)->IsEnabled());
    EXPECT_TRUE(recent->ItemAt(1)->IsEnabled());

    LCocoaMenuImpl::CheckItem(file.get(), 2, true); // every item of the id
    EXPECT_TRUE(file->ItemAt(1)->IsChecked());
    EXPECT_TRUE(recent->ItemAt(0)->IsChecked());
    LCocoaMenuImpl::CheckItem(file.get(), 2, false);
    EXPECT_FALSE(file->ItemAt(1)->IsChecked());
    EXPECT_FALSE(recent->ItemAt(0)->IsChecked());

    // New titles pass through the same clean-up as those given at creation, so the mark and the
    // tab part vanish on both levels.
    LCocoaMenuImpl::SetItemTitle(file.get(), 2, "Sa&ve All\tCtrl+S");
    // The preset text shows whether the call wrote to the buffer; a failed lookup must leave it
    // alone.
    char title[kMenuTitleSize] = "untouched";
    ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(file.get(), 2, title));
    EXPECT_STREQ(title, "Save All");
    EXPECT_EQ(recent->ItemAt(0)->Title(), "Save All");
    std::strcpy(title, "untouched");
    EXPECT_FALSE(LCocoaMenuImpl::GetItemTitle(file.get(), 99, title));
    EXPECT_STREQ(title, "untouched");

    // One call removes both matches, taking File from 4 items to 3 and Recent from 2 to 1, so a
    // second call finds nothing.
    EXPECT_TRUE(LCocoaMenuImpl::RemoveItem(file.get(), 2));
    EXPECT_EQ(file->ItemCount(), 3);
    EXPECT_EQ(recent->ItemCount(), 1);
    EXPECT_FALSE(LCocoaMenuImpl::RemoveItem(file.get(), 2));
}

TEST_F(ToolkitMenus, ChoosingAnItemSendsItsCommandToTheMenusWindow)
{
    RecordingWindow w;
    w.Open();
    auto file = BuildFileMenu();
    // Only the top menu is passed in, and the submenu must still report the same window.
    AssociateWindowWithMenuTree(file.get(), &w);
    platform::Menu* recent = file->ItemAt(3)->Submenu();
    EXPECT_EQ(GetMenuWindow(recent), &w);

    // Clearing drops whatever opening the window logged, so entry 0 is the first chosen command.
    w.log.clear();
    file->ItemAt(0)->Choose();
    recent->ItemAt(1)->Choose();
    // Routing refreshes the window after each command.
    ASSERT_GE(w.log.size(), 4u);
    EXPECT_EQ(w.log[0], "command 1");
    EXPECT_EQ(w.log[1], "update");
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 3"), 1);
    EXPECT_EQ(w.log.back(), "update");

    // Disabled items, holders and separators send nothing.
    w.log.clear();
    LCocoaMenuImpl::EnableItem(file.get(), 1, false);
    file->ItemAt(0)->Choose();
    file->ItemAt(2)->Choose();
    file->ItemAt(3)->Choose();
    EXPECT_TRUE(w.log.empty());

    // Without a window, or once it is gone, a choice is dropped.
    auto loose = LCocoaMenuImpl::CreateMenu("Loose");
    LCocoaMenuImpl::AddItem(loose.get(), 7, "Seven");
    loose->ItemAt(0)->Choose();
    EXPECT_TRUE(w.log.empty());
    // The menu still refers to this window when the next choice is made. The C++ object outlives
    // its native window, so its log can still be read.
    w.DestroyWindow();
    w.log.clear();
    recent->ItemAt(1)->Choose();
    EXPECT_TRUE(w.log.empty());
}

} // namespace
