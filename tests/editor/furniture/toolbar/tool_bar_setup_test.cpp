// The tabbed tool bar's contents headless: the tabs and their rows, the
// theme, run-count and variant rules, the shortcut texts, the drop-down
// commands, the tab order and the starting tab, with settings in a
// temporary XDG folder ("Software"/"RefData" and "SVar" written here).

#include "editor/furniture/toolbar/tool_bar_setup.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "editor/furniture/toolbar/tool_bar_rows_expected.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/top_level_window.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// SetUp installs this as the seed source and TearDown takes it out again, so the flags that are on
// in a test are those its own SVar text names, and a rule gives the same result on each run.
int32_t NoBits()
{
    return 0; // every flag not written by a test draws "off"
}

// A real top-level window that keeps a list of the commands it receives, so a test can check which
// tab commands the bar sent and in what order.
struct HostWindow : LLayoutWindow
{
    std::vector<int> commands;
    void OnCommand(int command, int extra) override
    {
        // The command is noted before the base class handles it, so the list keeps the order of
        // arrival even if that handling sends further commands.
        commands.push_back(command);
        LWindow::OnCommand(command, extra);
    }
    ~HostWindow() override
    {
        // A test can leave early through a fatal assertion with its window still open, so the
        // window is closed here. The check keeps a window that is already gone from being
        // destroyed a second time.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

class ToolBarSetup : public testing::Test
{
protected:
    // Gives each test an empty settings folder of its own. The theme cache is dropped as well,
    // because it lives in the process and could still hold the theme of the test that ran before.
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/klangor-toolbar-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The last argument makes setenv replace a value that is already there; with 0 the tests
        // would read and write the settings of whoever runs them.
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
        // A null theme leaves RefData untouched, so a theme stored earlier in the same test stays
        // stored. "noise" is written as "src=web&theme=noise".
        if (theme)
            Set("Software", "RefData", (std::string("src=web&theme=") + theme).c_str());
        Set("Settings", "Runs", std::to_string(runs).c_str());
        // The whole value is replaced, so flags of an earlier Install do not linger. Several flags
        // can be run together in one string, as in "VmgcQ8gk".
        Set("Software", "SVar", flags);
    }
    // Install has to come first, because the contents are worked out from the settings during this
    // call. A test that builds more than once calls ResetBar in between, so that rows of the
    // earlier build are not mixed into the next one.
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
        // The pointer returned leads into the tab's own button list, so it must not be kept across
        // ResetBar or a rebuild of that tab. Null means that no tab of that name holds the
        // command; tests that use the result directly rely on the row being there.
        for (const LTabbedToolBarTab& t : bar_.tabs)
            if (t.name == tab)
                for (const LTabbedToolBarButton& b : t.buttons)
                    if (b.command == command)
                        return &b;
        return nullptr;
    }
    // False covers two cases, a hidden button and a missing one, so a false result alone does not
    // prove that the tab has the row.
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

    // The bar is its host view's paint control and cannot be moved: a fresh
    // one is made in its place.
    void ResetBar()
    {
        // Destroying and constructing in place keeps the address of bar_ but loses its tabs,
        // window, owner and current tab. References taken from the old bar are dead afterwards,
        // and a test that needs a window must attach it again.
        bar_.~LTabbedToolBarModel();
        new (&bar_) LTabbedToolBarModel();
    }

    std::string root_;
    LTabbedToolBarModel bar_;
    // Each Build overwrites this, so it describes the latest build only.
    ToolBarSetupResult result_;
};

// The button flags of each kind, as the product's kind table gives them.
uint32_t ExpectedKindFlags(int kind)
{
    // The index is the kind and the value its flag bits: kind 7 gives 6, kind 18 gives 18. Kinds
    // from 19 on have no entry and count as 1, a plain command button. The table is a second copy
    // on purpose, so a slip in the mapping under test is not repeated here.
    static const uint32_t kFlags[] = {1, 1, 1, 8, 1, 64, 32, 6, 14, 22, 2, 8, 1, 1, 6, 2, 16, 10, 18};
    return kind < 19 ? kFlags[kind] : 1;
}

