// The side bar's topic orders, its item table and the adaptation rules over a
// real side bar, with the theme and the variant flags given per case.

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/furniture/side_bar.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The wizards' place in the experienced order. In the new-user order the same topic is at index 2,
// so this index fits only bars made by Build.
constexpr int32_t kWizardsExperienced = 8;

// Walks the table up to the row whose title is null, so it depends on that closing row being
// there.
std::vector<std::string> Titles(const ExplorerBarTopicDef* topics)
{
    std::vector<std::string> out;
    for (int i = 0; topics[i].title; ++i)
        out.push_back(topics[i].title);
    return out;
}

// Holds the item table and the bar together with what was observed while the rules ran. Build's
// callback keeps a reference to this object, so it must stay in place as long as the callback can
// be called.
struct Built
{
    ExplorerBarItemDef items[kSideBarItemRows];
    LExplorerBar bar;
    int tabOrderCalls = 0;
    bool tabOrderAfterRule14 = false, tabOrderBeforeRule16 = false;
    // The layout count taken after Initialize and before the rules, so that layouts caused by the
    // rules can be told apart from those of the setup.
    int layoutsBeforeRules = 0;
};

// Builds the bar in the experienced order for a theme and the flags on.
void Build(Built& b, int32_t theme, std::set<std::string> flagsOn, bool oneClick = false)
{
    // The items' topic numbers are indexes into the topic table, so the order chosen here has to
    // be the one given to SideBarTopics below. With true in one and false in the other, items
    // would land under the wrong topics.
    FillSideBarItems(true, theme == 17, b.items);
    SideBarConditions c;
    c.theme = theme;
    // The set is captured by value, so the conditions keep their own copy of the flags. A code
    // that is not in the set counts as off.
    c.flag = [flagsOn](const char* code) { return flagsOn.count(code) != 0; };
    c.oneClickMaster = [oneClick] { return oneClick; };
    // Called from inside ApplySideBarRules. It looks at two items at that moment, which reveals
    // where in the sequence of rules the call happens; the finished bar could not show this.
    c.toolBarTabOrder = [&b] {
        ++b.tabOrderCalls;
        // Isolate Voice (rule 14) is decided, the filters (rule 16) not yet.
        b.tabOrderAfterRule14 = !b.bar.FindItem(7020)->visible;
        b.tabOrderBeforeRule16 = b.bar.FindItem(4011)->visible;
    };
    b.bar.Initialize(nullptr, SideBarTopics(true), b.items);
    b.layoutsBeforeRules = b.bar.layoutRuns;
    ApplySideBarRules(b.bar, c);
}

// Finds the topic by its position in the linked list and returns the commands in item order, so a
// comparison also checks the order. It looks at each item's own flag, not at whether the topic is
// hidden or folded. An index past the end gives an empty list.
std::vector<int32_t> VisibleIn(LExplorerBar& bar, int topic)
{
    std::vector<int32_t> out;
    int i = 0;
    for (LExplorerBarGroup* g = bar.groups.head; g; g = g->next, ++i)
        if (i == topic)
            for (LExplorerBarItem* item = g->items.head; item; item = item->next)
                if (item->visible)
                    out.push_back(item->command);
    return out;
}

} // namespace

TEST(SideBarTables, TopicOrdersFollowTheRunCount)
{
    EXPECT_EQ(Titles(SideBarTopics(true)),
              (std::vector<std::string>{"Recent Files", "Files", "Edit", "Effects", "Tools", "Mastering",
                                        "Related Tasks", "Video Tutorials", "Quick Start Wizards"}));
    EXPECT_EQ(Titles(SideBarTopics(false)),
              (std::vector<std::string>{"Recent Files", "Video Tutorials", "Quick Start Wizards", "Files",
                                        "Edit", "Effects", "Tools", "Mastering", "Related Tasks"}));
    EXPECT_EQ(SideBarTopics(true)[0].itemStyle, 0);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(SideBarTopics(false)[i].itemStyle, 1) << i;
}

