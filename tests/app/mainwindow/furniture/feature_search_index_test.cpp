// The feature search's index: the order of its sources, the path rules of
// menus, presets and the command table, the keyword lists, and the index the
// main window builds when it is created.

#include "app/mainwindow/furniture/feature_search_index.h"

#include "app/mainwindow/furniture/feature_search.h"

#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "editor/furniture/menus/main_menu_table.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests give BuildFeatureSearchIndex hand-built menus, tool bars, preset lists and command
// rows, then flatten the resulting items into Entry values and compare them, in order, with a
// literal list. Sources that a test leaves unset add nothing, so one kind of path can be checked
// on its own. The window tests instead run the creation steps of a MainDialog over a sandboxed
// settings store and look at the items its search field holds. There the variant setting has to be
// stored before the steps run, because it decides whether a field and an index exist at all.
struct Entry
{
    int32_t command;
    // Strings here, so that operator== compares the contents of the item's character arrays and
    // not their addresses.
    std::string name, description, path;
    int32_t parent;
    bool operator==(const Entry& o) const
    {
        return command == o.command && name == o.name && description == o.description && path == o.path &&
               parent == o.parent;
    }
};

// GoogleTest finds this operator through the namespace of Entry, so it must stay beside the
// struct; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << "{" << e.command << ", \"" << e.name << "\", \"" << e.description << "\", \"" << e.path
              << "\", " << e.parent << "}";
}

// Keywords are not copied, so a comparison of entries says nothing about them; tests that care
// read the items themselves.
std::vector<Entry> EntriesOf(const std::vector<AppSearchItem>& items)
{
    std::vector<Entry> out;
    for (const AppSearchItem& i : items)
        out.push_back({i.command, i.name, i.description, i.path, i.parentMenu});
    return out;
}

// The entries past the three fixed basic effects, which every index has.
constexpr size_t kBasicEffects = 3;