TEST(ToolBarKinds, EveryKindMapsToItsButtonFlags)
{
    // Covers the full range of the eight-bit kind, including values with no entry. The counter is
    // an int because a uint8_t would wrap to 0 before reaching 256 and the loop would not end.
    for (int kind = 0; kind < 256; ++kind)
        EXPECT_EQ(ToolBarKindToFlags(uint8_t(kind)), ExpectedKindFlags(kind)) << kind;
}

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
    } tabs[] = {{"Home", 2101, 52},    {"Edit", 2102, 27},     {"Levels", 2126, 8},
                {"Effects", 2103, 22}, {"Record", 2136, 11},   {"Tools", 2104, 32},
                {"Voice", 2138, 13},   {"Analysis", 2148, 11}, {"Help", 2149, 7}};
    for (size_t i = 0; i < 9; ++i) {
        // The table leaves out File, which sits at index 0, so entry 0 (Home) is compared with tab
        // 1 and entry 8 (Help) with tab 9.
        const LTabbedToolBarTab& tab = bar_.tabs[i + 1];
        SCOPED_TRACE(tabs[i].name);
        EXPECT_EQ(tab.name, tabs[i].name);
        EXPECT_EQ(tab.tabCommand, tabs[i].command);
        // The rows, then a spacer and the hidden overflow button.
        ASSERT_EQ(tab.buttons.size(), tabs[i].rows + 2);
        // The row count doubles as the index of the spacer: Home has 52 rows, so its spacer is
        // button 52 and its overflow button 53, out of 54. The size check above is fatal because
        // these two accesses depend on it.
        const LTabbedToolBarButton& spacer = tab.buttons[tabs[i].rows];
        const LTabbedToolBarButton& overflow = tab.buttons[tabs[i].rows + 1];
        EXPECT_EQ(spacer.flags, uint32_t(kToolBarSpacer));
        EXPECT_EQ(spacer.command, 0);
        EXPECT_TRUE(overflow.overflow && overflow.hidden);
        EXPECT_EQ(overflow.flags, uint32_t(kToolBarCommand));
        EXPECT_EQ(overflow.command, 0);
        EXPECT_STREQ(overflow.label, "");
        EXPECT_STREQ(overflow.toolTip, "Show the hidden options");
        EXPECT_FALSE(tab.IsHidden());
        EXPECT_STREQ(tab.toolTip, "");
    }
    EXPECT_TRUE(bar_.tabs[0].IsHidden()) << "File carries the hidden mark";
    EXPECT_EQ(bar_.tabs[0].tabCommand, 0u);
    EXPECT_TRUE(bar_.tabs[0].buttons.empty());
    EXPECT_EQ(bar_.favoritesTab, kToolBarFavoritesTab);
    EXPECT_EQ(bar_.TabCount(), kToolBarTabCount);
    EXPECT_EQ(bar_.tabs[10].tabCommand, 0u);
    EXPECT_FALSE(bar_.tabs[10].IsHidden());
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

TEST_F(ToolBarSetup, EveryBuiltInRowCarriesItsTableFields)
{
    // No theme, no flags, a later run: no rule relabels a row.
    Install(nullptr, 5, "");
    Build();
    std::string tab;
    size_t index = 0;
    for (const ExpectedToolBarRow& row : kExpectedToolBarRows) {
        // The expected rows carry no index, so it is counted here and starts again at 0 when the
        // tab name changes. The rows of a tab must therefore stand together and in the bar's
        // order; a second block for the same tab would be compared from its first button again.
        if (tab != row.tab) {
            tab = row.tab;
            index = 0;
        }
        const LTabbedToolBarTab* t = nullptr;
        for (const LTabbedToolBarTab& candidate : bar_.tabs)
            if (candidate.name == tab)
                t = &candidate;
        ASSERT_NE(t, nullptr) << tab;
        SCOPED_TRACE(tab + " row " + std::to_string(index));
        ASSERT_LT(index, t->buttons.size());
        const LTabbedToolBarButton& b = t->buttons[index++];
        EXPECT_EQ(b.command, row.command);
        EXPECT_EQ(b.flags, ExpectedKindFlags(row.kind));
        EXPECT_EQ(b.image, row.image);
        EXPECT_STREQ(b.label, row.label);
        EXPECT_STREQ(b.toolTip, row.toolTip);
        EXPECT_EQ(b.priority, row.priority);
        EXPECT_TRUE(b.enabled);
        // The hidden state is left out on purpose: with no theme and no flags, Home rows such as
        // 4081 are in the list but hidden, and the table has no field for that.
        EXPECT_FALSE(b.overflow || b.checked || b.disabledByWindow || b.laidOut);
        EXPECT_EQ(b.shortcut.code, 0u);
        EXPECT_TRUE(!b.framePen.dashed && b.framePen.colour.rgb.Red8() == 160 && b.framePen.width == 1);
    }
}

