// The launcher's tables and lists: tabs in table order, the dictation tab
// only with its program, the featured draw, the running program's own tasks,
// and the site search and program pages it opens.

#include "promo/launcher/suite_lists.h"

#include "promo/launcher/launcher_session.h"

#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs against a settings folder of its own. The web, second and search hosts get different names,
// so an expected address shows which setting it was built from.
class SuiteLists : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/suite_lists_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        // Has to come before the writes below, which would otherwise go to the settings of the
        // user running the tests.
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SecondWebSite", "second.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SearchSite", "search.example.test");
        WriteSettingString(kSettingsCurrentUser, "Promotion", "SuiteReferrer", "ref1");
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

// Answers the scripted numbers in turn.
std::function<uint32_t()> Script(std::vector<uint32_t> numbers)
{
    // The position is shared, so copies of the returned function go on in one sequence instead of
    // each starting over. A draw past the end of the script throws from at() and fails the test.
    auto at = std::make_shared<size_t>(0);
    return [numbers, at]() { return numbers.at((*at)++); };
}

TEST_F(SuiteLists, TablesHoldTheSuiteAndItsCategories)
{
    // Both tables carry a null entry just past their count, so a loop may stop at the count or at
    // the null.
    EXPECT_EQ(kRelatedPrograms[kRelatedProgramCount].key, nullptr);
    EXPECT_EQ(kRelatedTasks[kRelatedTaskCount].category, nullptr);
    std::set<std::string> keys;
    for (int i = 0; i < kRelatedProgramCount; ++i) {
        ASSERT_NE(kRelatedPrograms[i].key, nullptr) << i;
        // insert reports false for a key already present, which makes a duplicate program key fail
        // here.
        EXPECT_TRUE(keys.insert(kRelatedPrograms[i].key).second) << kRelatedPrograms[i].key;
    }
    EXPECT_TRUE(keys.count(kOwnProgramKey));
    EXPECT_TRUE(keys.count(kDictationProgramKey));
    std::map<std::string, int> counts;
    for (int i = 0; i < kRelatedTaskCount; ++i) {
        // A task whose key matches no program could not be attached to a node.
        EXPECT_NE(FindRelatedProgram(kRelatedTasks[i].programKey), nullptr) << kRelatedTasks[i].text;
        EXPECT_EQ(kRelatedTasks[i].reserved, nullptr);
        ++counts[kRelatedTasks[i].category];
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"Popular", 10}, {"Audio", 22}, {"Dictation", 5}, {"Business", 5}, {"Video", 4},
        {"Graphics", 7}, {"Utilities", 4}, {"Converters", 5}, {"Music", 7}};
    std::vector<std::string> order;
    for (const auto& e : expected) {
        order.push_back(e.first);
        EXPECT_EQ(counts[e.first], e.second) << e.first;
        // SuiteTaskRows must find as many rows as the direct count over the table above.
        EXPECT_EQ(int(SuiteTaskRows(e.first.c_str()).size()), e.second) << e.first;
    }
    EXPECT_EQ(SuiteCategories(true), order);
    // Index 2 is "Dictation". Without its program that tab alone disappears and the others keep
    // their order.
    order.erase(order.begin() + 2);
    EXPECT_EQ(SuiteCategories(false), order);
    // Categories compare without case.
    EXPECT_EQ(SuiteTaskRows("aUDIO"), SuiteTaskRows("Audio"));
    // An unknown category gives an empty list, not an error.
    EXPECT_TRUE(SuiteTaskRows("Nothing").empty());
}

// A draw picks the row at its remainder by the number of rows, and a row already picked is drawn
// again. With ten rows, 14 gives row 4, the following 4 repeats it, 7 gives row 7, 24 repeats 4
// and 2 gives row 2, which completes the three. With two rows, 1 gives 9, two more 1s are passed
// over and 4 gives 3. The empty list comes with an empty script, so a draw there would throw.
TEST_F(SuiteLists, FeaturedTasksAreDistinctInDrawOrder)
{
    struct Case
    {
        std::vector<int> rows;
        std::vector<uint32_t> draws;
        std::vector<int> picked;
    } cases[] = {
        {{}, {}, {}},
        {{7}, {5}, {7}},
        {{3, 9}, {1, 1, 1, 4}, {9, 3}},                                  // two tasks: both
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {14, 4, 7, 24, 2, 9}, {4, 7, 2}}, // ten: three
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickFeaturedRows(c.rows, Script(c.draws)), c.picked) << c.rows.size();
}

TEST_F(SuiteLists, ProgramNodesGroupTasksAndLeaveOutTheRunningProgram)
{
    // Records each key the list asks about, to show further down how often the installed test
    // runs.
    std::vector<std::string> asked;
    SuiteInstalledTest installed = [&asked](const char* key) {
        asked.push_back(key);
        return strcmp(key, "burner") == 0;
    };
    for (bool showOwn : {false, true}) {
        asked.clear();
        SuiteTaskList list;
        int added = 0;
        for (int row : SuiteTaskRows("Audio"))
            added += list.AddTask(row, showOwn, installed);
        // Two of the 22 Audio tasks belong to the running program, and AddTask returns false for
        // them when showOwn is false.
        EXPECT_EQ(added, showOwn ? 22 : 20);
        ASSERT_FALSE(list.programs.empty());
        // When the running program is shown it heads the list; otherwise the first node is another
        // program.
        EXPECT_EQ(strcmp(list.programs[0]->program->key, kOwnProgramKey) == 0, showOwn);
        std::set<const RelatedProgramInfo*> seen;
        size_t tasks = 0;
        for (const auto& node : list.programs) {
            // Tasks of one program have to share a node, so a program seen twice means the
            // grouping failed.
            EXPECT_TRUE(seen.insert(node->program).second) << node->program->key;
            EXPECT_EQ(node->installed, strcmp(node->program->key, "burner") == 0);
            for (const auto& t : node->tasks) {
                EXPECT_EQ(t->program, node->program);
                EXPECT_STRCASEEQ(t->task->programKey, node->program->key);
            }
            tasks += node->tasks.size();
        }
        EXPECT_EQ(tasks, size_t(added));
        // The answer is kept in the node when it is created, so later tasks of that program do not
        // ask again.
        EXPECT_EQ(asked.size(), list.programs.size()); // asked once per program
    }
    SuiteTaskList list;
    // One row below the table and one at its closing null entry: both are refused, and no empty
    // node is left behind.
    EXPECT_FALSE(list.AddTask(-1, true, installed));
    EXPECT_FALSE(list.AddTask(kRelatedTaskCount, true, installed));
    EXPECT_TRUE(list.programs.empty());
}

