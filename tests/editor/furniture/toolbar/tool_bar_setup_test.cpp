// The tabbed tool bar's contents headless: the tabs and their rows, the
// theme, run-count and variant rules, the shortcut texts, the drop-down
// commands, the tab order and the starting tab, with settings in a
// temporary XDG folder ("Software"/"RefData" and "SVar" written here).

#include "editor/furniture/toolbar/tool_bar_setup.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/ui/headless/inject.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int32_t NoBits()
{
    return 0; // every flag not written by a test draws "off"
}

struct HostWindow : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int extra) override
    {
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class ToolBarSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-toolbar-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        SetVariantSeedSource(NoBits);
        ResetInstallThemeCache();
    }
    void TearDown() override
    {
        SetVariantSeedSource(nullptr);
        ResetInstallThemeCache();
        ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    // Theme, run count and the flags that are on.
    static void Install(const char* theme, int runs, const char* flags)
    {
        if (theme)
            Set("Software", "RefData", (std::string("src=web&theme=") + theme).c_str());
        Set("Settings", "Runs", std::to_string(runs).c_str());
        Set("Software", "SVar", flags);
    }
    void Build(bool speech = false, const LKeyToCommandMap* keys = nullptr, size_t count = 0)
    {
        ToolBarSetupInput input;
        input.keys = keys;
        input.keyCount = count;
        input.speechFeature = speech;
        result_ = BuildTabbedToolBarContents(bar_, input);
    }
    // The first button with the command in the named tab.
    const LTabbedToolBarButton* In(const char* tab, int command) const
    {
        for (const LTabbedToolBarTab& t : bar_.tabs)
            if (t.name == tab)
                for (const LTabbedToolBarButton& b : t.buttons)
                    if (b.command == command)
                        return &b;
        return nullptr;
    }
    bool Shown(const char* tab, int command) const
    {
        const LTabbedToolBarButton* b = In(tab, command);
        return b && !b->hidden;
    }
    std::vector<std::string> TabNames() const
    {
        std::vector<std::string> names;
        for (const LTabbedToolBarTab& t : bar_.tabs)
            names.push_back(t.name);
        return names;
    }

    std::string root_;
    LTabbedToolBarModel bar_;
    ToolBarSetupResult result_;
};

TEST_F(ToolBarSetup, NineTableTabsAfterFileAndFavoritesAfterHelp)
{
    Install(nullptr, 3, "");
    Build();
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"File", "Home", "Edit", "Levels", "Effects", "Record",
                                                    "Tools", "Voice", "Analysis", "Help", "Favorites"}));
    const struct
    {
        const char* name;
        uint32_t command;
        size_t rows;
    } tabs[] = {{"Home", 2101, 52},    {"Edit", 2102, 26},     {"Levels", 2126, 8},
                {"Effects", 2103, 22}, {"Record", 2136, 11},   {"Tools", 2104, 31},
                {"Voice", 2138, 13},   {"Analysis", 2148, 11}, {"Help", 2149, 7}};
    for (size_t i = 0; i < 9; ++i) {
        const LTabbedToolBarTab& tab = bar_.tabs[i + 1];
        SCOPED_TRACE(tabs[i].name);
        EXPECT_EQ(tab.name, tabs[i].name);
        EXPECT_EQ(tab.tabCommand, tabs[i].command);
        // The rows, then a spacer and the hidden overflow button.
        ASSERT_EQ(tab.buttons.size(), tabs[i].rows + 2);
        const LTabbedToolBarButton& spacer = tab.buttons[tabs[i].rows];
        const LTabbedToolBarButton& overflow = tab.buttons[tabs[i].rows + 1];
        EXPECT_EQ(spacer.flags, uint32_t(kToolBarSpacer));
        EXPECT_TRUE(overflow.overflow && overflow.hidden);
        EXPECT_STREQ(overflow.toolTip, "Show the hidden options");
        EXPECT_FALSE(tab.IsHidden());
    }
    EXPECT_TRUE(bar_.tabs[0].IsHidden()) << "File carries the hidden mark";
    EXPECT_TRUE(bar_.tabs[0].buttons.empty());
    EXPECT_EQ(bar_.favoritesTab, 10);
    EXPECT_EQ(bar_.tabs[10].tabCommand, 0u);
    EXPECT_EQ(bar_.tabs[10].buttons.size(), 2u);
    EXPECT_FALSE(bar_.tabs[10].IsHidden());
    // Kinds become button flags; the Settings rows keep their place first.
    EXPECT_EQ(In("Home", 1001)->flags, uint32_t(kToolBarSplit));
    EXPECT_EQ(In("Home", 13019)->flags, uint32_t(kToolBarDropDown));
    EXPECT_EQ(In("Edit", 7013)->flags, uint32_t(kToolBarCheck));
    EXPECT_EQ(In("Home", kToolBarCmdPref)->priority, 127);
    EXPECT_EQ(In("Tools", kToolBarCmdPref)->priority, 127);
    EXPECT_STREQ(In("Tools", kToolBarCmdPref)->toolTip, "View settings");
    EXPECT_EQ(In("Home", 4081)->image, 740);
    // Share strip and its menu; "Show share icons" starts disabled.
    ASSERT_EQ(bar_.shareIcons.size(), 4u);
    EXPECT_EQ(bar_.shareIcons[0].command, 9316);
    EXPECT_EQ(bar_.shareIcons[3].image, 370);
    ASSERT_EQ(bar_.shareMenu.size(), 9u);
    EXPECT_EQ(bar_.shareMenu[0].text, "Share Options");
    EXPECT_FALSE(bar_.shareMenu[8].enabled);
    EXPECT_EQ(bar_.shareMenu[8].command, 9302);
    EXPECT_TRUE(bar_.shareMenu[7].enabled);
}