TEST(ToolBarModel, AFreshBarHasTheColoursPensAndStylesOfTheDarkBar)
{
    const LTabbedToolBarModel bar;
    EXPECT_EQ(bar.controlId, 2100u);
    // The background is compared as its stored channel values, while the pens and fills below go
    // through the eight-bit accessors, so the two sets of numbers are not on the same scale.
    EXPECT_EQ(bar.background.red, 0x3000);
    EXPECT_EQ(bar.background.green, 0x3000);
    EXPECT_EQ(bar.background.blue, 0x3000);
    const struct
    {
        const char* what;
        LGuiSolidPen pen;
        int r, g, b;
    } pens[] = {
        {"tab rule", bar.tabRulePen, 92, 92, 92},
        {"separator", bar.separatorPen, 160, 160, 160},
        {"selected outline", bar.selectedTabStyle.outline, 92, 92, 92},
        {"hovered outline", bar.hoveredTabStyle.outline, 0, 137, 255},
    };
    for (const auto& p : pens) {
        SCOPED_TRACE(p.what);
        EXPECT_FALSE(p.pen.dashed);
        EXPECT_EQ(p.pen.width, 1);
        EXPECT_EQ(p.pen.colour.rgb.Red8(), p.r);
        EXPECT_EQ(p.pen.colour.rgb.Green8(), p.g);
        EXPECT_EQ(p.pen.colour.rgb.Blue8(), p.b);
    }
    EXPECT_EQ(bar.selectedTabStyle.fill.Red8(), 55);
    EXPECT_EQ(bar.selectedTabStyle.fill.Green8(), 56);
    EXPECT_EQ(bar.selectedTabStyle.fill.Blue8(), 64);
    EXPECT_EQ(bar.hoveredTabStyle.fill.Red8(), 85);
    EXPECT_EQ(bar.hoveredTabStyle.fill.Green8(), 170);
    EXPECT_EQ(bar.hoveredTabStyle.fill.Blue8(), 255);
    // Tab indexes start at 0, so "no tab" has to be -1; with 0 a fresh bar would count File as
    // hovered or pressed.
    EXPECT_EQ(bar.hoveredTab, -1);
    EXPECT_EQ(bar.pressedTab, -1);
    EXPECT_TRUE(bar.shareAllowed);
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
    // These Home buttons depend on another theme or on a flag. With the noise theme alone none of
    // their conditions is met, so each has to stay out of sight.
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
    // Runs 0 and 1 both count as a first run, as the podcast case shows, while run 2 hides the
    // button even for a theme that has a tutorial. A theme without one, known or unknown, hides it
    // on the first run too.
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
        // The theme is cached once it has been read, so without this reset the second and later
        // cases would still be judged by the theme of the first.
        ResetInstallThemeCache();
        ResetBar();
        Install(c.theme, c.runs, "");
        Build();
        const LTabbedToolBarButton* b = In("Home", 1092);
        // The row stays in the tab when it is hidden, so a missing button is an error in all
        // cases, including those that expect no tutorial.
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
    // Each theme is checked against all seven buttons, so a rule that shows its own button but
    // forgets to hide another's fails as well.
    const int all[] = {4061, 4081, 4075, 7046, 7047, 4021, 4005};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        ResetInstallThemeCache();
        ResetBar();
        Install(c.theme, 5, "");
        Build();
        for (int command : all)
            EXPECT_EQ(Shown("Home", command), command == c.command) << command;
    }
}

TEST_F(ToolBarSetup, ThemeAndFlagRulesNeedBoth)
{
    // A button needs its theme and its flag together: "aiaudioenhancer" without "XZjb" hides 4610,
    // and "Pvti" under "noise" hides 2152. 4029 has two accepted pairs, removevocals with "JBjj"
    // and karaoke with "Vmgc", and mixing them (karaoke with "JBjj") does not show it.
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
        ResetBar();
        Install(c.theme, 5, c.flags);
        Build();
        EXPECT_EQ(Shown("Home", c.command), c.shown);
    }
    // Transcript Edit goes from Tools as well.
    EXPECT_FALSE(Shown("Tools", 7025));
    // Both checks after the loop look at the bar of the last case, transcript without flags.
    // Changing the order of the cases, or adding one at the end, changes what they test.
    EXPECT_TRUE(Shown("Voice", 7025));
}

TEST_F(ToolBarSetup, LabelsFollowTheirThemesAndFlags)
{
    Install("karaoke", 5, "VmgcQ8gk");
    Build();
    // The label has to follow on each tab that holds the command, not just on Home, where the
    // theme rule shows the button.
    for (const char* tab : {"Home", "Tools", "Voice"})
        EXPECT_STREQ(In(tab, 4029)->label, "Karaoke") << tab;

    ResetInstallThemeCache();
    ResetBar();
    Install("merge", 5, "LRkd");
    Build();
    EXPECT_STREQ(In("Home", 2120)->label, "Merge");
    EXPECT_STREQ(In("Edit", 2120)->label, "Merge");

    // "XMuf": the first Home row and Home's Remove Noise are renamed.
    ResetInstallThemeCache();
    ResetBar();
    Install("noise", 5, "XMuf");
    Build();
    // Taken by position and not by command, since the rule renames whatever row comes first on
    // Home.
    EXPECT_STREQ(bar_.tabs[1].buttons[0].label, "Wizard");
    EXPECT_STREQ(bar_.tabs[1].buttons[0].toolTip, "Walk through a process with a Quick Start Wizard");
    EXPECT_STREQ(In("Home", 4081)->label, "Fix Noise");
    EXPECT_STREQ(In("Help", 13019)->label, "Wizard");
}

