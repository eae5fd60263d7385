/*
 * Drives the menu code without a display: it builds menus from record tables, edits them, sends
 * key presses and pop-up choices, and reads the outcome from the menus and from a log kept by the
 * test windows. A choice is logged as the command followed by an update, so the order and position
 * of log entries carry meaning. The main menu, the help menu, the suspension count and the pop-up
 * presenter are global state, which has to be put back before the next test. Keys travel from the
 * headless keyboard through the window's key handler to the menu items, and the last test calls
 * the key translation directly.
 */
#include "toolkit/window/menus/menu.h"

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/ui/text_field.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/paint/gui_image.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Modifier bits of a key code. They are combined with either a character in the low bits, as in
// kCmd | 'S', or a key number shifted left by 24, as in 122u << 24 for F1.
constexpr uint32_t kCmd = 0x10000, kShift = 0x20000, kOpt = 0x80000, kCtrl = 0x100000;

// Key equivalents as text; characters above ASCII as "U+n".
std::string Utf8(const std::u16string& s)
{
    // Makes failures readable where a key equivalent is a function key character. The number after
    // "U+" is decimal, so 0x80 would read "U+128". Control characters below 0x80 pass through
    // unchanged.
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80)
            out += char(c);
        else
            out += "U+" + std::to_string(unsigned(c));
    }
    return out;
}

class MenuKeyEquivalents : public testing::Test
{
protected:
    // The expectations depend on the layout: that Shift turns "=" into "+" and "1" into "!" is
    // true of the US one.
    void SetUp() override { ASSERT_TRUE(platform::KeyboardLayout::Select("us")); }
};

// Shift stays in the mask only if it isn't already expressed by the character. Command-Shift-S
// remains "s" with Shift, while Command-Shift-1 becomes "!" with Command alone. Keys without a
// printable character, such as arrows and Home, keep Shift.
TEST_F(MenuKeyEquivalents, ShortcutsBecomeCharacterAndModifierMask)
{
    using platform::kFlagCommand;
    using platform::kFlagOption;
    using platform::kFlagShift;
    struct Case
    {
        uint32_t code;
        // Letters are expected in lower case although the key code carries them in upper case.
        std::u16string key;
        uint32_t mask;
    } cases[] = {
        {kCmd | 'S', u"s", kFlagCommand},
        {kCmd | kShift | 'S', u"s", kFlagCommand | kFlagShift},
        {kCmd | kShift | '=', u"+", kFlagCommand},         // Shift already makes "+"
        {kCmd | kShift | '+', u"+", kFlagCommand},         // given as "+" alone
        {(24u << 24) | kCmd | kShift, u"+", kFlagCommand}, // given as the key
        {kCmd | '=', u"=", kFlagCommand},
        {kCmd | kShift | '1', u"!", kFlagCommand},
        {(122u << 24) | kCmd, std::u16string(1, char16_t(platform::kF1FunctionKey)), kFlagCommand},
        {(90u << 24), std::u16string(1, char16_t(platform::kF1FunctionKey + 19)), 0}, // F20
        {(117u << 24), u"\x7f", 0},
        {(36u << 24) | kCmd, u"\r", kFlagCommand},
        {(53u << 24), u"\x1b", 0},
        {(51u << 24) | kCmd, u"\b", kFlagCommand},
        {(123u << 24) | kCmd | kOpt, std::u16string(1, char16_t(platform::kLeftArrowFunctionKey)),
         kFlagCommand | kFlagOption},
        {(115u << 24) | kShift, std::u16string(1, char16_t(platform::kHomeFunctionKey)), kFlagShift},
        {kCtrl | 'X', u"x", platform::kFlagControl},
    };
    for (const auto& c : cases) {
        // A value no case expects, so the check fails if the function leaves the mask unwritten,
        // also where the right answer is 0.
        uint32_t mask = 0xDEAD;
        std::u16string key = LCocoaMenuImpl::GetKeyEquivalentForLKey(LKey::Raw(c.code), &mask);
        EXPECT_EQ(Utf8(key), Utf8(c.key)) << std::hex << c.code;
        EXPECT_EQ(mask, c.mask) << std::hex << c.code;
    }
}

// The text must agree with the key equivalent: the Shift that is part of typing "+" or "*" isn't
// named. The Command bit is written as "Ctrl".
TEST_F(MenuKeyEquivalents, PlusGivenAloneShowsWithoutShiftGlyph)
{
    char out[kMenuTitleSize];
    FormatShortcutText(LKey::Raw(kCmd | kShift | '+'), out);
    EXPECT_STREQ(out, "Ctrl++");
    FormatShortcutText(LKey::Raw(kCmd | kShift | '*'), out);
    EXPECT_STREQ(out, "Ctrl+*");
}

// Windows in these tests log commands without the default handling (which
// would close them on 'not!').
struct MenuWindow : RecordingWindow
{
    // Counts help requests, which arrive through their own virtual method and therefore leave no
    // command in the log.
    int helpShown = 0;
    void OnCommand(int command, int) override { log.push_back("command " + std::to_string(command)); }
    void ShowHelp() override { ++helpShown; }
};

