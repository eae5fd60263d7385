/*
 * Creates the main window under different variant flags and reads the finished menu bar back:
 * titles, order, shortcuts, item counts, ticks and enabled states. Each test writes its flags to
 * the settings first and then calls Create, which builds the menus from them. The answers to the
 * flags are remembered for the whole process, so Forget has to run before other flags can take
 * effect. Menus are looked up through the process-wide main menu, by title or by command id.
 */
#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/settings/settings_store.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/event_keys.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every flag code of the menu bar, on or off (the off form of a
// four-letter code has its fourth character raised by 12).
std::string VariantValue(bool on)
{
    std::string value;
    // An "on" code goes in as it stands. For "off" the last letter moves up by 12, so "CCFd"
    // becomes "CCFp" (100 + 12 = 112).
    for (const char* code : {"Hkvg", "CCFd", "ED7d", "VTti", "ZRod", "GYPk", "UBFj"}) {
        std::string c = code;
        if (!on)
            c[3] = char(c[3] + 12);
        value += c;
    }
    // These two flags are spelled out and end in "on" or "off", so the letter shift does not apply
    // to them.
    value += on ? "KLANGORFademenuonKLANGOROneclickmasteron" : "KLANGORFademenuoffKLANGOROneclickmasteroff";
    return value;
}

// "|" a separator, "title>" a submenu, "title [key]" an item with a key.
std::vector<std::string> Items(platform::Menu* menu)
{
    std::vector<std::string> out;
    // A null menu gives an empty list, so a failed lookup shows up as a readable mismatch and not
    // as a crash.
    for (int i = 0; menu && i < menu->ItemCount(); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        // Separators are tested first because they stand for themselves as "|". Another item gives
        // its title, with ">" added when a submenu hangs under it.
        if (item->IsSeparator())
            out.push_back("|");
        else
            out.push_back(item->Title() + (item->Submenu() ? ">" : ""));
    }
    return out;
}

// Gives the bare titles of the bar from left to right, without the submenu mark that Items adds.
// It is empty when no main menu is set.
std::vector<std::string> TopTitles()
{
    std::vector<std::string> out;
    platform::Menu* main = GetMainMenu();
    for (int i = 0; main && i < main->ItemCount(); ++i)
        out.push_back(main->ItemAt(i)->Title());
    return out;
}

// The sandbox is set up first and taken down last, so the caches are dropped and the run loop is
// drained while the sandbox still stands.
class MainDialogMenuBar : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        Forget();
    }
    void TearDown() override
    {
        Forget();
        // Work queued by a window of this test is run here, so it cannot fire during the next
        // test.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    static void Forget()
    {
        // Three separate memories hold answers taken from the settings. Leaving one out would let
        // a test see the flags of the test before it.
        ResetMenuVariantCaches();
        ResetCommandStateCaches();
        ResetSpeechAnalyzerFeature();
    }
    // The settings a start would find: the variants, and whether a voice
    // file was found (that alone brings the speech items).
    void Flags(bool on)
    {
        // The speech items hang on this setting and not on the variant string, so both are
        // switched together to give an all-on or all-off start.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", on ? "1" : "0");
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", VariantValue(on).c_str());
    }
};

const std::vector<std::string> kBar = {"Klangor",  "File",   "Edit", "Effects",  "Control", "Tools",
                                       "Bookmark", "Region", "View", "AI Tools", "Window",  "Help"};