TEST(SideBarTables, ItemTopicsMoveForNewUsersAndTheMergeThemeRenamesTheFirstJoinGuide)
{
    ExplorerBarItemDef experienced[kSideBarItemRows], newUser[kSideBarItemRows], merge[kSideBarItemRows];
    FillSideBarItems(true, false, experienced);
    FillSideBarItems(false, false, newUser);
    FillSideBarItems(true, true, merge);
    // 79 items, then the closing row.
    EXPECT_EQ(experienced[79].name, nullptr);
    // Topic -1 is no valid index, which is why the counting loop below has to stop before this
    // row.
    EXPECT_EQ(experienced[79].topic, -1);
    for (int i = 0; i < 79; ++i)
        ASSERT_NE(experienced[i].name, nullptr) << i;
    // Rows per experienced topic index, and where each goes for new users.
    const int expectedCount[9] = {0, 6, 13, 15, 10, 11, 0, 7, 17};
    // Read by experienced index: "Files" is topic 1 there and 3 for new users, while "Video
    // Tutorials" goes from 7 to 1. The counts above add up to 79, with no table rows for "Recent
    // Files" and "Related Tasks".
    const int newUserIndex[9] = {0, 3, 4, 5, 6, 7, 8, 1, 2};
    int count[9] = {};
    for (int i = 0; i < 79; ++i) {
        ++count[experienced[i].topic];
        // Compares the same row number in both tables: a new user's items keep their rows and only
        // the topic they belong to changes.
        EXPECT_EQ(newUser[i].topic, newUserIndex[experienced[i].topic]) << experienced[i].name;
    }
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ(count[t], expectedCount[t]) << "topic " << t;

    struct Case
    {
        int row;
        int32_t command;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {0, 13021, "Equalization Tutorial", "Learn how to do basic audio equalization"},
        {9, 12113, "Join audio files",
         "An interactive guide to joining multiple audio files together to create one audio file."},
        {25, 1002, "Open an existing file", "Open an existing file"},
        {35, 0x63757420, "Cut selection", "Cut selection"},
        {78, 1058, "Sound Cloud", "Upload File to Sound Cloud"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(experienced[c.row].command, c.command) << c.row;
        EXPECT_STREQ(experienced[c.row].name, c.name);
        EXPECT_STREQ(experienced[c.row].description, c.description);
    }
    // Row 9 is command 12113, which is "Join audio files" in the ordinary table. Row 20 carries
    // that same name under the other command, so a rename by text instead of by row would change
    // both.
    EXPECT_STREQ(merge[9].name, "Merge audio files");
    EXPECT_STREQ(merge[20].name, "Join audio files") << "12110 keeps its name";
}

class SideBarRunCount : public ShellSandbox
{
};

TEST_F(SideBarRunCount, TheSixthStartUsesTheNewUserOrderTheSeventhTheExperiencedOne)
{
    // The stored number counts earlier starts: 5 means this is the sixth and still gives the
    // new-user order, 6 gives the experienced one. An empty value counts as few runs.
    const struct
    {
        const char* runs;
        bool experienced;
    } cases[] = {{"5", false}, {"6", true}, {"", false}};
    for (const auto& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "RunsSinceLastInstall", c.runs);
        // The answer is cached after the first read, so without this reset every case would repeat
        // the first one's result.
        ResetCommandStateCaches();
        EXPECT_EQ(HasManyRunsSinceInstall(), c.experienced) << c.runs;
        // Read once: a later change does not reorder the bar.
        WriteSettingString(kSettingsCurrentUser, "Settings", "RunsSinceLastInstall",
                           c.experienced ? "0" : "9");
        EXPECT_EQ(HasManyRunsSinceInstall(), c.experienced) << c.runs;
    }
    ResetCommandStateCaches();
    const ExplorerBarItemDef* first = SideBarItems();
    // An earlier test in the same process may already have filled the table, so the order is read
    // from it, not assumed. Row 0 is a tutorial: topic 7 in the experienced order, 1 for new
    // users.
    const int32_t topic = first[0].topic;
    WriteSettingString(kSettingsCurrentUser, "Settings", "RunsSinceLastInstall", topic == 7 ? "0" : "9");
    // Even with the run count's cache cleared and the setting reversed, the table must keep its
    // address and its order.
    ResetCommandStateCaches();
    EXPECT_EQ(SideBarItems(), first);
    EXPECT_EQ(SideBarItems()[0].topic, topic) << "the table is filled once per process";
}