class ToolkitMenuBar : public ToolkitUi
{
protected:
    void TearDown() override
    {
        // These are globals and would carry over into the next test. The suspension is left as
        // often as it was entered, so a test that stopped early between Enter and Leave doesn't
        // keep later menus disabled.
        SetMainMenu(nullptr);
        SetApplicationHelpMenu(nullptr);
        while (MenuSuspensionCount() > 0)
            LeaveMenuSuspension();
        ToolkitUi::TearDown();
    }

    // Titles in order, with "-" for a separator. A null menu gives an empty list, so a missing
    // submenu shows up as a failed comparison and not as a crash.
    static std::vector<std::string> Titles(platform::Menu* menu)
    {
        std::vector<std::string> out;
        for (int i = 0; menu && i < menu->ItemCount(); ++i) {
            platform::MenuItem* item = menu->ItemAt(i);
            out.push_back(item->IsSeparator() ? "-" : item->Title());
        }
        return out;
    }
    using Titles_t = std::vector<std::string>;
};

// A menu bar table: File with a nested Export submenu, Edit, and records the
// builder must skip.
const LMenuTableEntry kBar[] = {
    {-1, "&File", 0},   {1, "&Open...\tCtrl+O", 0},
    {-2, "&Save", 7},                    // an item for 2, never with a picture
    {0, nullptr, 0},                     // separator
    {-1, "E&xport", 0},                  // nested
    {3, "As &Text", 0}, {-1, "Edit", 0}, // same title as a top-level menu, nested
    {4, "Deep", 0},     {-1, nullptr, 0},
    {-1, nullptr, 0},   {0, "titled zero", 0}, // skipped
    {5, nullptr, 0},                           // skipped
    {6, "&Quit", 0},    {-1, nullptr, 0},
    {-1, "&Edit", 0},   {10, "&Undo", 0},
    {11, "Cu&t", 0},    {-1, nullptr, 0},
};
constexpr size_t kBarCount = sizeof kBar / sizeof kBar[0];

// Only the first entry of a command becomes its item's shortcut, so the order of the entries
// matters.
const LKeyToCommandMap kBarKeys[] = {
    {LKey::Raw(kCmd | 'O'), 1},
    {LKey::Raw(kCmd | 'Z'), 10},
    {LKey::Raw(kCmd | kShift | 'O'), 1}, // a later entry of the same command is ignored
};

void BuildBar(platform::Menu* bar, LWindow* window)
{
    // BuildMainMenuBar takes no menu argument and fills the current main menu, so the bar must
    // have been installed before.
    ASSERT_EQ(GetMainMenu(), bar);
    BuildMainMenuBar(window, kBar, kBarCount, kBarKeys, 3);
}

// A record with id -1 and a title opens a menu, and one without a title closes the innermost open
// one, so menus nest by position. Other negative ids stand for their positive value. The separator
// record has id 0 and no title; mixing an id with a missing title, or 0 with a title, yields
// nothing.
TEST_F(ToolkitMenuBar, TableBuildsNestedMenusWithShortcutsAndSkipsOddRecords)
{
    MenuWindow w;
    w.Open();
    auto bar = LCocoaMenuImpl::CreateMenu("Klangor");
    SetMainMenu(bar.get());
    BuildBar(bar.get(), &w);

    EXPECT_EQ(Titles(bar.get()), (Titles_t{"File", "Edit"}));
    platform::Menu* file = LCocoaMenuImpl::GetSubmenu(bar.get(), "File");
    ASSERT_NE(file, nullptr);
    // The records "titled zero" and 5 are gone. From "&Open...\tCtrl+O" both the ampersand and the
    // part after the tab are removed.
    EXPECT_EQ(Titles(file), (Titles_t{"Open...", "Save", "-", "Export", "Quit"}));
    EXPECT_EQ(file->ItemAt(1)->Tag(), 2);
    EXPECT_FALSE(file->ItemAt(1)->Image());
    platform::Menu* exportMenu = file->ItemAt(3)->Submenu();
    ASSERT_NE(exportMenu, nullptr);
    EXPECT_EQ(Titles(exportMenu), (Titles_t{"As Text", "Edit"}));
    EXPECT_EQ(Titles(exportMenu->ItemAt(1)->Submenu()), Titles_t{"Deep"});
    // Looking up "Edit" has to give the top-level menu with two items, although a nested menu of
    // that title was completed first.
    EXPECT_EQ(Titles(LCocoaMenuImpl::GetSubmenu(bar.get(), "Edit")), (Titles_t{"Undo", "Cut"}))
        << "a nested menu of the same title leaves the top-level one alone";

    // Shortcuts come from the table, first entry of the command.
    EXPECT_EQ(Utf8(file->ItemAt(0)->KeyEquivalent()), "o");
    EXPECT_EQ(file->ItemAt(0)->KeyEquivalentModifierMask(), platform::kFlagCommand);
    // Command 2 has no entry in the key table, so its item has no key equivalent.
    EXPECT_TRUE(file->ItemAt(1)->KeyEquivalent().empty());

    // Every menu built belongs to the window: a choice deep down reaches it.
    EXPECT_EQ(GetMenuWindow(exportMenu->ItemAt(1)->Submenu()), &w);
    w.log.clear();
    exportMenu->ItemAt(1)->Submenu()->ItemAt(0)->Choose();
    // A single choice logs two entries: the command first, then the refresh of the controls.
    EXPECT_EQ(w.log, (Titles_t{"command 4", "update"}));
}