TEST_F(ToolBarSetup, QuickStartWizardAndVariantButtons)
{
    // "Byoi" shows Home's wizard on runs 0 and 1 but not on run 4, and a first run without it does
    // not show it either. The longer string also brings up 2109 on Tools, and "SUwk" brings up
    // 2068 on Effects.
    const struct
    {
        int runs;
        const char* flags;
        bool wizard, regions, bgSound;
    } cases[] = {
        // Home's wizard: a first run with "Byoi" only.
        {1, "", false, false, false},     {1, "ByoiKLANGORTtreginon", true, true, false},
        {0, "Byoi", true, false, false},  {4, "SUwk", false, false, true},
        {4, "Byoi", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.runs) + " " + c.flags);
        // Only the bar is made anew here. No case of this test writes a theme, so there is no
        // cached theme to go stale between them.
        ResetBar();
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
    // 2016 is listed twice, and its first entry has to win. 2005 is not listed, which covers a
    // command without a shortcut.
    const LKeyToCommandMap keys[] = {
        {LKey::Raw('8' | 0x10000 | 0x20000), 2016},
        {LKey::Raw('*' | 0x10000), 2016},
        {LKey::Raw('C' | 0x10000), 2004},
        {LKey::Raw(uint32_t(117) << 24), 2010},
    };
    Build(false, keys, 4);
    char first[kMenuTitleSize], copy[kMenuTitleSize];
    // The expected texts come from the same formatter that the product uses, so this test checks
    // which entry is chosen, not how a key is spelled.
    FormatShortcutText(keys[0].key, first);
    FormatShortcutText(keys[2].key, copy);
    // If the formatter returned nothing, the comparisons below would match empty against empty and
    // pass without testing anything.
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
        ResetBar();
        Install(nullptr, 5, "");
        Build(speech);
        EXPECT_EQ(In("Home", 1001)->menuCommand, 2129u);
        EXPECT_EQ(In("Home", 2005)->menuCommand, 2117u);
        EXPECT_EQ(In("Edit", 2039)->menuCommand, 2065u);
        EXPECT_EQ(In("Tools", 7005)->menuCommand, 2133u);
        EXPECT_EQ(In("Record", 3055)->menuCommand, 2147u);
        EXPECT_EQ(In("Record", 3028)->menuCommand, 2146u);
        // For these buttons the menu command equals the button's own command, so the entire button
        // opens the menu. 2106, for example, carries 2106.
        for (int whole : {2106, 2108, 2131, 4803})
            EXPECT_EQ(In("Home", whole)->menuCommand, uint32_t(whole));
        EXPECT_EQ(In("Help", 13019)->menuCommand, 0u) << "not in the whole-button list";
        // 7011 and 7022 take turns: with speech 7011 is hidden and 7022 shown, without it the
        // reverse, on each of the three tabs that hold them.
        const int gone = speech ? 7011 : 7022, stays = speech ? 7022 : 7011;
        for (const char* tab : {"Tools", "Voice", "Analysis"}) {
            EXPECT_FALSE(Shown(tab, gone)) << tab;
            EXPECT_TRUE(Shown(tab, stays)) << tab;
        }
        // The hidden 7022 gets no drop-down; its menu command is set only when speech makes the
        // button visible.
        EXPECT_EQ(In("Tools", 7022)->menuCommand, speech ? 2145u : 0u);
    }
    // This reads the result of the last build, the one with speech on.
    EXPECT_FALSE(result_.removeNavigateSpeechMenuItem) << "the system behaves as a recent one";
}

TEST_F(ToolBarSetup, TabOrderFavoritesMarkAndTheStartingTab)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    HostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 800, 600, platform::kStyleTitled, false, nullptr));
    host.isOpen = true;

    // The fft theme with its variant: Analysis after Home.
    Install("fft", 5, "Ukkd");
    // The two settings pull against each other: DefaultTab asks for tab 5, but ShowCustomTab 0 has
    // to win and open Home.
    Set("Settings", "ShowCustomTab", "0");
    Set("TabbedToolBar", "DefaultTab", "5");
    Build();
    EXPECT_TRUE(bar_.tabs[bar_.favoritesTab].IsHidden()) << "ShowCustomTab 0";
    for (const char* tab : {"Tools", "Voice", "Analysis"})
        EXPECT_FALSE(Shown(tab, 7022)) << tab;
    // Reordering is a separate step after Build, and here it moves Analysis from index 8 to index
    // 2. The tabs between shift one place to the right, while Help and Favorites keep theirs, so
    // favoritesTab still points at the right tab.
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
    // names the hidden File tab and opens Home, DefaultTab 10 opens Favorites.
    ResetInstallThemeCache();
    ResetBar();
    Install("record", 5, "S6cdLSEg");
    Set("Settings", "ShowCustomTab", "1");
    Set("TabbedToolBar", "DefaultTab", "0");
    Build();
    EXPECT_FALSE(bar_.tabs[bar_.favoritesTab].IsHidden());
    ApplyToolBarTabOrder(bar_);
    // Index 2 is the third place, directly after File and Home; before the reordering Record stood
    // at index 5.
    EXPECT_EQ(bar_.tabs[2].name, "Record");
    bar_.AttachToWindow(&host);
    // The window is shared by both halves of the test, so commands of the first half have to go
    // before the second is checked.
    host.commands.clear();
    SelectStartingToolBarTab(bar_);
    EXPECT_EQ(bar_.currentTab, 1);
    EXPECT_EQ(host.commands, std::vector<int>{2101});
    host.commands.clear();
    Set("TabbedToolBar", "DefaultTab", "10");
    // Called again without a new Build: DefaultTab is read when the starting tab is chosen, so the
    // value just written already counts.
    SelectStartingToolBarTab(bar_);
    EXPECT_EQ(bar_.currentTab, 10);
    EXPECT_TRUE(host.commands.empty()) << "Favorites has no tab command";
    // "LSEg": every Join shows image 881.
    ApplyJoinButtonImage(bar_);
    EXPECT_EQ(In("Home", 2120)->image, 881);
    EXPECT_EQ(In("Edit", 2120)->image, 881);
    // The bar is a fixture member and outlives the local window, so the pointer is cleared before
    // the window goes; otherwise the bar would be left pointing at a destroyed object.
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
    bar_.HideCommand(2107);
    EXPECT_FALSE(Shown("Home", 2107));
    EXPECT_FALSE(Shown("Edit", 2107));
    // The tab is both input and output: the search starts at the given index and writes back where
    // it found the command. Starting at 3 passes over Home, which holds 2106 too, and ends at the
    // last of the eight Levels rows, index 7.
    int tab = 3, button = -1;
    EXPECT_TRUE(bar_.FindButton(2106, &tab, &button));
    EXPECT_EQ(tab, 3) << "Levels holds Silence";
    EXPECT_EQ(button, 7);
    // With eleven tabs, 11 is the first index past the end. A start outside the range, here or at
    // -1, makes the search fail instead of being moved to the nearest tab.
    tab = 11;
    EXPECT_FALSE(bar_.FindButton(2106, &tab, &button)) << "past the last tab";
    tab = -1;
    EXPECT_FALSE(bar_.FindButton(2106, &tab, &button));
    bar_.EnableButton(2004, false);
    EXPECT_TRUE(In("Home", 2004)->disabledByWindow);
    bar_.EnableButton(2004, true);
    EXPECT_FALSE(In("Home", 2004)->disabledByWindow);
    // Check buttons take the state; a command button stops the scan.
    bar_.CheckButton(5027, true);
    EXPECT_TRUE(In("Analysis", 5027)->checked);
    bar_.CheckButton(2004, true);
    EXPECT_FALSE(In("Home", 2004)->checked);
    bar_.SetButtonLabel(2004, std::string(300, 'x').c_str());
    // A label that is too long is cut and not refused: of 300 characters 259 remain, which leaves
    // room for the closing zero.
    EXPECT_EQ(std::string(In("Home", 2004)->label).size(), 259u);
    // Missing commands change nothing.
    const int before = bar_.repaints;
    bar_.SetButtonHidden(1, 99999, true);
    bar_.EnableButton(99999, false);
    bar_.CheckButton(99999, true);
    EXPECT_EQ(bar_.repaints, before);
    // MoveTabToThird ignores what it cannot move.
    const std::vector<std::string> order = TabNames();
    // -1 and the two large values name no tab, and 2 is already the third place, so none of them
    // may disturb the order.
    for (int bad : {-1, 2, 11, 99})
        bar_.MoveTabToThird(bad);
    EXPECT_EQ(TabNames(), order);
}