TEST_F(MainDialogMenuBar, TheBarReadsKlangorFileToHelpAndASecondBuildKeepsOneOfEach)
{
    Flags(true);
    MainDialog window;
    // Set before Create, so that the window looks for presets inside the sandbox.
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ASSERT_NE(window.menubarFacet.menuDescription, nullptr);
    // The count covers the whole description with every flag on. The next test expects 394 with
    // the flags off, so the flags account for a difference of 15 entries.
    EXPECT_EQ(window.menubarFacet.menuDescription->count, 409u);
    EXPECT_EQ(TopTitles(), kBar);
    // These compare pointers: the menus registered with the application must be the very objects
    // that hang in the bar, not copies with the same title.
    EXPECT_EQ(GetApplicationHelpMenu(), FindMenuByTitle("Help"));
    EXPECT_EQ(GetApplicationWindowsMenu(), LCocoaMenuImpl::GetSubmenu(GetMainMenu(), "Window"));
    ASSERT_NE(window.creationFacet.menuDelegate, nullptr);
    EXPECT_EQ(window.creationFacet.menuDelegate->MenuOpeningCommand(), 1062);
    EXPECT_EQ(FindMenuByTitle("Edit")->Delegate(), window.creationFacet.menuDelegate.get());

    window.menubarFacet.BuildMenuBar();
    EXPECT_EQ(TopTitles(), kBar) << "a second build replaces every menu";
    // Every menu, the application menu kept from before included, tells
    // the delegate the window holds now.
    for (int i = 0; i < GetMainMenu()->ItemCount(); ++i)
        EXPECT_EQ(GetMainMenu()->ItemAt(i)->Submenu()->Delegate(), window.creationFacet.menuDelegate.get())
            << GetMainMenu()->ItemAt(i)->Title();
    // FindItems gathers every item with the id, so a leftover from the first build would make the
    // size 2. The list is emptied before the second lookup, so each size counts one id.
    std::vector<platform::MenuItem*> items;
    LCocoaMenuImpl::FindItems(GetMainMenu(), 5001, &items);
    EXPECT_EQ(items.size(), 1u) << "one Cascade";
    items.clear();
    LCocoaMenuImpl::FindItems(GetMainMenu(), 9020, &items);
    EXPECT_EQ(items.size(), 1u) << "one help item";
}

TEST_F(MainDialogMenuBar, WindowAndHelpMenusAreRebuiltByHand)
{
    Flags(false);
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    EXPECT_EQ(window.menubarFacet.menuDescription->count, 394u);
    platform::Menu* windows = LCocoaMenuImpl::GetSubmenu(GetMainMenu(), "Window");
    // The whole list is compared, so the order and the separators count as well, including the
    // separator at the very top.
    EXPECT_EQ(Items(windows),
              (std::vector<std::string>{"|", "Maximize", "Minimize", "Minimize All", "|", "Cascade",
                                        "Tile Horizontal", "Tile Vertical", "Auto Arrange", "|",
                                        "Move Files to Tabs in Single Window", "Close All"}));
    // A key of 0 stands for no shortcut and is expected as an empty string with mask 0. Minimize
    // and Minimize All share the letter m and differ only by Option.
    struct Key
    {
        int32_t command;
        char16_t key;
        uint32_t mask;
    } keys[] = {
        {kCmdMaximize, 0, 0},
        {kCmdMiniaturize, u'm', platform::kFlagCommand},
        {kCmdMiniaturizeAll, u'm', platform::kFlagCommand | platform::kFlagOption},
    };
    for (const Key& k : keys) {
        platform::MenuItem* item = LCocoaMenuImpl::FindFirstItem(windows, k.command);
        ASSERT_NE(item, nullptr) << k.command;
        EXPECT_EQ(item->KeyEquivalent(), k.key ? std::u16string(1, k.key) : std::u16string()) << k.command;
        EXPECT_EQ(item->KeyEquivalentModifierMask(), k.mask) << k.command;
    }

    platform::Menu* help = FindMenuByTitle("Help");
    EXPECT_EQ(Items(help),
              (std::vector<std::string>{"Klangor Audio Editor Help", "|", "Klangor Home Page",
                                        "Technical Support Page", "Send Improvement Suggestion or Feedback",
                                        "Send Bug Report", "Sign up to Newsletter", "|",
                                        "Like Orvo Software on Facebook", "Follow Orvo Software on Twitter",
                                        "Get Klangor on Phone/Tablet>", "|", "Install Related Tools...", "|",
                                        "Orvo Software Home Page", "|", "Check for New Version"}));
    platform::MenuItem* helpItem = LCocoaMenuImpl::FindFirstItem(help, 9020);
    ASSERT_NE(helpItem, nullptr);
    EXPECT_EQ(helpItem->KeyEquivalent(), u"?");
    // The question mark already implies Shift, so the mask holds Command alone.
    EXPECT_EQ(helpItem->KeyEquivalentModifierMask(), platform::kFlagCommand);
    // The recent files hang under More Recent Files.
    platform::MenuItem* recent = LCocoaMenuImpl::FindFirstItem(FindMenuByTitle("File"), 9049);
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(recent->Submenu(), nullptr);
    EXPECT_EQ(recent->Title(), "More Recent Files");
}