TEST_F(ToolkitMenuBar, RebuildingAMenuByTitleReplacesItInItsPlace)
{
    MenuWindow w;
    w.Open();
    auto bar = LCocoaMenuImpl::CreateMenu("Klangor");
    SetMainMenu(bar.get());
    BuildBar(bar.get(), &w);
    auto help = LCocoaMenuImpl::CreateMenu("Help");
    LCocoaMenuImpl::AddItem(help.get(), 90, "Manual");
    LCocoaMenuImpl::AddSubmenu(bar.get(), "Help", help.get());
    SetApplicationHelpMenu(help.get());

    // The ampersand in the wanted title is ignored, and the bar itself can be found by its own
    // title too.
    EXPECT_EQ(FindMenuByTitle("&Help"), help.get());
    EXPECT_EQ(FindMenuByTitle("Klangor"), bar.get());
    EXPECT_EQ(FindMenuByTitle("Nothing"), nullptr);

    const LMenuTableEntry fileAgain[] = {{-1, "File", 0}, {20, "New", 0}, {-1, nullptr, 0}};
    LMenu holder;
    holder.menu = bar.get();
    holder.window = &w;
    // The return value is the index after the last record used. The menu takes three records, its
    // closing one included, so a caller can go on from 3.
    EXPECT_EQ(LMenu::AddSubmenuFromTable(&holder, fileAgain, 0, 3, nullptr, 0), 3u);
    // The new File menu takes the old one's place. If it were appended, the order would be Edit,
    // Help, File.
    EXPECT_EQ(Titles(bar.get()), (Titles_t{"File", "Edit", "Help"}));
    EXPECT_EQ(Titles(LCocoaMenuImpl::GetSubmenu(bar.get(), "File")), Titles_t{"New"});
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(bar.get(), 1), nullptr) << "the old File menu is gone";

    // "Help" finds the help menu wherever it sits.
    const LMenuTableEntry helpAgain[] = {{-1, "Help", 0}, {91, "About", 0}, {-1, nullptr, 0}};
    LMenu::AddSubmenuFromTable(&holder, helpAgain, 0, 3, nullptr, 0);
    EXPECT_EQ(Titles(bar.get()), (Titles_t{"File", "Edit", "Help"}));
    // The items of the old menu must disappear with it. Finding 90 here would mean that the new
    // items were added to the existing help menu.
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(bar.get(), 90), nullptr);
    EXPECT_NE(LCocoaMenuImpl::FindFirstItem(bar.get(), 91), nullptr);

    // A single item record at the top adds just that item.
    const LMenuTableEntry one[] = {{-33, "Loose", 5}};
    EXPECT_EQ(LMenu::AddSubmenuFromTable(&holder, one, 0, 1, nullptr, 0), 1u);
    // The id -33 becomes tag 33, and the item goes to the end of the bar.
    EXPECT_EQ(bar->ItemAt(bar->ItemCount() - 1)->Tag(), 33);
}

TEST_F(ToolkitMenuBar, TableItemsTakeTheirPictureUnlessTheyHaveAShortcut)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time from writing into each other's
    // folder.
    fs::path folder = fs::temp_directory_path() / ("klangor-menu-res-" + std::to_string(getpid()));
    fs::create_directories(folder / "png");
    // A 4 x 4 picture with 4 bytes per pixel, hence the row length of 16 bytes below. Its content
    // doesn't matter, just that it can be loaded.
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    auto raster = platform::Raster::Copy(4, 4, platform::PixelLayout::StraightRGBA(), 16, px.data());
    // The file name is the picture number of the records, so number 12 is found and 99 is not.
    ASSERT_TRUE(platform::SaveRaster(*raster, (folder / "png" / "12.png").string(), "png"));
    LGuiImage::SetResourceFolder(folder.string());

    auto menu = LCocoaMenuImpl::CreateMenu("Effects");
    LMenu holder{false, menu.get(), nullptr, nullptr, 0};
    const LMenuTableEntry records[] = {
        {7, "Pictured", 12},
        {8, "Shortcut wins", 12},
        {-9, "Negative", 12},
        {10, "Missing", 99},
    };
    const LKeyToCommandMap keys[] = {{LKey::Raw(kCmd | 'E'), 8}};
    size_t index = 0;
    // Advances the index past the records it has read. All four are used, as there is no closing
    // record.
    LMenu::BuildFromTable(&holder, records, &index, 4, keys, 1);
    // The folder setting is global. It is put back and the files are deleted before the checks,
    // because a failing ASSERT there leaves the test at once.
    LGuiImage::SetResourceFolder("");
    fs::remove_all(folder);

    EXPECT_EQ(index, 4u);
    ASSERT_EQ(menu->ItemCount(), 4);
    EXPECT_TRUE(menu->ItemAt(0)->Image());
    // The record asks for picture 12 like the first one, but its command has a shortcut, and an
    // item shows one or the other.
    EXPECT_FALSE(menu->ItemAt(1)->Image());
    EXPECT_EQ(Utf8(menu->ItemAt(1)->KeyEquivalent()), "e");
    EXPECT_EQ(menu->ItemAt(2)->Tag(), 9);
    EXPECT_FALSE(menu->ItemAt(2)->Image());
    EXPECT_FALSE(menu->ItemAt(3)->Image()) << "no such resource: the item stays";
}