TEST_F(ToolBarSetup, StartingTabFollowsTheSettingsAndFallsBackToHome)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    HostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 800, 600, platform::kStyleTitled, false, nullptr));
    host.isOpen = true;
    Install(nullptr, 5, "");
    Build();
    bar_.AttachToWindow(&host);
    const struct
    {
        // ShowCustomTab 0 forces Home whatever DefaultTab says, and "0x" acts like 0. Otherwise
        // DefaultTab counts if it names a tab from 1 to 10, so "4" opens tab 4, while "abc", "-3",
        // "0", "11" and "99" all fall back to Home at index 1.
        const char* showCustomTab; // null: not written
        const char* defaultTab;
        int tab;
    } cases[] = {
        {nullptr, nullptr, 1}, {nullptr, "4", 4},   {"0", "4", 1},      {"0x", "10", 1},
        {"1", "10", 10},       {nullptr, "abc", 1}, {nullptr, "-3", 1}, {nullptr, "99", 1},
        {nullptr, "11", 1},    {nullptr, "0", 1},   {nullptr, "7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.showCustomTab ? c.showCustomTab : "-") + " " +
                     (c.defaultTab ? c.defaultTab : "-"));
        // Both settings are written in each case, because the store still holds what the case
        // before left there.
        Set("Settings", "ShowCustomTab", c.showCustomTab ? c.showCustomTab : "");
        Set("TabbedToolBar", "DefaultTab", c.defaultTab ? c.defaultTab : "");
        // No case expects tab 0, so starting from it shows that the call itself set the tab and
        // did not just leave the right one in place.
        bar_.currentTab = 0;
        host.commands.clear();
        SelectStartingToolBarTab(bar_);
        EXPECT_EQ(bar_.currentTab, c.tab);
        // Favorites has tab command 0, which is not sent, so for tab 10 the expected list is
        // empty; other tabs send their command exactly once.
        const uint32_t command = bar_.tabs[size_t(c.tab)].tabCommand;
        EXPECT_EQ(host.commands, command ? std::vector<int>{int(command)} : std::vector<int>{});
    }
    // SelectTab takes index 0 as any other; the Show form leaves it alone.
    bar_.SelectTab(0);
    EXPECT_EQ(bar_.currentTab, 0);
    bar_.SelectTab(3);
    bar_.SelectTabAndShow(0);
    EXPECT_EQ(bar_.currentTab, 3);
    host.commands.clear();
    // The tab count is the first index past the end. A refused index must neither change the
    // current tab nor send a command.
    for (int bad : {-1, kToolBarTabCount, 40})
        bar_.SelectTab(bad);
    EXPECT_EQ(bar_.currentTab, 3);
    EXPECT_TRUE(host.commands.empty());
    bar_.window = nullptr;
}