// A doubled mark becomes one ampersand and a single mark vanishes, even at the end of the text. In
// "A&&&B" the first two marks give "&" and the third is dropped, which leaves "A&B".
TEST(FeatureSearchIndex, MenuTextsLoseTheirMnemonicMarks)
{
    // Must outlive the table below, which keeps only a pointer to its characters.
    const std::string longText(300, 'x');
    struct Case
    {
        const char* in;
        std::string out;
    } cases[] = {
        {"&File", "File"},
        {"Strange && Silly", "Strange & Silly"},
        {"Paste Mi&x Direct", "Paste Mix Direct"},
        {"A&&&B", "A&B"},
        {"Rock && Ro&ll &&", "Rock & Roll &"},
        {"End&", "End"},
        {"", ""},
        {longText.c_str(), std::string(259, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanMenuText(c.in), c.out) << c.in;
}

TEST(FeatureSearchIndex, MenuPathsFollowTheSubmenusOpenAtEachCommand)
{
    LMenuDescription menu;
    // A -1 row with a title opens a submenu, a -1 row without one closes the innermost, and the 0
    // row is a separator that gives no entry. After Export closes, 1004 is back under File. The
    // second close after 1004 finds no submenu open and does no harm. The negative command -4061
    // is indexed as 4061, and by the 4062 row one level has closed again, so its path is "Menu -
    // Effects".
    const std::pair<int32_t, const char*> rows[] = {
        {-1, "&File"}, {1001, "&New"},   {-1, "&Export"},         {1050, "Export as &MP3"},
        {0, nullptr},  {-1, nullptr},    {1004, "&Save"},         {-1, nullptr},
        {-1, nullptr}, {-1, "Effects"},  {-1, "Voice && Speech"}, {-4061, "Echo &&&Delay"},
        {-1, ""},      {4062, "Reverb"},
    };
    for (const auto& [command, title] : rows)
        ASSERT_TRUE(menu.Append(command, title));
    // Only the menu is set; the builder has to cope with the other sources being absent and still
    // appends the fixed basic effects.
    FeatureIndexSources sources;
    sources.menu = &menu;
    std::vector<AppSearchItem> items;
    BuildFeatureSearchIndex(sources, &items);
    std::vector<Entry> got = EntriesOf(items);
    // The size is checked before the cut, since resize would hide surplus entries or pad a short
    // list.
    ASSERT_EQ(got.size(), 5u + kBasicEffects);
    got.resize(5);
    EXPECT_EQ(got, (std::vector<Entry>{
                       {1001, "New", "", "Menu - File", -1},
                       {1050, "Export as MP3", "", "Menu - File - Export", -1},
                       {1004, "Save", "", "Menu - File", -1},
                       {4061, "Echo &Delay", "", "Menu - Effects - Voice & Speech", -1},
                       {4062, "Reverb", "", "Menu - Effects", -1},
                   }));
}

TEST(FeatureSearchIndex, DeepAndLongMenuPathsAreCut)
{
    LMenuDescription menu;
    // None of these submenus is closed, so the full path of the command would be 4 + 40 * 10 = 404
    // bytes. It is cut to 259 and keeps its beginning, not its end.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(menu.Append(-1, "Submenu"));
    ASSERT_TRUE(menu.Append(7, "Deep"));
    FeatureIndexSources sources;
    sources.menu = &menu;
    std::vector<AppSearchItem> items;
    BuildFeatureSearchIndex(sources, &items);
    ASSERT_FALSE(items.empty());
    // Submenu rows make no entries of their own, so the first item is the command itself.
    EXPECT_EQ(strlen(items[0].path), 259u);
    EXPECT_EQ(std::string(items[0].path, 17), "Menu - Submenu - ");
}

TEST(FeatureSearchIndex, SourcesComeInOrderWithTheirPathsAndParents)
{
    LTabbedToolBarModel bar;
    // All of the first tab's buttons are added before the second AddTab call, so nothing relies on
    // this reference surviving that call.
    LTabbedToolBarTab& home = bar.AddTab(100, "Home", false);
    // The texts go in through strcpy, which checks no length, so labels and tips given here must
    // fit the button's arrays.
    auto button = [](int32_t command, const char* label, const char* tip, bool hidden, uint32_t flags) {
        LTabbedToolBarButton b;
        b.command = command;
        strcpy(b.label, label);
        strcpy(b.toolTip, tip);
        b.hidden = hidden;
        b.flags = flags;
        return b;
    };
    home.buttons.push_back(button(1002, "Open", "Open an existing file", false, kToolBarCommand));
    // Neither the separator nor the spacer and overflow buttons appended below may show up in the
    // index; of this tab only 1002 does.
    home.buttons.push_back(button(0, "", "", false, kToolBarSeparator));
    home.buttons.push_back(button(4061, "Echo", "Add an echo", true, kToolBarCommand)); // hidden by the theme
    LTabbedToolBarModel::AppendSpacerAndOverflow(home);
    LTabbedToolBarTab& effects = bar.AddTab(101, "Effects", false);
    effects.buttons.push_back(button(3029, "Hose", "Route the audio", false, kToolBarCommand));

    LMenuDescription menu;
    ASSERT_TRUE(menu.Append(-1, "Effects"));
    ASSERT_TRUE(menu.Append(4061, "&Echo..."));
    ASSERT_TRUE(menu.Append(3029, "Hose"));
    ASSERT_TRUE(menu.Append(-1, nullptr));

    // The group picks the last part of the path. A preset's name serves as both name and
    // description, and its file path does not reach the index.
    VoicePresetLists presets;
    presets.groups[kPresetFantasy].push_back({4500, "/p/Angel.ecf", "Angel"});
    presets.groups[kPresetStrangeSilly].push_back({4501, "/p/Geek.ecf", "Geek"});
    presets.groups[kPresetStrangeSilly].push_back({4502, "/p/Klaxon.ecf", "Klaxon"});

    auto row = [](int32_t id, const char* name, uint8_t flags) {
        KRContextMenuItem r;
        r.id = id;
        r.name = name;
        r.description = "d";
        r.flags = flags;
        return r;
    };
    // The rows cover the flag rules. Without 0x01 a row is dropped (4007, 4008), and 0x01 alone is
    // not enough either (4006). 0x04 leads to the popular effects and wins over 0x08 (4003 with
    // 0x0D); 0x08 leads to the professional ones. 0x20 beside 0x04 adds the Voice level, while
    // 0x40 adds Noise Reduction beside 0x08 but changes nothing beside 0x04 (4009). Commands 4435
    // and 4436 go to the broadcast profile when popular, yet 4435 with 0x09 is filed as an
    // ordinary professional effect.
    const std::vector<KRContextMenuItem> table = {
        row(4001, "Popular", 0x05),      row(4002, "Voice", 0x25),      row(4003, "Both", 0x0D),
        row(4004, "Professional", 0x09), row(4005, "Noise", 0x49),      row(4006, "Plain effect", 0x01),
        row(4007, "Popular only", 0x04), row(4008, "Pro only", 0x08),   row(4435, "Male", 0x05),
        row(4436, "Female", 0x25),       row(4435, "Male again", 0x09), row(4009, "Noise popular", 0x45),
        row(3029, "Hose row", 0x05),
    };

    FeatureIndexSources sources;
    sources.toolBar = &bar;
    sources.menu = &menu;
    sources.presets = &presets;
    sources.commandTable = &table;
    std::vector<AppSearchItem> items;
    BuildFeatureSearchIndex(sources, &items);

    // Entries directly in the basic, popular or professional menu carry 4053, 4054 or 4055 as
    // their parent; those one level deeper, like those from the tool bar and the menu, carry -1.
    const char* basic = "Menu - Effects - Basic Effects";
    const char* popular = "Menu - Effects - Popular Effects";
    const char* broadcast = "Menu - Effects - Popular Effects - Professional Broadcast Profile";
    // The order is tool bar, menu, presets, the three fixed effects, then the table rows in table
    // order. Nothing is merged: 3029 appears three times, once for each source that names it.
    EXPECT_EQ(EntriesOf(items),
              (std::vector<Entry>{
                  {1002, "Open", "Open an existing file", "Toolbar - Home", -1},
                  {3029, "Hose", "Route the audio", "Toolbar - Effects", -1},
                  {4061, "Echo...", "", "Menu - Effects", -1},
                  {3029, "Hose", "", "Menu - Effects", -1},
                  {4500, "Angel", "Angel", "Menu - Effects - Basic Effects - Fantasy", -1},
                  {4501, "Geek", "Geek", "Menu - Effects - Basic Effects - Strange & Silly", -1},
                  {4502, "Klaxon", "Klaxon", "Menu - Effects - Basic Effects - Strange & Silly", -1},
                  {4433, "Autotune-like Robot Effect", "Autotune-like Robot Effect", basic, 4053},
                  {4057, "Channel Swap", "Swap the left and right audio channels", basic, 4053},
                  {4058, "L/R Channel Phase Inversion", "L/R Channel Phase Inversion", basic, 4053},
                  {4001, "Popular", "d", popular, 4054},
                  {4002, "Voice", "d", "Menu - Effects - Popular Effects - Voice", -1},
                  {4003, "Both", "d", popular, 4054},
                  {4004, "Professional", "d", "Menu - Effects - Professional Effects", 4055},
                  {4005, "Noise", "d", "Menu - Effects - Professional Effects - Noise Reduction", -1},
                  {4435, "Male", "d", broadcast, -1},
                  {4436, "Female", "d", broadcast, -1},
                  {4435, "Male again", "d", "Menu - Effects - Professional Effects", 4055},
                  {4009, "Noise popular", "d", popular, 4054},
                  {3029, "Hose row", "d", popular, 4054},
              }));

    // Keywords go to the first entry of their command only.
    for (size_t i = 0; i < items.size(); ++i) {
        std::vector<std::string> expected;
        if (i == 1)
            expected = {"audio hose"};
        // The first 4061 entry is the menu's, at position 2, because the hidden tool bar button
        // made none.
        if (i == 2)
            expected = {"remove echo"};
        EXPECT_EQ(items[i].keywords, expected) << i;
    }
}

TEST(FeatureSearchIndex, TextsAreCutAt259Bytes)
{
    const std::string name(400, 'n');
    // The cut is made by the item's own constructor, so it holds for items built outside the index
    // too. A null description becomes an empty text.
    AppSearchItem item(1, name.c_str(), nullptr, "p", -1);
    EXPECT_EQ(std::string(item.name), std::string(259, 'n'));
    EXPECT_STREQ(item.description, "");
    EXPECT_STREQ(item.path, "p");
    EXPECT_TRUE(item.keywords.empty());
}

// The creation steps the caption bar builds on, then its own; the rest of
// creation would start the process-wide analyzers under later tests.
class FeatureSearchWindow : public ShellSandbox
{
protected:
    // The order matters: the caption step builds the index from the window's menu, command table
    // and tool bar, so all three must exist before it runs.
    static void BuildUpToTheCaptionBar(MainDialog& window)
    {
        window.menubarFacet.BuildMenuBar();
        window.creationFacet.commandTable = BuildCommandTable(window.creationFacet.voicePresets, CommandTableOptions{});
        window.refreshFacet.BuildTabbedToolBar();
        window.pasteCommandsFacet.BuildCaptionToolBar();
    }
    void SetUp() override
    {
        // The sandbox comes first, so that the variant is next looked up in this test's own
        // settings.
        ShellSandbox::SetUp();
        ResetSearchBarVariantCache();
    }
    void TearDown() override
    {
        // The tests need the variant both on and off within one process; an answer left in the
        // cache could decide the next test.
        ResetSearchBarVariantCache();
        ShellSandbox::TearDown();
    }
};

// Yields the first match as a pointer into the vector, valid only while the vector is unchanged,
// or null when no entry has both the command and the exact path.
const AppSearchItem* FindEntry(const std::vector<AppSearchItem>& items, int32_t command, const char* path)
{
    for (const AppSearchItem& i : items)
        if (i.command == command && strcmp(i.path, path) == 0)
            return &i;
    return nullptr;
}

TEST_F(FeatureSearchWindow, TheCaptionStepIndexesTheWindowsOwnToolBarMenusAndTable)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSearchbarv3on");
    MainDialog window;
    BuildUpToTheCaptionBar(window);
    ASSERT_NE(window.pasteCommandsFacet.searchField, nullptr);
    // The paste facet owns the field and the keys facet merely points at the same object.
    EXPECT_EQ(window.keysFacet.searchBar, window.pasteCommandsFacet.searchField.get());
    EXPECT_EQ(window.pasteCommandsFacet.searchField->iconId, 346);
    EXPECT_EQ(window.pasteCommandsFacet.searchField->id, 902);
    EXPECT_EQ(window.pasteCommandsFacet.searchField->editor.redrawMessage, 903);
    EXPECT_EQ(window.pasteCommandsFacet.searchField->editor.changeMessage, 904);
    const std::vector<AppSearchItem>& items = window.pasteCommandsFacet.searchField->items;
    ASSERT_FALSE(items.empty());

    // Every shown button of the bar, tab by tab, and nothing else, first.
    size_t n = 0;
    // Works out the expected entries from the live model, so the test holds whatever the tabs
    // contain. Afterwards n is the number of tool bar entries, and so the position of the first
    // menu entry.
    for (const LTabbedToolBarTab& tab : window.refreshFacet.toolBarModel->tabs)
        for (const LTabbedToolBarButton& b : tab.buttons) {
            // Skipped buttons do not advance n, so an index entry made for one of them would shift
            // the rest and fail the comparison.
            if (b.hidden || b.command == 0 || (b.flags & (kToolBarSeparator | kToolBarSpacer)))
                continue;
            ASSERT_LT(n, items.size());
            EXPECT_EQ(items[n].command, b.command);
            EXPECT_EQ(std::string(items[n].path), "Toolbar - " + tab.name);
            ++n;
        }
    // Keeps the loop from passing on an empty or nearly empty bar.
    ASSERT_GT(n, 10u);
    EXPECT_EQ(std::string(items[n].path).rfind("Menu - ", 0), 0u) << "the menus follow the tool bar";

    // The menu bar's own submenus.
    EXPECT_NE(FindEntry(items, 2009, "Menu - Edit - Paste - Paste Mix"), nullptr);
    EXPECT_NE(FindEntry(items, 2053, "Menu - Edit - Paste"), nullptr);
    const AppSearchItem* male =
        FindEntry(items, 4435, "Menu - Effects - Popular Effects - Professional Broadcast Profile");
    ASSERT_NE(male, nullptr);
    EXPECT_EQ(male->parentMenu, -1);
    // "audio setup" finds the preferences through their first entry.
    const AppSearchItem* preferences = nullptr;
    // Index order decides which entry is first, and the keywords sit on that one alone; a later
    // preferences entry would have none.
    for (const AppSearchItem& i : items)
        if (i.command == 0x70726566 && !preferences)
            preferences = &i;
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->keywords, std::vector<std::string>{"audio setup"});
}