TEST_F(ToolkitMenuBar, InsertingBeforeAndAfterCommandsAndSeparatorsWithIds)
{
    auto bar = LCocoaMenuImpl::CreateMenu("bar");
    auto file = LCocoaMenuImpl::CreateMenu("File");
    LCocoaMenuImpl::AddItem(file.get(), 1, "Open");
    LCocoaMenuImpl::AddItem(file.get(), 2, "Save");
    LCocoaMenuImpl::AddSubmenu(bar.get(), "File", file.get());
    LCocoaMenuImpl::AddItem(bar.get(), 9, "Top");

    // The search for the reference command starts at the bar and goes down into submenus. The new
    // item is placed in the menu where the reference was found, here File.
    platform::MenuItem* before = LCocoaMenuImpl::InsertItemBefore(bar.get(), 5, 2, "Save &As");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->Tag(), 5) << "before: the new item";
    platform::MenuItem* after = LCocoaMenuImpl::InsertItemAfter(bar.get(), 6, 1, "Recent");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Tag(), 1) << "after: the reference item";
    EXPECT_EQ(Titles(file.get()), (Titles_t{"Open", "Recent", "Save As", "Save"}));
    EXPECT_EQ(LCocoaMenuImpl::InsertItemBefore(bar.get(), 7, 99, "x"), nullptr);
    EXPECT_EQ(LCocoaMenuImpl::InsertItemAfter(bar.get(), 7, 99, "x"), nullptr);
    // An item of the top menu itself has no parent item: nothing goes in.
    EXPECT_EQ(LCocoaMenuImpl::InsertItemAfter(bar.get(), 8, 9, "x")->Tag(), 9);
    EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(bar.get(), 8), nullptr);

    LCocoaMenuImpl::InsertSeparatorBefore(bar.get(), 2, 700);
    // The separator carries an id of its own in its tag, so it can later be removed like a
    // command.
    EXPECT_EQ(Titles(file.get()), (Titles_t{"Open", "Recent", "Save As", "-", "Save"}));
    EXPECT_EQ(file->ItemAt(3)->Tag(), 700);
    EXPECT_TRUE(LCocoaMenuImpl::RemoveItem(bar.get(), 700)) << "a separator goes by its id";
    EXPECT_EQ(Titles(file.get()), (Titles_t{"Open", "Recent", "Save As", "Save"}));

    LCocoaMenuImpl::InsertSeparator(file.get(), 0);
    EXPECT_EQ(file->ItemAt(0)->IsSeparator(), true);
    LCocoaMenuImpl::DeleteItem(bar.get(), 6);
    // Item 6, "Recent", is removed from the submenu though the call names the bar, so deleting
    // searches down the tree as well.
    EXPECT_EQ(Titles(file.get()), (Titles_t{"-", "Open", "Save As", "Save"}));
    LCocoaMenuImpl::DeleteItem(bar.get(), -1);
    // The File menu and "Top" are both still there.
    EXPECT_EQ(bar->ItemCount(), 2) << "-1 is never deleted";
}

// A menu can hang below one item at a time. The first attachment uses the menu itself, and a
// further one gets a copy with the same items.
TEST_F(ToolkitMenuBar, SubmenusAttachedTwiceAreCopiesAndTheSuspensionSurvivesAnAttach)
{
    auto bar = LCocoaMenuImpl::CreateMenu("bar");
    SetMainMenu(bar.get());
    auto shared = LCocoaMenuImpl::CreateMenu("Shared");
    LCocoaMenuImpl::AddItem(shared.get(), 40, "Forty");
    platform::MenuItem* first = LCocoaMenuImpl::AddSubmenu(bar.get(), "One", shared.get());
    platform::MenuItem* second = LCocoaMenuImpl::AddSubmenu(bar.get(), "Two", shared.get());
    EXPECT_EQ(first->Submenu(), shared.get());
    ASSERT_NE(second->Submenu(), nullptr);
    EXPECT_NE(second->Submenu(), shared.get());
    EXPECT_EQ(Titles(second->Submenu()), Titles_t{"Forty"});

    LCocoaMenuImpl::AddItem(bar.get(), 50, "Window");
    // Suspensions nest. The bar stays disabled until the count is back at zero, so two calls need
    // two matching Leave calls.
    EnterMenuSuspension();
    EnterMenuSuspension();
    EXPECT_FALSE(bar->ItemAt(0)->IsEnabled());

    MenuWindow w;
    w.Open();
    auto windows = LCocoaMenuImpl::CreateMenu("ignored");
    LCocoaMenuImpl::AddItem(windows.get(), 51, "Front");
    LMenu holder;
    holder.menu = windows.get();
    // Attaches the menu to the item whose command is 50. This happens while suspended, and the new
    // submenu must neither change the count nor leave its item enabled.
    AddMainMenuSubmenu(&w, 50, &holder);
    EXPECT_EQ(MenuSuspensionCount(), 2);
    for (int i = 0; i < bar->ItemCount(); ++i)
        EXPECT_FALSE(bar->ItemAt(i)->IsEnabled()) << i;
    platform::Menu* attached = bar->ItemAt(2)->Submenu();
    ASSERT_EQ(attached, windows.get());
    // The attached menu takes the title of its item and drops its own.
    EXPECT_EQ(attached->Title(), "Window");
    EXPECT_EQ(GetMenuWindow(attached), &w);
    LeaveMenuSuspension();
    LeaveMenuSuspension();
    EXPECT_TRUE(bar->ItemAt(2)->IsEnabled());
    // No item has command 77, so there is nothing to attach to and the result is null.
    EXPECT_EQ(LCocoaMenuImpl::AddSubmenuForCommand(bar.get(), 77, windows.get()), nullptr);
}