TEST_F(ToolBarSetup, FavoritesAreCopiesOfTheSavedCommandsAfterCustomize)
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
    // In the saved list -1 turns into a separator, which has command 0, 99999 is dropped because
    // no tab holds it, and the quoted 2016 with a space behind it is still read. Customize (95)
    // goes in front, and the two zeros at the end are the spacer and the overflow button.
    EXPECT_EQ(commands, (std::vector<int>{95, 2010, 0, 4081, 1001, 2016, 0, 0}));
    ASSERT_EQ(buttons.size(), 8u);
    EXPECT_STREQ(buttons[0].toolTip, "Show or hide toolbar items");
    EXPECT_EQ(buttons[0].image, 363);
    EXPECT_EQ(buttons[0].flags, uint32_t(kToolBarCommand));
    EXPECT_EQ(buttons[2].flags, uint32_t(kToolBarSeparator));
    EXPECT_STREQ(buttons[1].label, "Delete");
    EXPECT_TRUE(buttons[3].hidden) << "the only Remove Noise is hidden, so its copy is";
    EXPECT_EQ(buttons[4].menuCommand, 2129u) << "the later drop-down step reaches the copy too";
    EXPECT_EQ(buttons[6].flags, uint32_t(kToolBarSpacer));
    EXPECT_TRUE(buttons[7].overflow && buttons[7].hidden);
    char text[kMenuTitleSize];
    FormatShortcutText(keys[0].key, text);
    EXPECT_STREQ(buttons[4].shortcutText, text);

    // Without speech analysis every 7022 is hidden before the Favorites
    // copies are made, so its copy is hidden too; 7011's is shown.
    ResetBar();
    Set("TabbedToolBar", "Items", "7022,7011,");
    Build(false);
    // A new reference is needed, since the one taken above belonged to the bar that ResetBar
    // destroyed. The five buttons are Customize, the two copies, the spacer and the overflow
    // button.
    const auto& navigate = bar_.tabs[size_t(bar_.favoritesTab)].buttons;
    ASSERT_EQ(navigate.size(), 5u);
    EXPECT_EQ(navigate[1].command, 7022);
    EXPECT_TRUE(navigate[1].hidden);
    EXPECT_FALSE(navigate[2].hidden);
}