TEST_F(ToolBarSetup, FirstRunWithTheNoiseThemeShowsRemoveNoiseAndItsTutorial)
{
    Install("noise", 1, "");
    Build();
    EXPECT_TRUE(Shown("Home", 4081));
    const LTabbedToolBarButton* tutorial = In("Home", 1092);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->hidden);
    EXPECT_STREQ(tutorial->label, "Remove Noise");
    EXPECT_STREQ(tutorial->toolTip, "Watch tutorial to easily remove noise from audio files");
    for (int hidden : {4061, 4075, 7046, 7047, 4021, 4005, 4610, 4802, 4017, 4029, 4803,
                       7001, 2113, 2016, 2151, 7020, 7012, 4019, 2107, 2152, 7025, 13019})
        EXPECT_FALSE(Shown("Home", hidden)) << hidden;
    // Only the Home copies: the same commands on other tabs stay.
    EXPECT_TRUE(Shown("Edit", 2107));
    EXPECT_TRUE(Shown("Tools", 4029));
    EXPECT_TRUE(Shown("Edit", 4019));
}

TEST_F(ToolBarSetup, TheTutorialButtonIsGoneFromTheSecondRunAndForThemesWithoutOne)
{
    const struct
    {
        const char* theme;
        int runs;
        const char* label; // null: hidden
    } cases[] = {
        {"noise", 2, nullptr},         {"podcast", 0, "Recording"},
        {"record", 1, "Recording"},    {"join", 1, "Combine"},
        {"merge", 1, "Edit MP3"},      {"music", 1, "Edit MP3"},
        {"wav", 1, "Convert Audio"},   {"removevocals", 1, "Remove Voice"},
        {"trim", 1, "Trim Audio"},     {"eq", 1, "Equalizer"},
        {"highlowpass", 1, "Effects"}, {"fft", 1, nullptr},
        {"unknownvalue", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " run " + std::to_string(c.runs));
        ResetInstallThemeCache();
        bar_ = LTabbedToolBarModel();
        Install(c.theme, c.runs, "");
        Build();
        const LTabbedToolBarButton* b = In("Home", 1092);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->hidden, c.label == nullptr);
        if (c.label) {
            EXPECT_STREQ(b->label, c.label);
        }
    }
}

TEST_F(ToolBarSetup, ThemeButtonsOfHomeShowForTheirThemeAlone)
{
    const struct
    {
        const char* theme;
        int command;
    } cases[] = {{"dereverb", 4061}, {"noise", 4081},   {"eq", 4075},    {"music", 7046},
                 {"sfx", 7047},      {"plugins", 4021}, {"reverb", 4005}};
    const int all[] = {4061, 4081, 4075, 7046, 7047, 4021, 4005};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        ResetInstallThemeCache();
        bar_ = LTabbedToolBarModel();
        Install(c.theme, 5, "");
        Build();
        for (int command : all)
            EXPECT_EQ(Shown("Home", command), command == c.command) << command;
    }
}