// Key presses reach menu items through the main menu.
class ToolkitMenuKeys : public ToolkitMenuBar
{
protected:
    void SetUp() override
    {
        ToolkitMenuBar::SetUp();
        w.Open();
        content = static_cast<LCocoaViewBase*>(w.view.get());
        // From here on the handler sees keys before the menu does, which the tests use to grant or
        // refuse them.
        content->SetKeyHandler(&keys);
        bar = LCocoaMenuImpl::CreateMenu("bar");
        SetMainMenu(bar.get());
        auto edit = LCocoaMenuImpl::CreateMenu("Edit");
        LCocoaMenuImpl::AddItemWithShortcut(edit.get(), 10, "Undo", LKey::Raw(kCmd | 'Z'));
        LCocoaMenuImpl::AddItemWithShortcut(edit.get(), 12, "Play", LKey::Raw(96u << 24)); // F5
        // Given as "=" with Shift, which becomes the equivalent "+" with Command alone.
        LCocoaMenuImpl::AddItemWithShortcut(edit.get(), 13, "Zoom In", LKey::Raw(kCmd | kShift | '='));
        LCocoaMenuImpl::AddSubmenu(bar.get(), "Edit", edit.get());
        // Has to follow the attaching of Edit, so that the walk over the tree reaches it. Choices
        // in all these menus then go to w.
        AssociateWindowWithMenuTree(bar.get(), &w);
        // Opening the window may have logged something, and the tests begin with an empty log.
        w.log.clear();
    }
    void TearDown() override
    {
        // The content view holds a plain pointer to keys, so it is detached while the window and
        // its view still exist.
        content->SetKeyHandler(nullptr);
        w.DestroyWindow();
        ToolkitMenuBar::TearDown();
    }

    struct Keys : LKeyHandler
    {
        std::vector<std::string> log;
        // The answers the handler gives. True means that the key is used up and must not reach a
        // menu item.
        bool takeDown = false, takeChar = false;
        bool OnKeyDown(LKey k) override
        {
            log.push_back("down " + std::to_string(k.code));
            return takeDown;
        }
        bool OnChar(signed char c) override
        {
            // Logs the character as a number, for example "char 122" for "z".
            log.push_back(std::string("char ") + std::to_string(int(c)));
            return takeChar;
        }
    };

    MenuWindow w;
    Keys keys;
    LCocoaViewBase* content = nullptr;
    platform::Ref<platform::Menu> bar;
};

TEST_F(ToolkitMenuKeys, AKeyEquivalentOffersTheKeyToTheKeyHandlerFirst)
{
    // Command-Z: the handler refuses, the item's command follows.
    platform::headless::KeyDown(6, platform::kFlagCommand);
    // Counts the entry rather than comparing the whole log, because other entries such as updates
    // may be there too.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 10"), 1);
    ASSERT_FALSE(keys.log.empty());
    // The handler gets the letter in upper case together with the Command bit, the same form as
    // the shortcut tables use.
    EXPECT_EQ(keys.log.front(), "down " + std::to_string(kCmd | 'Z'));
    EXPECT_EQ(std::count(keys.log.begin(), keys.log.end(), "char 122"), 0) << "no characters with Command";

    // The handler takes it: no command.
    w.log.clear();
    keys.log.clear();
    keys.takeDown = true;
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 10"), 0);
    EXPECT_EQ(keys.log.front(), "down " + std::to_string(kCmd | 'Z'));

    // F5 without Command: the character operation gets its chance too.
    w.log.clear();
    keys.log.clear();
    keys.takeDown = false;
    // The handler refuses the key press but takes the character that follows it. Without Command
    // this second offer alone is enough to keep command 12 from being sent.
    keys.takeChar = true;
    platform::headless::KeyDown(96);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 12"), 0);
    EXPECT_NE(std::find_if(keys.log.begin(), keys.log.end(),
                           [](const std::string& s) { return s.rfind("char", 0) == 0; }),
              keys.log.end());
    keys.takeChar = false;
    platform::headless::KeyDown(96);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 12"), 1);

    // Command-Shift-= is the "+" item.
    w.log.clear();
    // Key 24 is the "=" key. With Shift it produces "+", which matches item 13, since the Shift
    // bit is dropped from its equivalent.
    platform::headless::KeyDown(24, platform::kFlagCommand | platform::kFlagShift);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 13"), 1);
}