TEST_F(ToolBarSetup, FavoritesOrderFollowsTi6eAndStoringRebuildsTheTab)
{
    const struct
    {
        const char* flags;
        // Without a flag Customize (95) stands in front of the saved commands; with "Ti6e" it
        // follows them. The last two zeros are again the spacer and the overflow button, and the
        // one between 4005 and 2010 is the separator.
        std::vector<int> commands;
    } cases[] = {
        // Home's Reverb is hidden without its theme: the copy is the Effects one.
        {"", {95, 4005, 0, 2010, 0, 0}},
        {"Ti6e", {4005, 2010, 95, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ResetBar();
        Install(nullptr, 5, c.flags);
        // The first case stores its favorites in the same folder, so the list is emptied here or
        // the second case would start with them already in place.
        Set("TabbedToolBar", "Items", "");
        Build();
        ASSERT_EQ(bar_.tabs[size_t(bar_.favoritesTab)].buttons.size(), 3u) << "Customize, spacer, overflow";
        // One call saves the list and rebuilds the tab at once, with no new Build. The saved text
        // has a comma after each number, the last one included.
        bar_.StoreFavorites({4005, -1, 2010});
        char items[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "TabbedToolBar", "Items", "", items);
        EXPECT_STREQ(items, "4005,-1,2010,");
        // Taken after StoreFavorites, because the call replaces the contents of this tab.
        const auto& buttons = bar_.tabs[size_t(bar_.favoritesTab)].buttons;
        std::vector<int> commands;
        for (const LTabbedToolBarButton& b : buttons)
            commands.push_back(b.command);
        EXPECT_EQ(commands, c.commands);
        // The flag moves the Reverb copy: it is button 1 behind Customize, or button 0 when "Ti6e"
        // puts Customize after it.
        EXPECT_FALSE(buttons[c.flags[0] ? 0 : 1].hidden);
        EXPECT_STREQ(buttons[c.flags[0] ? 0 : 1].label, "Reverb");
    }
}

// The window's slot that records what the bar asks of it.
struct CustomizeRecorder : LTabbedToolBar
{
    std::vector<int> calls;
    void Customize(int command, int) override { calls.push_back(command); }
};

TEST_F(ToolBarSetup, BarCommandsCustomizeAndSwitchTheShareStrip)
{
    Install(nullptr, 5, "");
    Build();
    CustomizeRecorder owner;
    bar_.owner = &owner;
    bar_.OnCommand(95, 0);
    EXPECT_EQ(owner.calls, std::vector<int>{95});
    // Looks a menu row up by command, not by position. A missing row is reported with its command,
    // and the test goes on with false, because a fatal assertion cannot be used in a lambda that
    // returns a value.
    auto enabled = [this](int command) {
        for (const LToolBarMenuRow& row : bar_.shareMenu)
            if (row.command == command)
                return row.enabled;
        ADD_FAILURE() << command;
        return false;
    };
    // The strip is hidden, shown and hidden again, so both directions are tested from the opposite
    // state. It ends hidden, which gives the SetShareIconsShown(true) call below something to
    // change.
    for (int command : {9301, 9302, 9301}) {
        SCOPED_TRACE(command);
        const int before = bar_.repaints;
        bar_.OnCommand(command, 0);
        const bool shown = command == 9302;
        EXPECT_EQ(bar_.shareVisible, shown);
        EXPECT_EQ(bar_.shareAllowed, shown);
        // 9301 hides the strip and 9302 shows it, so just the one that would change something is
        // enabled.
        EXPECT_EQ(enabled(9301), shown);
        EXPECT_EQ(enabled(9302), !shown);
        EXPECT_GT(bar_.repaints, before);
    }
    // Through the frame's interface, as the application commands reach it.
    static_cast<LTabbedToolBarPrivate&>(bar_).SetShareIconsShown(true);
    EXPECT_TRUE(bar_.shareVisible && enabled(9301) && !enabled(9302));
    bar_.OnCommand(1001, 0);
    EXPECT_EQ(owner.calls.size(), 1u) << "other commands are not the bar's";
    // The recorder is a local object and goes before the fixture's bar does, so the bar must not
    // keep its address.
    bar_.owner = nullptr;
}

TEST_F(ToolBarSetup, BubbleTipsPointUnderTheButtonOrItsOverflowButton)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    HostWindow host;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 800, 600, platform::kStyleTitled, false, nullptr));
    host.isOpen = true;
    host.view->GetWindow()->MakeKeyAndOrderFront();
    Install(nullptr, 5, "");
    Build();
    bar_.AttachToWindow(&host);
    int top = 0, width = 800;
    LTabbedToolBarPrivate::PositionInWindow(&bar_, &top, &width);
    bar_.SelectTab(1);
    auto& home = bar_.tabs[1].buttons;
    // Writes the layout fields by hand, so the expected positions follow from the numbers in the
    // test and not from label widths or fonts.
    auto place = [&](int command, int left, int w) {
        LTabbedToolBarButton* b = bar_.FindButton(command, 1);
        b->laidOut = true;
        b->left = left;
        b->width = w;
    };
    auto tip = [&]() { return GetTipWindow(&host.bubbleTip); };
    // Without a tip this yields -1, so a position can be compared without following a null
    // pointer.
    auto tipX = [&]() { return tip() ? tip()->nsPoint.x : -1.0; };

    place(2004, 100, 40);
    bar_.ShowBubbleAtButton(2004, "Copied");
    ASSERT_NE(tip(), nullptr);
    EXPECT_TRUE(tip()->isShown());
    EXPECT_EQ(tip()->text(), "Copied");
    // A button at 100 with width 40 has its centre at 120. Later positions are compared with this
    // one, so the window's place on the screen and the offset of the tip itself cancel out.
    const double at120 = tipX();
    place(2004, 200, 40);
    bar_.ShowBubbleAtButton(2004, "Again");
    EXPECT_EQ(tip()->text(), "Again");
    EXPECT_DOUBLE_EQ(tipX() - at120, 100.0) << "the centre moved by 100 pixels";

    // A button that did not fit points at the overflow button when that one
    // is in the row; a hidden one that did not fit shows nothing.
    home.back().laidOut = true;
    home.back().left = 500;
    home.back().width = 40;
    bar_.FindButton(2004, 1)->laidOut = false;
    bar_.ShowBubbleAtButton(2004, "Overflow");
    EXPECT_EQ(tip()->text(), "Overflow");
    EXPECT_DOUBLE_EQ(tipX() - at120, 400.0);
    bar_.FindButton(2004, 1)->hidden = true;
    bar_.ShowBubbleAtButton(2004, "Nothing");
    // The tip still shows the earlier text, which proves that the call for the hidden button was
    // ignored.
    EXPECT_EQ(tip()->text(), "Overflow");
    // Commands of other tabs only are not shown from this one.
    bar_.ShowBubbleAtButton(5027, "Spectrum");
    EXPECT_EQ(tip()->text(), "Overflow");

    // The anchor stays 1.25 layout units inside the bar's right edge.
    place(2005, 5000, 40);
    bar_.ShowBubbleAtButton(2005, "Far");
    EXPECT_EQ(tip()->text(), "Far");
    // The button's centre would be at 5020, far outside the 800 pixel bar, so the anchor is held
    // at 800 less the margin cut to whole pixels. The 120 taken off is the centre of the first
    // tip.
    EXPECT_DOUBLE_EQ(tipX() - at120, 800 - int(1.25 * host.charWidthPixels) - 120.0);
    bar_.window = nullptr;
}