TEST_F(ToolBarSetup, ThemeAndFlagRulesNeedBoth)
{
    const struct
    {
        const char* theme;
        const char* flags;
        int command;
        bool shown;
    } cases[] = {
        {"aiaudioenhancer", "XZjb", 4610, true},
        {"aiaudioenhancer", "", 4610, false},
        {"mastering", "AVta", 4802, true},
        {"pitchchanger", "KTvf", 4017, true},
        {"highlowpass", "Evaj", 4803, true},
        {"fft", "LK1b", 7001, true},
        {"slowdown", "Vcik", 2113, true},
        {"loop", "Ur2g", 2016, true},
        {"split", "Qzsg", 2151, true},
        {"isolatevocals", "TZZb", 7020, true},
        {"ringtone", "Xpsf", 7012, true},
        {"reverse", "WMZi", 4019, true},
        {"trim", "BN1a", 2107, true},
        {"effects", "Pvti", 2152, true},
        {"noise", "Pvti", 2152, false},
        {"removevocals", "JBjj", 4029, true},
        {"karaoke", "Vmgc", 4029, true},
        {"karaoke", "JBjj", 4029, false},
        {"transcript", "Q9vi", 7025, true},
        {"transcript", "", 7025, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + c.flags);
        ResetInstallThemeCache();
        bar_ = LTabbedToolBarModel();
        Install(c.theme, 5, c.flags);
        Build();
        EXPECT_EQ(Shown("Home", c.command), c.shown);
    }
    // Transcript Edit goes from Tools as well.
    EXPECT_FALSE(Shown("Tools", 7025));
    EXPECT_TRUE(Shown("Voice", 7025));
}

TEST_F(ToolBarSetup, LabelsFollowTheirThemesAndFlags)
{
    Install("karaoke", 5, "VmgcQ8gk");
    Build();
    for (const char* tab : {"Home", "Tools", "Voice"})
        EXPECT_STREQ(In(tab, 4029)->label, "Karaoke") << tab;

    ResetInstallThemeCache();
    bar_ = LTabbedToolBarModel();
    Install("merge", 5, "LRkd");
    Build();
    EXPECT_STREQ(In("Home", 2120)->label, "Merge");
    EXPECT_STREQ(In("Edit", 2120)->label, "Merge");

    // "XMuf": the first Home row and Home's Remove Noise are renamed.
    ResetInstallThemeCache();
    bar_ = LTabbedToolBarModel();
    Install("noise", 5, "XMuf");
    Build();
    EXPECT_STREQ(bar_.tabs[1].buttons[0].label, "Wizard");
    EXPECT_STREQ(bar_.tabs[1].buttons[0].toolTip, "Walk through a process with a Quick Start Wizard");
    EXPECT_STREQ(In("Home", 4081)->label, "Fix Noise");
    EXPECT_STREQ(In("Help", 13019)->label, "Wizard");
}

TEST_F(ToolBarSetup, QuickStartWizardAndVariantButtons)
{
    const struct
    {
        int runs;
        const char* flags;
        bool wizard, regions, bgSound;
    } cases[] = {
        {1, "", false, false, false},
        {1, "ByoiKLANGORTtreginon", true, true, false},
        {4, "SUwk", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.runs) + " " + c.flags);
        bar_ = LTabbedToolBarModel();
        Install(nullptr, c.runs, c.flags);
        Build();
        EXPECT_EQ(Shown("Home", 13019), c.wizard);
        EXPECT_TRUE(Shown("Help", 13019));
        EXPECT_EQ(Shown("Tools", 2109), c.regions);
        EXPECT_TRUE(Shown("Edit", 2109)) << "only the Tools copy";
        EXPECT_EQ(Shown("Effects", 2068), c.bgSound);
    }
}

TEST_F(ToolBarSetup, ShortcutTextsTakeTheEarliestEntryOfACommand)
{
    Install(nullptr, 5, "");
    const LKeyToCommandMap keys[] = {
        {LKey::Raw('8' | 0x10000 | 0x20000), 2016},
        {LKey::Raw('*' | 0x10000), 2016},
        {LKey::Raw('C' | 0x10000), 2004},
        {LKey::Raw(uint32_t(117) << 24), 2010},
    };
    Build(false, keys, 4);
    char first[kMenuTitleSize], copy[kMenuTitleSize];
    FormatShortcutText(keys[0].key, first);
    FormatShortcutText(keys[2].key, copy);
    ASSERT_NE(first[0], 0);
    for (const char* tab : {"Home", "Edit"}) {
        EXPECT_STREQ(In(tab, 2016)->shortcutText, first) << tab;
        EXPECT_EQ(In(tab, 2016)->shortcut.code, keys[0].key.code);
    }
    EXPECT_STREQ(In("Home", 2004)->shortcutText, copy);
    EXPECT_EQ(In("Home", 2005)->shortcutText[0], 0) << "no entry, no text";
    EXPECT_EQ(In("Edit", 2010)->shortcut.code, keys[3].key.code);
}