TEST_F(ToolkitMenuKeys, MenuStatesComeFromUpdateControlsOnlyAndSuspensionBlocksKeys)
{
    // The window's UpdateControls decides whether Undo is on; opening the
    // menu (or searching it for a key) asks the window first.
    bool canUndo = false;
    auto delegate = InstallMainMenuDelegate(&w, 1062);
    int updates = 0;
    // The update goes through the menu operations, as the main window's does.
    auto update = [&] {
        ++updates;
        LCocoaMenuImpl::EnableItem(GetMainMenu(), 10, canUndo);
    };
    // Runs a test's own update after the base class has logged it, so a test can decide item
    // states where a real window would.
    class Updating : public MenuWindow
    {
    public:
        std::function<void()> onUpdate;
        void UpdateControls() override
        {
            MenuWindow::UpdateControls();
            if (onUpdate)
                onUpdate();
        }
    };
    Updating u;
    u.Open();
    // Both links move from w to u: the menu tree decides who receives the commands, and the
    // delegate decides who is asked to refresh.
    AssociateWindowWithMenuTree(bar.get(), &u);
    u.onUpdate = update;
    delegate->SetWindow(&u);

    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(bar.get(), 10)) << "items start enabled";
    // Opening the menu sends command 1062, given when the delegate was installed, and then has the
    // window update its controls, which switches Undo off.
    bar->ItemAt(0)->Submenu()->WillOpen();
    EXPECT_EQ(u.log.front(), "command 1062");
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(bar.get(), 10));

    // A key no item answers refreshes nothing.
    u.log.clear();
    platform::headless::KeyDown(40, platform::kFlagCommand); // Command-K
    // The refresh is tied to keys that some item answers. Otherwise each unrelated Command key
    // would make the window update its menus.
    EXPECT_TRUE(u.log.empty());

    // Choosing never changes states by itself; a key equivalent has the
    // window refresh the menus before the search.
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(u.log.front(), "command 1062");
    // Undo was switched off by the refresh that came just before the search, so its key sends
    // nothing. After canUndo changes, the same key works without the menu having been opened.
    EXPECT_EQ(std::count(u.log.begin(), u.log.end(), "command 10"), 0);
    canUndo = true;
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(std::count(u.log.begin(), u.log.end(), "command 10"), 1);
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(bar.get(), 10));

    // A modal state switches the menu bar off: its keys do nothing.
    u.log.clear();
    EnterMenuSuspension();
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(std::count(u.log.begin(), u.log.end(), "command 10"), 0);
    LeaveMenuSuspension();
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(std::count(u.log.begin(), u.log.end(), "command 10"), 1);

    // A second delegate replaces the first, which the menus then let go.
    platform::Ref<LMainMenuDelegate> second = InstallMainMenuDelegate(&u, 1063);
    // The one remaining reference is the test's own, so neither the bar nor its submenus still
    // hold the old delegate.
    EXPECT_EQ(delegate->RefCount(), 1);
    EXPECT_EQ(bar->Delegate(), second.get());
    // Submenus get the new delegate too, not just the bar.
    EXPECT_EQ(bar->ItemAt(0)->Submenu()->Delegate(), second.get());
    // The menus still refer to the delegate, and it must not keep pointing at a window that is
    // about to go.
    second->SetWindow(nullptr);
    u.DestroyWindow();
}

TEST_F(ToolkitMenuKeys, PlainKeysStayWithTheTextBeingEdited)
{
    auto field = platform::MakeRef<platform::TextField>(platform::Rect{10, 10, 100, 22});
    w.view->AddSubview(field.get());
    ASSERT_TRUE(w.view->GetWindow()->MakeFirstResponder(field.get()));
    // F5 has no Command bit, so while a text field has the focus the key belongs to the field and
    // the item isn't chosen.
    platform::headless::KeyDown(96); // F5
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 12"), 0);
    platform::headless::KeyDown(6, platform::kFlagCommand);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "command 10"), 1);
    // A Command key does get through, but it ends the editing first, so the command runs with the
    // focus already moved away from the field.
    EXPECT_NE(w.view->GetWindow()->FirstResponder(), field.get()) << "the edit gave up its focus";
}