TEST(SideBarRules, WizardsAndPairsByThemeAndFlag)
{
    struct Case
    {
        int32_t theme;
        std::set<std::string> flags;
        // The complete list of visible wizards in order, so an extra or misplaced one fails the
        // case. The shown and hidden lists below are samples, looked up anywhere in the bar.
        std::vector<int32_t> wizards;
        std::vector<int32_t> shown, hidden;
    };
    // The first case is the baseline: eight wizards and none of the special ones. Some themes act
    // alone, while others need their flag: theme 11 gives the same result as theme 22 with "Vmgc",
    // and theme 22 without it falls back to the baseline's wizards.
    const Case cases[] = {
        {0,
         {},
         {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230},
         {2021, 4087, 4029},
         {2059, 4019, 13021, 4075, 4084, 4042, 4015, 4024, 4619, 12232, 4083, 4061, 2016, 7020}},
        {17, {}, {12113, 12130, 12170, 12101, 12260, 12120, 12220, 12230}, {}, {12110}},
        {9, {"K8vb"}, {12113, 12130, 12170, 12101, 12260, 12120, 12220, 12230}, {}, {12110}},
        {11, {}, {12232, 12130, 12170, 12101, 12260, 12110, 12120, 12220}, {4083}, {12230, 4029}},
        {22, {"Vmgc"}, {12232, 12130, 12170, 12101, 12260, 12110, 12120, 12220}, {4083}, {12230, 4029}},
        {22, {}, {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {4029}, {12232, 4083}},
        {2, {"Hkcj"}, {12270, 12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {4061}, {}},
        {2, {}, {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {4061}, {12270}},
        {1, {}, {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {13021, 4075, 4084}, {12200}},
        {1, {"KHGb"}, {12200, 12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {}, {}},
        {6, {}, {12175, 12130, 12101, 12260, 12110, 12120, 12220, 12230}, {}, {12170}},
        {7, {"Bntg"}, {12175, 12130, 12101, 12260, 12110, 12120, 12220, 12230}, {}, {12170}},
        {26, {"M14h"}, {12123, 12130, 12170, 12101, 12260, 12110, 12220, 12230}, {2059}, {12120, 2021}},
        {3, {}, {12240, 12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {}, {}},
        {14, {}, {12250, 12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {}, {}},
        {29, {"Vu6a"}, {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230}, {4019}, {4087}},
        // A flag alone, without its theme, changes nothing.
        {0,
         {"Hkcj", "KHGb", "Vu6a", "M14h"},
         {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230},
         {4087, 2021},
         {4019, 2059, 7020}},
        {0,
         {"ZSxg", "EKCe", "NL9h"},
         {12130, 12170, 12101, 12260, 12110, 12120, 12220, 12230},
         {4042, 4015, 4024},
         {}},
    };
    for (const Case& c : cases) {
        // A new bar for each case, since the rules change visibility and texts in place and would
        // otherwise carry over.
        Built b;
        Build(b, c.theme, c.flags);
        const std::string label = "theme " + std::to_string(c.theme);
        EXPECT_EQ(VisibleIn(b.bar, kWizardsExperienced), c.wizards) << label;
        for (int32_t id : c.shown)
            EXPECT_TRUE(b.bar.FindItem(id)->visible) << label << " " << id;
        for (int32_t id : c.hidden)
            EXPECT_FALSE(b.bar.FindItem(id)->visible) << label << " " << id;
        // All the rules' changes end in one layout.
        EXPECT_EQ(b.bar.layoutRuns, b.layoutsBeforeRules + 1) << label;
        // Layout is suspended while the rules run; if it stayed so, later changes to the bar would
        // not be laid out.
        EXPECT_FALSE(b.bar.layoutSuspended);
        EXPECT_EQ(b.tabOrderCalls, 1) << label;
    }
}

TEST(SideBarRules, TheToolBarTabOrderRunsBetweenRulesFourteenAndSixteen)
{
    Built b;
    Build(b, 0, {});
    EXPECT_EQ(b.tabOrderCalls, 1);
    // When the callback runs, 7020 is already hidden and 4011 is still visible. Moving the call
    // before rule 14 or after rule 16 would break one of the two.
    EXPECT_TRUE(b.tabOrderAfterRule14);
    EXPECT_TRUE(b.tabOrderBeforeRule16);
}

TEST(SideBarRules, TheRemoveVocalsThemeRetitlesTheKaraokeRows)
{
    Built b;
    Build(b, 11, {});
    EXPECT_EQ(b.bar.FindItem(12232)->text, "Reduce vocals");
    EXPECT_EQ(b.bar.FindItem(4083)->text, "Reduce Vocals");
    Built k;
    // Theme 22 with its flag shows the same rows as theme 11 but keeps the "Karaoke" title, so
    // showing and retitling are separate decisions.
    Build(k, 22, {"Vmgc"});
    EXPECT_EQ(k.bar.FindItem(12232)->text, "Karaoke");
    Built m;
    Build(m, 17, {});
    // This text is already in the item table, because Build asks for the merge variant when the
    // theme is 17.
    EXPECT_EQ(m.bar.FindItem(12113)->text, "Merge audio files");
}

TEST(SideBarRules, OneClickMasterFollowsItsVariantPair)
{
    // The answer comes through the oneClickMaster callback, not from a theme or a flag, so both
    // values are tried with everything else unchanged.
    for (bool on : {false, true}) {
        Built b;
        Build(b, 0, {}, on);
        EXPECT_EQ(b.bar.FindItem(4619)->visible, on);
    }
}

TEST(SideBarBar, LookUpsTakeTheFirstItemAndCutLongTexts)
{
    Built b;
    Build(b, 0, {});
    // 4002 is "Normalize" under Effects before "Normalizer" under Mastering.
    EXPECT_EQ(b.bar.FindItem(4002)->text, "Normalize");
    EXPECT_EQ(b.bar.FindItem(424242), nullptr);
    const int before = b.bar.layoutRuns;
    b.bar.SetItemHidden(424242, true);
    b.bar.SetItemText(424242, "x");
    EXPECT_EQ(b.bar.layoutRuns, before) << "an absent id changes nothing";
    // 4001 is already visible, so the call changes nothing and must not cost a layout.
    b.bar.SetItemHidden(4001, false);
    EXPECT_EQ(b.bar.layoutRuns, before) << "no change, no layout";
    b.bar.SetItemText(4001, std::string(400, 'a').c_str());
    // 400 characters go in and 259 are kept. The shortened text still counts as a change and
    // causes one layout.
    EXPECT_EQ(b.bar.FindItem(4001)->text.size(), 259u);
    EXPECT_EQ(b.bar.layoutRuns, before + 1);
}

TEST(SideBarBar, TopicsAndItemsTakeTheViewIdsOfTheirTablePlaces)
{
    Built b;
    Build(b, 0, {});
    int topic = 0;
    // Header ids start at 90 and follow the topic's position, so the nine topics take 90 to 98.
    for (LExplorerBarGroup* g = b.bar.groups.head; g; g = g->next, ++topic)
        EXPECT_EQ(g->headerId, 90 + topic) << g->title;
    EXPECT_EQ(topic, 9);
    // Row 0 is the first tutorial, row 9 the join guide, row 78 the last item.
    const std::pair<int32_t, int32_t> rows[] = {{13021, 200}, {12113, 209}, {1058, 278}};
    for (const auto& [command, id] : rows) {
        ASSERT_NE(b.bar.FindItem(command), nullptr) << command;
        EXPECT_EQ(b.bar.FindItem(command)->id, id) << command;
    }
}

TEST(SideBarBar, RenamingAndHidingByCommandReachOnlyTheFirstItem)
{
    Built b;
    Build(b, 0, {});
    // Lists every item with the command across all topics, with its topic and hidden state.
    // FindItem would return the first and could not show whether the second was touched.
    auto textsOf = [&](int32_t command) {
        std::vector<std::string> out;
        for (LExplorerBarGroup* g = b.bar.groups.head; g; g = g->next)
            for (LExplorerBarItem* item = g->items.head; item; item = item->next)
                if (item->command == command)
                    out.push_back(g->title + ":" + item->text + (item->visible ? "" : " (hidden)"));
        return out;
    };
    ASSERT_EQ(textsOf(4002), (std::vector<std::string>{"Effects:Normalize", "Mastering:Normalizer"}));
    int before = b.bar.layoutRuns;
    b.bar.SetItemText(4002, "Level");
    EXPECT_EQ(textsOf(4002), (std::vector<std::string>{"Effects:Level", "Mastering:Normalizer"}));
    EXPECT_EQ(b.bar.layoutRuns, before + 1);

    before = b.bar.layoutRuns;
    // 424242 is in no topic and is skipped without ending the list. The 0 ends it, so 4006 is
    // never reached.
    const int32_t ids[] = {4002, 4001, 424242, 0, 4006};
    b.bar.SetItemsHidden(ids, true);
    EXPECT_EQ(b.bar.layoutRuns, before + 1) << "one layout for the list";
    EXPECT_EQ(textsOf(4002), (std::vector<std::string>{"Effects:Level (hidden)", "Mastering:Normalizer"}));
    EXPECT_FALSE(b.bar.FindItem(4001)->visible);
    EXPECT_TRUE(b.bar.FindItem(4006)->visible) << "the list ends at 0";
    b.bar.SetItemsHidden(ids, true);
    EXPECT_EQ(b.bar.layoutRuns, before + 1) << "nothing changed, no layout";
    // A null list is accepted as empty.
    b.bar.SetItemsHidden(nullptr, false);
    EXPECT_EQ(b.bar.layoutRuns, before + 1);
    b.bar.SetItemsHidden(ids, false);
    EXPECT_TRUE(b.bar.FindItem(4002)->visible);
    EXPECT_TRUE(b.bar.FindItem(4001)->visible);
    // Showing both items again is one more layout for the whole list, the second since the count
    // was taken.
    EXPECT_EQ(b.bar.layoutRuns, before + 2);
}

TEST(SideBarBar, TopicsHideAndShowByIndex)
{
    Built b;
    Build(b, 0, {});
    // The steps run on one bar and their layout counts are totals from here on. Hiding topic 5
    // gives 1, repeating it or naming a topic that does not exist leaves it at 1, and showing it
    // again gives 2.
    const int before = b.bar.layoutRuns;
    const struct
    {
        int topic;
        bool hidden;
        int layouts; // after the step
    } steps[] = {
        {5, true, 1},  // "Mastering" goes
        {5, true, 1},  // already hidden: no layout
        {9, true, 1},  // past the last topic
        {-1, true, 1}, //
        {5, false, 2}, // back
        {0, true, 3},
    };
    for (const auto& s : steps) {
        b.bar.SetTopicHidden(s.topic, s.hidden);
        EXPECT_EQ(b.bar.layoutRuns, before + s.layouts) << s.topic;
        if (s.topic >= 0 && s.topic < 9) {
            EXPECT_EQ(b.bar.IsTopicVisible(s.topic), !s.hidden) << s.topic;
        }
    }
    EXPECT_TRUE(b.bar.IsTopicVisible(1));
    EXPECT_FALSE(b.bar.IsTopicVisible(9));
    EXPECT_FALSE(b.bar.IsTopicVisible(-1));
    LExplorerBar empty;
    // A bar that was never initialized has no topics, so even index 0 answers false and does not
    // fail.
    EXPECT_FALSE(empty.IsTopicVisible(0));
}

class SideBarSettings : public ShellSandbox
{
};

TEST_F(SideBarSettings, TopicsStartCollapsedFromTheBarsOwnSectionWhichIsNeverWritten)
{
    // A value folds the topic unless it is absent, empty or begins with 0: "00" leaves it open,
    // while " 0" folds it because the space comes first.
    const struct
    {
        const char* value; // null: absent
        bool collapsed;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"00", false},
                 {"1", true},      {"x", true}, {" 0", true}};
    for (const auto& c : cases) {
        // Clears the value left by the previous case; otherwise the absent case could read an old
        // one.
        RemoveSettingValue(kSettingsCurrentUser, "ExplorerBar11001", "Topic3");
        if (c.value)
            WriteSettingString(kSettingsCurrentUser, "ExplorerBar11001", "Topic3", c.value);
        // A bar without the main window's id reads another section.
        WriteSettingString(kSettingsCurrentUser, "ExplorerBar0", "Topic4", "1");
        MainDialog window;
        window.furnitureFacet.BuildSideBarContent();
        ASSERT_NE(window.furnitureFacet.sideBar, nullptr);
        int i = 0;
        // Checks every topic, not just the third. Topic 4 must stay open although the other
        // section says "1" for it.
        for (LExplorerBarGroup* g = window.furnitureFacet.sideBar->groups.head; g; g = g->next, ++i)
            EXPECT_EQ(g->collapsed, i == 3 && c.collapsed)
                << (c.value ? c.value : "(absent)") << " topic " << i;
    }
    char key[kSettingKeySize];
    MakeSettingKey(key, "ExplorerBar11001", "Topic0");
    // Topic0 was never written by this test, so finding it now would mean that building the bar
    // had stored a state of its own.
    EXPECT_FALSE(SettingExists(kSettingsCurrentUser, key));
}

// The layout's wide command bar and the refresh's hidden topic act on the
// window's own side bar: its first topic or the wizards' topic unfolded.
TEST_F(SideBarSettings, TheCommandBarIsWideWhileItsFirstOrWizardTopicIsUnfolded)
{
    // One of the two topics is enough for the wide bar: 320 with either open, 220 with both
    // folded. In the last case the first topic is not folded but hidden, and a hidden topic does
    // not count as open. Topic2 is the wizards' place in the new-user order.
    const struct
    {
        const char* what;
        const char* topic0; // "Topic0"; null: absent
        const char* topic2;
        bool hide0; // hidden after the build
        int width;
    } cases[] = {
        {"all unfolded", nullptr, nullptr, false, 320},
        {"first folded", "1", nullptr, false, 320},
        {"wizards folded", nullptr, "1", false, 320},
        {"both folded", "1", "1", false, 220},
        {"first hidden, wizards folded", nullptr, "1", true, 220},
    };
    for (const auto& c : cases) {
        // Both keys are removed first because a null in the case means absent, and the previous
        // case may have written them.
        for (const char* key : {"Topic0", "Topic2"})
            RemoveSettingValue(kSettingsCurrentUser, "ExplorerBar11001", key);
        if (c.topic0)
            WriteSettingString(kSettingsCurrentUser, "ExplorerBar11001", "Topic0", c.topic0);
        if (c.topic2)
            WriteSettingString(kSettingsCurrentUser, "ExplorerBar11001", "Topic2", c.topic2);
        MainDialog window;
        MainLayoutResult before;
        // The same window size is used before and after the side bar is built, so a different
        // width can only come from the bar.
        window.layoutFacet.ComputeLayout(0, 1600, 900, &before);
        EXPECT_EQ(before.commandBarWidth, 220) << c.what << ": no side bar yet";
        window.furnitureFacet.BuildSideBarContent();
        ASSERT_NE(window.furnitureFacet.sideBar, nullptr);
        if (c.hide0) {
            // Goes through the refresh's own call and not directly to the bar, which also checks
            // that the call reaches this window's side bar.
            window.refreshFacet.SetSideBarTopicHidden(0, true);
            EXPECT_FALSE(window.furnitureFacet.sideBar->IsTopicVisible(0)) << c.what;
        }
        MainLayoutResult r;
        window.layoutFacet.ComputeLayout(0, 1600, 900, &r);
        EXPECT_EQ(r.commandBarWidth, c.width) << c.what;
    }
}