TEST_F(ToolBarSetup, DropDownsAndTheNavigateButtons)
{
    for (bool speech : {false, true}) {
        SCOPED_TRACE(speech);
        bar_ = LTabbedToolBarModel();
        Install(nullptr, 5, "");
        Build(speech);
        EXPECT_EQ(In("Home", 1001)->menuCommand, 2129u);
        EXPECT_EQ(In("Home", 2005)->menuCommand, 2117u);
        EXPECT_EQ(In("Edit", 2039)->menuCommand, 2065u);
        EXPECT_EQ(In("Tools", 7005)->menuCommand, 2133u);
        EXPECT_EQ(In("Record", 3055)->menuCommand, 2147u);
        EXPECT_EQ(In("Record", 3028)->menuCommand, 2146u);
        for (int whole : {2106, 2108, 2131, 4803})
            EXPECT_EQ(In("Home", whole)->menuCommand, uint32_t(whole));
        EXPECT_EQ(In("Help", 13019)->menuCommand, 0u) << "not in the whole-button list";
        const int gone = speech ? 7011 : 7022, stays = speech ? 7022 : 7011;
        for (const char* tab : {"Tools", "Voice", "Analysis"}) {
            EXPECT_FALSE(Shown(tab, gone)) << tab;
            EXPECT_TRUE(Shown(tab, stays)) << tab;
        }
        EXPECT_EQ(In("Tools", 7022)->menuCommand, speech ? 2145u : 0u);
    }
    EXPECT_FALSE(result_.removeNavigateSpeechMenuItem) << "the system behaves as a recent one";
}

TEST_F(ToolBarSetup, TabOrderFavoritesMarkAndTheStartingTab)
{
    plat::headless::SetScreens({1920, 1080}, 1.0);
    HostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 800, 600, plat::kStyleTitled, false, nullptr));
    host.isOpen = true;

    // The fft theme with its variant: Analysis after Home.
    Install("fft", 5, "Ukkd");
    Set("Settings", "ShowCustomTab", "0");
    Set("TabbedToolBar", "DefaultTab", "5");
    Build();
    EXPECT_TRUE(bar_.tabs[bar_.favoritesTab].IsHidden()) << "ShowCustomTab 0";
    // With the fft variant the Navigate buttons are searched from tabs 7, 8
    // and 2 (which finds the Tools copy).
    for (const char* tab : {"Tools", "Voice", "Analysis"})
        EXPECT_FALSE(Shown(tab, 7022)) << tab;
    ApplyToolBarTabOrder(bar_);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"File", "Home", "Analysis", "Edit", "Levels", "Effects",
                                                    "Record", "Tools", "Voice", "Help", "Favorites"}));
    EXPECT_EQ(bar_.tabs[size_t(bar_.favoritesTab)].name, "Favorites");
    bar_.AttachToWindow(&host);
    SelectStartingToolBarTab(bar_);
    EXPECT_EQ(bar_.currentTab, 1) << "ShowCustomTab 0 opens on Home";
    EXPECT_EQ(host.commands, std::vector<int>{2101});
    EXPECT_NE(bar_.view, nullptr) << "control 2100";

    // The record theme with its variant: Record after Home; DefaultTab 0
    // leaves the selection, DefaultTab 10 opens Favorites.
    ResetInstallThemeCache();
    bar_ = LTabbedToolBarModel();
    Install("record", 5, "S6cdLSEg");
    Set("Settings", "ShowCustomTab", "1");
    Set("TabbedToolBar", "DefaultTab", "0");
    Build();
    EXPECT_FALSE(bar_.tabs[bar_.favoritesTab].IsHidden());
    ApplyToolBarTabOrder(bar_);
    EXPECT_EQ(bar_.tabs[2].name, "Record");
    bar_.AttachToWindow(&host);
    host.commands.clear();
    SelectStartingToolBarTab(bar_);
    EXPECT_EQ(bar_.currentTab, 0);
    EXPECT_TRUE(host.commands.empty());
    Set("TabbedToolBar", "DefaultTab", "10");
    SelectStartingToolBarTab(bar_);
    EXPECT_EQ(bar_.currentTab, 10);
    EXPECT_TRUE(host.commands.empty()) << "Favorites has no tab command";
    // "LSEg": every Join shows image 881.
    ApplyJoinButtonImage(bar_);
    EXPECT_EQ(In("Home", 2120)->image, 881);
    EXPECT_EQ(In("Edit", 2120)->image, 881);
    bar_.window = nullptr;
}