TEST_F(ToolkitMenuBar, PopupChoicesGoToThePopupWindowOrPaintControl)
{
    MenuWindow w;
    w.Open({100, 100, 400, 300});
    auto menu = LCocoaMenuImpl::CreateMenu("context");
    LMenu holder{true, menu.get(), nullptr, nullptr, 0};
    LMenu::AddCommand(&holder, 31, "Copy");
    LMenu::AddCommandWithShortcut(&holder, 32, "Paste", LKey::Raw(kCmd | 'V'));
    LMenu::AddCommandWithShortcut(&holder, 33, "Plain", LKey());
    EXPECT_EQ(Utf8(menu->ItemAt(1)->KeyEquivalent()), "v");
    // A default key means no shortcut: the item is added without a key equivalent.
    EXPECT_TRUE(menu->ItemAt(2)->KeyEquivalent().empty());

    platform::Point shownAt;
    // Read inside the presenter, because the current pop-up window is set only while the menu is
    // being tracked.
    LWindow* duringPopup = nullptr;
    int pick = 1;
    // Stands in for the real pop-up. It notes the position and returns the item to choose, or null
    // as if the menu had been closed without a choice.
    platform::SetMenuPopupPresenter([&](platform::Menu& m, platform::Window*, platform::Point p) {
        shownAt = p;
        duringPopup = LCocoaMenuImpl::CurrentPopupMenuWindow();
        return pick < 0 ? nullptr : m.ItemAt(pick);
    });
    w.log.clear();
    // View pixels (20, 30) of the 400 x 300 window at (100, 100).
    LMenu::TrackPopup(&holder, &w, nullptr, false, 20, 30);
    EXPECT_EQ(duringPopup, &w);
    EXPECT_EQ(LCocoaMenuImpl::CurrentPopupMenuWindow(), nullptr) << "cleared afterwards";
    EXPECT_EQ(w.log, (Titles_t{"command 32", "update"}));
    EXPECT_DOUBLE_EQ(shownAt.x, 120);
    // View pixels count down from the top and screen points count up from the bottom. The window's
    // top edge is at 100 + 300 = 400, so 30 pixels below it is 370.
    EXPECT_DOUBLE_EQ(shownAt.y, 100 + 300 - 30);

    // Screen pixels: y down from the top of the 1080-high primary screen.
    LMenu::TrackPopup(&holder, &w, nullptr, true, 500, 80);
    EXPECT_DOUBLE_EQ(shownAt.x, 500);
    EXPECT_DOUBLE_EQ(shownAt.y, 1080 - 80);

    struct Control : LPaintControlInput
    {
        std::vector<int> commands;
        void OnCommand(int c, int) override { commands.push_back(c); }
    } control;
    // While a paint control is set, the choice goes to it and the window hears nothing, not even
    // an update.
    LCocoaMenuImpl::SetCurrentPopupMenuPaintControl(&control);
    w.log.clear();
    pick = 0;
    LMenu::TrackPopup(&holder, &w, nullptr, false, 0, 0);
    // The pointer refers to a local object and is global state, so it is cleared right after use.
    LCocoaMenuImpl::SetCurrentPopupMenuPaintControl(nullptr);
    EXPECT_EQ(control.commands, std::vector<int>{31});
    EXPECT_TRUE(w.log.empty());

    pick = -1; // closed without a choice
    LMenu::TrackPopup(&holder, &w, nullptr, false, 0, 0);
    EXPECT_TRUE(w.log.empty());
    // The presenter captures local variables by reference and must not stay installed after they
    // are gone.
    platform::SetMenuPopupPresenter(nullptr);
}