// Blanks around the text are trimmed and the rest is encoded byte by byte, so the two bytes C3 BC
// become %C3%BC. The email parameter is left out for a null as well as for an empty address. Text
// that is blank after trimming makes the function return false.
TEST_F(SuiteLists, SearchTrimsEncodesAndRefusesBlankText)
{
    // Expected encodings: Python's urllib.parse.quote(text, safe="!").
    struct Case
    {
        const char* text;
        const char* email;
        const char* url; // null: nothing is searched
    } cases[] = {
        {" echo ", "", "http://search.example.test/cgi-bin/search.exe?q=echo&site=second.example.test"},
        {"a b&c/\xC3\xBC", nullptr,
         "http://search.example.test/cgi-bin/search.exe?q=a%20b%26c%2F%C3%BC&site=second.example.test"},
        {"Tom's *new* (1)!~", "me@example.test",
         "http://search.example.test/cgi-bin/search.exe?q=Tom%27s%20%2Anew%2A%20%281%29!~&site=second.example.test"
         "&email=me%40example.test"},
        {"   ", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        // A marker value, to show that a refused search leaves the caller's string as it was.
        std::string url = "<untouched>";
        EXPECT_EQ(MakeSuiteSearchURL(c.text, c.email, &url), c.url != nullptr) << c.text;
        EXPECT_EQ(url, c.url ? c.url : "<untouched>") << c.text;
    }
    // 101 letters, a blank, then two-byte characters: cut at 259 bytes, never
    // inside an escape (104 + 25 * 6 + 3 = 257).
    std::string longText(101, 'x');
    longText += ' ';
    for (int i = 0; i < 80; ++i)
        longText += "\xC3\xA9";
    std::string expected(101, 'x');
    expected += "%20";
    for (int i = 0; i < 25; ++i)
        expected += "%C3%A9";
    // After 25 whole characters the text is 254 long and the first escape of the 26th makes 257.
    // Its second escape would make 260, over the limit of 259, so the cut falls between the two
    // bytes of one character.
    expected += "%C3";
    EXPECT_EQ(EncodeSuiteSearchText(longText.c_str()), expected);
}

// A plus sign at the start of the page name selects the second web site and is dropped from the
// path: "+beta" becomes /beta/ on second.example.test. A name without it stays on the first site.
TEST_F(SuiteLists, ProgramPagesUseTheirHost)
{
    const RelatedProgramInfo first{"a", "A", "s", "alpha", 1, "d"};
    const RelatedProgramInfo second{"b", "B", "s", "+beta", 1, "d"};
    EXPECT_EQ(MakeRelatedProgramPageURL(first), "https://www.example.test/alpha/index.html?ref=ref1");
    EXPECT_EQ(MakeRelatedProgramPageURL(second), "https://second.example.test/beta/index.html?ref=ref1");
}

// The selected name is looked up among the tab titles without regard to case. An empty selection
// falls back to the stored tab, a name that has no tab gives index 0 and not the stored one, and
// an empty tab list gives -1.
TEST_F(SuiteLists, SessionStartsOnTheChosenTabAndStoresTheLastOne)
{
    // Without Dictation the order is Popular, Audio, Business, Video, Graphics, Utilities,
    // Converters, Music, which puts Business at 2, Video at 3 and Music at 7.
    const std::vector<std::string> tabs = SuiteCategories(false);
    WriteSettingString(kSettingsCurrentUser, "Settings", "SelectedTab", "music");
    struct Case
    {
        const char* selected;
        std::vector<std::string> titles;
        int index;
    } cases[] = {
        {"Audio", tabs, 1},        // the constructor's choice, the stored one unread
        {"", tabs, 7},             // emptied: the stored "music"
        {"VIDEO", tabs, 3},
        {"Dictation", tabs, 0},    // its tab is not there
        {"Audio", {}, -1},
    };
    for (const Case& c : cases) {
        SuiteLauncherSession s;
        s.selected = c.selected;
        EXPECT_EQ(s.ChooseTab(c.titles), c.index) << c.selected;
    }
    SuiteLauncherSession s;
    // Each close replaces the stored tab but adds its seconds to the stored total, rounded: 2.6
    // counts as 3 and 4.4 as 4. Dropping the fractions would give 6 instead of 7.
    s.Close("Graphics", 2.6);
    s.Close("Business", 4.4);
    char tab[260];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SelectedTab", "", tab);
    EXPECT_STREQ(tab, "Business");
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "os", -1), 3 + 4);
    SuiteLauncherSession next;
    // Clearing the selection makes the new session read the stored tab, so this shows that
    // "Business" passes from one session to the next.
    next.selected.clear();
    EXPECT_EQ(next.ChooseTab(tabs), 2);
}

} // namespace