TEST_F(ToolBarSetup, PlacingTheBarTakesTheTabAndButtonRowsAtTheBackingScale)
{
    // Tab row t(26 s), button row t(24 s + t(26 s) + 1).
    const struct
    {
        double scale;
        // At scale 1.5 the tab row is 26 * 1.5 = 39 and the button row 24 * 1.5 + 39 + 1 = 76; at
        // scale 1 they are 26 and 24 + 26 + 1 = 51.
        int tabRow, buttonRow;
    } cases[] = {{1.0, 26, 51}, {1.5, 39, 76}, {2.0, 52, 101}};
    Install(nullptr, 5, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        platform::headless::SetScreens({1920, 1080}, c.scale);
        // The window is created inside the loop, after the screen has been set, so that it takes
        // the backing scale of its own case.
        HostWindow host;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&host, 800, 600, platform::kStyleTitled, false, nullptr));
        ResetBar();
        Build();
        bar_.AttachToWindow(&host);
        int top = 10, width = 700;
        LTabbedToolBarPrivate::PositionInWindow(&bar_, &top, &width);
        EXPECT_EQ(bar_.tabRowHeight, c.tabRow);
        EXPECT_EQ(bar_.buttonRowHeight, c.buttonRow);
        // The call moves top down past both rows, so what comes below the bar can start there: 10
        // + 39 + 76 = 125 at scale 1.5.
        EXPECT_EQ(top, 10 + c.tabRow + c.buttonRow);
        // The window of this case ends with the loop body, while the bar lives on into the next
        // one.
        bar_.window = nullptr;
    }
    // The screen setup is shared by the whole process, so scale 1 is put back for the tests that
    // follow.
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST(ToolBarModel, PerTabOperationsStopAtTheFirstMatchAndLabelsReachEvery)
{
    // Both tabs hold two buttons with the same command, so the second button of a tab shows
    // whether an operation stops at the first match or goes on.
    LTabbedToolBarModel bar;
    for (const char* name : {"One", "Two"}) {
        LTabbedToolBarTab& tab = bar.AddTab(1, name, false);
        for (int i = 0; i < 2; ++i) {
            LTabbedToolBarButton b;
            b.command = 7;
            b.flags = kToolBarCommand;
            std::snprintf(b.label, sizeof b.label, "%s", "Seven");
            tab.buttons.push_back(b);
        }
    }
    bar.SetButtonToolTip(7, "tip");
    bar.EnableButton(7, false);
    bar.SetButtonShortcut(7, LKey::Raw('S' | 0x10000), "S");
    // The label and the menu command reach all matching buttons, while the tool tip, the enabled
    // state and the shortcut above stop at the first match in each tab.
    bar.SetButtonLabel(7, "Renamed");
    bar.SetButtonMenuCommand(7, 70);
    for (const LTabbedToolBarTab& tab : bar.tabs) {
        SCOPED_TRACE(tab.name);
        EXPECT_STREQ(tab.buttons[0].toolTip, "tip");
        EXPECT_STREQ(tab.buttons[1].toolTip, "");
        EXPECT_TRUE(tab.buttons[0].disabledByWindow);
        EXPECT_FALSE(tab.buttons[1].disabledByWindow);
        EXPECT_STREQ(tab.buttons[0].shortcutText, "S");
        EXPECT_STREQ(tab.buttons[1].shortcutText, "");
        EXPECT_STREQ(tab.buttons[0].label, "Renamed");
        EXPECT_STREQ(tab.buttons[1].label, "Renamed");
        EXPECT_EQ(tab.buttons[1].menuCommand, 70u);
    }
    // Puts the button's own command in place of the 70 set before. The last button of the last tab
    // is checked because an operation that stopped early would not reach it.
    bar.UseOwnMenuCommand(7);
    EXPECT_EQ(bar.tabs[1].buttons[1].menuCommand, 7u);
    bar.HideCommand(7);
    EXPECT_TRUE(bar.tabs[0].buttons[0].hidden && bar.tabs[1].buttons[0].hidden);
    EXPECT_FALSE(bar.tabs[0].buttons[1].hidden || bar.tabs[1].buttons[1].hidden);
    // SetButtonHidden changes one button, the first from its start tab.
    bar.SetButtonHidden(1, 7, false);
    EXPECT_TRUE(bar.tabs[0].buttons[0].hidden);
    EXPECT_FALSE(bar.tabs[1].buttons[0].hidden);
    // HideCommand repaints even when no tab holds the command.
    const int before = bar.repaints;
    bar.HideCommand(12345);
    EXPECT_EQ(bar.repaints, before + 1);
}

TEST_F(ToolBarSetup, RadioButtonsAreNeverClearedAndCheckingOneClearsItsNeighbour)
{
    LTabbedToolBarModel bar;
    LTabbedToolBarTab& tab = bar.AddTab(1, "Modes", false);
    for (int command : {1, 2, 3}) {
        LTabbedToolBarButton b;
        b.command = command;
        // Kind 7 stands for flags 6, that is 2 + 4; the mapping is used here so that the test does
        // not spell out the bits.
        b.flags = ToolBarKindToFlags(7); // radio check button
        tab.buttons.push_back(b);
    }
    bar.CheckButton(1, true);
    EXPECT_TRUE(bar.tabs[0].buttons[0].checked);
    bar.CheckButton(1, false);
    EXPECT_TRUE(bar.tabs[0].buttons[0].checked) << "a radio button is not cleared";
    // The third button clears the first, two places away, so the group reaches further than the
    // button directly beside the one being checked.
    bar.CheckButton(3, true);
    EXPECT_FALSE(bar.tabs[0].buttons[0].checked);
    EXPECT_TRUE(bar.tabs[0].buttons[2].checked);
}

} // namespace