TEST_F(FeatureSearchWindow, WithoutTheVariantThereIsNoFieldAndNoIndex)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSearchbarv3off");
    MainDialog window;
    BuildUpToTheCaptionBar(window);
    EXPECT_EQ(window.pasteCommandsFacet.searchField, nullptr);
    // The plain pointer has to be null as well, since it is the other route to the field.
    EXPECT_EQ(window.keysFacet.searchBar, nullptr);
    ASSERT_NE(window.pasteCommandsFacet.captionToolbar, nullptr) << "the caption tool bar is built all the same";
}

} // namespace

// The window's own index: the preferences are found by their keyword first.
TEST_F(FeatureSearchWindow, AudioSetupFindsThePreferencesFirst)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSearchbarv3on");
    MainDialog window;
    BuildUpToTheCaptionBar(window);
    ASSERT_NE(window.pasteCommandsFacet.searchField, nullptr);
    const std::vector<AppSearchItem>& index = window.pasteCommandsFacet.searchField->items;
    const AppSearchItem* first = nullptr;
    // The keyword sits on this entry, so its path tells which of the preferences entries the
    // search must put on top.
    for (const AppSearchItem& e : index)
        if (e.command == 0x70726566 && !first)
            first = &e;
    ASSERT_NE(first, nullptr);

    // The whole phrase is looked for before its single words, so the preferences keyword matches
    // ahead of the entries that merely contain "audio" or "setup".
    std::vector<AppSearchItem> results = SearchFeatures(index, "Audio Setup", -1);
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[0].command, 0x70726566);
    EXPECT_STREQ(results[0].path, first->path);
    // Then "audio" inside the keyword "audio hose" of the first 3029 entry.
    EXPECT_EQ(results[1].command, 3029);
    // This name contains neither word, so the entry can only have come in through its keyword.
    EXPECT_STREQ(results[1].name, "Rec Option");
    // After the two keyword finds, every result must bear one of the words in its name or tool
    // tip.
    for (size_t i = 2; i < results.size(); ++i)
        EXPECT_TRUE(FindNoCase(results[i].name, "audio") || FindNoCase(results[i].description, "audio") ||
                    FindNoCase(results[i].name, "setup") || FindNoCase(results[i].description, "setup"))
            << results[i].name;
    // The minimum allows for an index that yields fewer than five results; its type is spelled out
    // because 5 is an int and size() is not.
    EXPECT_EQ(SearchFeatures(index, "Audio Setup", 5).size(), std::min<size_t>(5, results.size()));
    char last[kSettingTextSize];
    // The text is stored as typed, with its capitals, although matching uses a lower-cased copy.
    ReadSettingString(kSettingsCurrentUser, "Search", "LastSearch", "", last);
    EXPECT_STREQ(last, "Audio Setup");
}