TEST_F(ToolkitMenuBar, ContextMenusStayTenPointsInsideTheScreen)
{
    MenuWindow w;
    w.Open({100, 100, 400, 300});
    auto menu = LCocoaMenuImpl::CreateMenu("context");
    LMenu holder{true, menu.get(), nullptr, nullptr, 0};
    LMenu::AddCommand(&holder, 31, "Copy");
    LMenu::AddCommand(&holder, 32, "Paste as a new file");
    platform::Point shownAt;
    platform::SetMenuPopupPresenter([&](platform::Menu&, platform::Window*, platform::Point p) -> platform::MenuItem* {
        shownAt = p;
        return nullptr;
    });
    // Asked from the menu instead of written as numbers, since it depends on the font and the
    // titles.
    const platform::Size size = menu->PopupSize();
    // With an empty size the checks at the bottom and right edges would no longer show that the
    // menu's extent is taken into account.
    ASSERT_GT(size.width, 0);
    ASSERT_GT(size.height, 0);
    // Screen pixels, y down on the 1920 x 1080 screen; the menu's corner in points, y up.
    struct Case
    {
        int x, y;
        // The expected top left corner, with y counted up from the bottom of the screen: 1080 -
        // 500 = 580. The menu hangs down from it, so near the bottom the corner must be at least
        // 10 plus the menu's height. At y = 2 the corner would be 1078 and is lowered to 1070.
        double atX, atY;
    } cases[] = {
        {2, 500, 10, 580},                                   // left + 2 opens at left + 10
        {500, 1075, 500, 10 + size.height},                  // its bottom 10 above the bottom
        {1915, 500, 1920 - 10 - size.width, 580},            // right edge 10 inside
        {500, 2, 500, 1070},                                 // top 10 inside
        {600, 400, 600, 680},                                // inside: unchanged
    };
    for (const Case& c : cases) {
        LMenu::TrackPopup(&holder, &w, nullptr, true, c.x, c.y);
        EXPECT_DOUBLE_EQ(shownAt.x, c.atX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(shownAt.y, c.atY) << c.x << "," << c.y;
    }
    platform::SetMenuPopupPresenter(nullptr);
}

TEST_F(ToolkitMenuBar, ToolTipsCarryTheFirstShortcutOfTheControl)
{
    MenuWindow w;
    w.Open({100, 100, 400, 300});
    LButton::CreatePushButton(&w, 41, "Play");
    LButton::CreatePushButton(&w, 42, "Stop");
    const LKeyToCommandMap table[] = {
        {LKey::Raw(kCmd | 'P'), 41},
        {LKey::Raw(kCmd | 'R'), 41},
    };
    char first[kMenuTitleSize];
    // The expected text is formatted by the same function the tool tip uses, so this test fixes
    // the choice of shortcut and the brackets, not the spelling of the key.
    FormatShortcutText(table[0].key, first);
    ASSERT_NE(first[0], 0);
    LControl::SetToolTip(&w, 41, "Play the file", table, 2);
    EXPECT_EQ(LControl::Find(w.view.get(), 41)->ToolTip(), std::string("Play the file (") + first + ")");
    LControl::SetToolTip(&w, 42, "Stop", table, 2);
    // No entry names control 42, so the text stays as given, without empty brackets.
    EXPECT_EQ(LControl::Find(w.view.get(), 42)->ToolTip(), "Stop");
    LControl::SetToolTip(&w, 42, "Stop now", nullptr, 0);
    EXPECT_EQ(LControl::Find(w.view.get(), 42)->ToolTip(), "Stop now");
}

// The table is searched first and can redefine a standard key. A key neither of them knows returns
// false and sends nothing, so the caller can pass it on.
TEST_F(ToolkitMenuBar, TranslateKeyUsesTheTableThenTheStandardKeys)
{
    MenuWindow w;
    w.Open();
    const LKeyToCommandMap table[] = {
        {LKey::Raw(kCmd | 'Q'), 500},       // overrides the standard quit
        {LKey::Raw(51u << 24 | kCmd), 501}, // Command-Delete
        {LKey::Raw(51u << 24), 502},        // Delete, first
        {LKey::Raw(51u << 24), 503},        // Delete, last
    };
    struct Case
    {
        uint32_t code;
        bool withTable;
        bool result;
        // Cases with a command compare the first log entry, because an update follows it.
        int command; // 0: none sent
    } cases[] = {
        {kCmd | 'Q', true, true, 500},
        {kCmd | 'Q', false, true, FourCharCode("quit")},
        {kCmd | ',', false, true, FourCharCode("pref")},
        {kCmd | 'H', false, true, FourCharCode("hide")},
        {kCmd | kOpt | 'H', false, true, FourCharCode("hido")},
        {kCmd | 'M', false, true, FourCharCode("mini")},
        {kCmd | kOpt | 'M', false, true, FourCharCode("mina")},
        {kCmd | 'W', false, true, kCmdCancel},
        {kCmd | kOpt | kCtrl | 'R', false, true, 9400},
        {51u << 24, true, true, 502}, // exact entry, first match
        {51u << 24 | kCmd, true, true, 501},
        {51u << 24, false, false, 0},
        {kCmd | 'X', true, false, 0},
        {53u << 24, false, false, 0}, // Escape outside a modal panel
    };
    for (const auto& c : cases) {
        w.log.clear();
        bool r =
            LWindow::TranslateKey(&w, LKey::Raw(c.code), c.withTable ? table : nullptr, c.withTable ? 4 : 0);
        EXPECT_EQ(r, c.result) << std::hex << c.code;
        if (c.command)
            EXPECT_EQ(w.log.front(), "command " + std::to_string(c.command)) << std::hex << c.code;
        else
            EXPECT_TRUE(w.log.empty()) << std::hex << c.code;
    }
    // The Delete twins: each borrows the other's command.
    const LKeyToCommandMap onlyCmdDelete[] = {{LKey::Raw(51u << 24 | kCmd), 601}};
    const LKeyToCommandMap onlyDelete[] = {{LKey::Raw(51u << 24), 602}, {LKey::Raw(51u << 24), 603}};
    w.log.clear();
    EXPECT_TRUE(LWindow::TranslateKey(&w, LKey::Raw(51u << 24), onlyCmdDelete, 1));
    EXPECT_TRUE(LWindow::TranslateKey(&w, LKey::Raw(51u << 24 | kCmd), onlyDelete, 2));
    EXPECT_EQ(w.log[0], "command 601");
    // Index 2 because each command is followed by an update: entry 0 is the first command, 1 its
    // update, 2 the second command.
    EXPECT_EQ(w.log[2], "command 603") << "the last Delete entry";

    EXPECT_TRUE(LWindow::TranslateKey(&w, LKey::Raw(kCmd | kShift | '/'), nullptr, 0));
    // The help key calls ShowHelp directly instead of sending a command, and still counts as
    // handled.
    EXPECT_EQ(w.helpShown, 1);

    // Escape means Cancel only in a window at the modal panel level. The same key returned false
    // in the cases above, before the level was changed.
    w.view->GetWindow()->SetLevel(platform::kLevelModalPanel);
    w.log.clear();
    EXPECT_TRUE(LWindow::TranslateKey(&w, LKey::Raw(53u << 24), nullptr, 0));
    EXPECT_EQ(w.log.front(), "command " + std::to_string(kCmdCancel));
}

} // namespace