TEST_F(ToolBarSetup, ItemOperationsActOnFirstMatchesPerTab)
{
    Install(nullptr, 5, "");
    Build();
    // SetButtonHidden from tab 1 reaches only Home's Trim.
    bar_.SetButtonHidden(1, 2107, true);
    EXPECT_FALSE(Shown("Home", 2107));
    EXPECT_TRUE(Shown("Edit", 2107));
    bar_.SetButtonHidden(1, 2107, false);
    bar_.HideInEveryTab(2107);
    EXPECT_FALSE(Shown("Home", 2107));
    EXPECT_FALSE(Shown("Edit", 2107));
    int tab = 3, button = -1;
    EXPECT_TRUE(bar_.FindButton(2106, &tab, &button));
    EXPECT_EQ(tab, 3) << "Levels holds Silence";
    EXPECT_EQ(button, 7);
    tab = 11;
    EXPECT_FALSE(bar_.FindButton(2106, &tab, &button)) << "past the last tab";
    tab = -1;
    EXPECT_FALSE(bar_.FindButton(2106, &tab, &button));
    bar_.EnableButton(2004, false);
    EXPECT_TRUE(In("Home", 2004)->disabledByWindow);
    bar_.EnableButton(2004, true);
    EXPECT_FALSE(In("Home", 2004)->disabledByWindow);
    // Check buttons take the state; a command button stops the scan.
    bar_.SetButtonChecked(5027, true);
    EXPECT_TRUE(In("Analysis", 5027)->checked);
    bar_.SetButtonChecked(2004, true);
    EXPECT_FALSE(In("Home", 2004)->checked);
    bar_.SetButtonText(2004, std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(In("Home", 2004)->label).size(), 259u);
    // Missing commands change nothing.
    const int before = bar_.repaints;
    bar_.SetButtonHidden(1, 99999, true);
    bar_.EnableButton(99999, false);
    bar_.SetButtonChecked(99999, true);
    EXPECT_EQ(bar_.repaints, before);
    // MoveTabToThird ignores what it cannot move.
    const std::vector<std::string> order = TabNames();
    for (int bad : {-1, 2, 11, 99})
        bar_.MoveTabToThird(bad);
    EXPECT_EQ(TabNames(), order);
}

TEST_F(ToolBarSetup, FavoritesAreCopiesOfTheSavedCommandsBeforeTheSpacer)
{
    Install(nullptr, 5, "");
    // 4081 sits only on Home, hidden without the noise theme; 99999 is on no tab.
    Set("TabbedToolBar", "Items", "2010,-1,4081,99999,1001,\"2016\" ,");
    const LKeyToCommandMap keys[] = {{LKey::Raw('C' | 0x10000), 1001}};
    Build(false, keys, 1);
    const auto& buttons = bar_.tabs[size_t(bar_.favoritesTab)].buttons;
    std::vector<int> commands;
    for (const LTabbedToolBarButton& b : buttons)
        commands.push_back(b.command);
    EXPECT_EQ(commands, (std::vector<int>{2010, 0, 4081, 1001, 2016, 0, 0}));
    ASSERT_EQ(buttons.size(), 7u);
    EXPECT_EQ(buttons[1].flags, uint32_t(kToolBarSeparator));
    EXPECT_STREQ(buttons[0].label, "Delete");
    EXPECT_TRUE(buttons[2].hidden) << "the only Remove Noise is hidden, so its copy is";
    EXPECT_EQ(buttons[3].menuCommand, 2129u) << "the later drop-down step reaches the copy too";
    EXPECT_EQ(buttons[5].flags, uint32_t(kToolBarSpacer));
    EXPECT_TRUE(buttons[6].overflow);
    char text[kMenuTitleSize];
    FormatShortcutText(keys[0].key, text);
    EXPECT_STREQ(buttons[3].shortcutText, text);
}

TEST_F(ToolBarSetup, RadioButtonsAreNeverClearedAndCheckingOneClearsItsNeighbour)
{
    LTabbedToolBarModel bar;
    LTabbedToolBarTab& tab = bar.AddTab(1, "Modes", false);
    for (int command : {1, 2, 3}) {
        LTabbedToolBarButton b;
        b.command = command;
        b.flags = ToolBarKindToFlags(7); // radio check button
        tab.buttons.push_back(b);
    }
    bar.SetButtonChecked(1, true);
    EXPECT_TRUE(bar.tabs[0].buttons[0].checked);
    bar.SetButtonChecked(1, false);
    EXPECT_TRUE(bar.tabs[0].buttons[0].checked) << "a radio button is not cleared";
    bar.SetButtonChecked(3, true);
    EXPECT_FALSE(bar.tabs[0].buttons[0].checked);
    EXPECT_TRUE(bar.tabs[0].buttons[2].checked);
}

} // namespace