TEST_F(MainDialogMenuBar, TextsKeysAndFlagsReachTheMenus)
{
    struct Case
    {
        bool on;
        const char* effectsFirstFade; // the Effects item after the first separator
        const char* tools7011;        // where Navigate Speech lives
        const char* name7035;
        bool vocalCleanup;
    } cases[] = {
        {true, "Fade>", "Navigate Speech>", "AI Voice Cleanup", true},
        {false, "Fade In", "Navigate Speech", "Noise Cleanup", false},
    };
    // Both rows run in one process and on the same settings. Forget comes before Flags and Create;
    // without it the second window would be built from the answers of the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on ? "flags on" : "flags off");
        Forget();
        Flags(c.on);
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        std::vector<std::string> effects = Items(FindMenuByTitle("Effects"));
        auto sep = std::find(effects.begin(), effects.end(), "|");
        ASSERT_NE(sep, effects.end());
        // The item right after the first separator shows which form was built: a "Fade" submenu
        // with the flags on, the plain "Fade In" item with them off.
        EXPECT_EQ(*(sep + 1), c.effectsFirstFade);
        std::vector<std::string> tools = Items(FindMenuByTitle("Tools"));
        // The index counts separators too, since Items lists them.
        EXPECT_EQ(tools[3], c.tools7011);
        char title[kMenuTitleSize] = {};
        // One buffer serves all the title lookups, so each lookup is asserted; otherwise a failed
        // one could leave the previous title to be compared.
        ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(GetMainMenu(), 7035, title));
        EXPECT_STREQ(title, c.name7035);
        // The item must be absent with the flag off, not merely disabled.
        EXPECT_EQ(LCocoaMenuImpl::FindFirstItem(GetMainMenu(), 7055) != nullptr, c.vocalCleanup);
        ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(GetMainMenu(), 4072, title));
        EXPECT_STREQ(title, "Fade In & Out Clip");
        ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(GetMainMenu(), 1001, title));
        EXPECT_STREQ(title, "New File...");

        // -3022 is command 3022 with the key Option+F5 (shown as Alt+F5).
        platform::MenuItem* standby = LCocoaMenuImpl::FindFirstItem(GetMainMenu(), 3022);
        ASSERT_NE(standby, nullptr);
        EXPECT_EQ(standby->Title(), "Show levels on standby");
        // 96 is the macOS virtual key code of F5; the menu stores the matching function-key
        // character.
        EXPECT_EQ(standby->KeyEquivalent(), std::u16string(1, platform::FunctionKeyCharacter(96)));
        EXPECT_EQ(standby->KeyEquivalentModifierMask(), platform::kFlagOption);
        // The first key of an id wins: Zoom In shows Ctrl+Shift+= (that is
        // Ctrl++), not its later Ctrl+= or Up.
        platform::MenuItem* zoom = LCocoaMenuImpl::FindFirstItem(GetMainMenu(), 5005);
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->KeyEquivalent(), u"+");
        // Shift is already contained in the character "+", so only Command is left in the mask.
        EXPECT_EQ(zoom->KeyEquivalentModifierMask(), platform::kFlagCommand);
    }
}

TEST_F(MainDialogMenuBar, StatesChangeEveryItemOfAnIdAndTheMakersProgramsStayOff)
{
    Flags(true);
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    std::vector<platform::MenuItem*> fft;
    LCocoaMenuImpl::FindItems(GetMainMenu(), 7021, &fft);
    // One id stands on two items, so a lookup that stops at the first would miss the second. The
    // pointers stay usable below because the bar is not built again.
    ASSERT_EQ(fft.size(), 2u) << "Tools and View";
    window.CheckMenuItem(7021, true);
    EXPECT_TRUE(fft[0]->IsChecked());
    EXPECT_TRUE(fft[1]->IsChecked());
    window.CheckMenuItem(7021, false);
    EXPECT_FALSE(fft[1]->IsChecked());

    // Switched on first, so that finding them disabled afterwards is the work of UpdateControls
    // and not their starting state.
    for (int id : {6001, 6012, 6013, 6002, 6003, 6005, 6016, 6014, 6015, 7008})
        window.EnableMenuItem(id, true);
    window.UpdateControls();
    for (int id : {6001, 6012, 6013, 6002, 6003, 6005, 6016, 6014, 6015, 7008}) {
        std::vector<platform::MenuItem*> items;
        LCocoaMenuImpl::FindItems(GetMainMenu(), id, &items);
        ASSERT_FALSE(items.empty()) << id;
        for (platform::MenuItem* item : items)
            EXPECT_FALSE(item->IsEnabled()) << id;
    }
    // The live display opens from either item, with or without a file.
    window.EnableMenuItem(7021, false);
    // The item was disabled just above and no file is open, so only the refresh can have enabled
    // both copies again.
    window.UpdateControls();
    for (platform::MenuItem* item : fft)
        EXPECT_TRUE(item->IsEnabled()) << "Live FFT Display";
}

} // namespace
