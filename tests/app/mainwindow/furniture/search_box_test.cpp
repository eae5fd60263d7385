// The main window's search box without a screen: the drop-down's rows for
// the quick search, the copy a chosen row hands over, the full search
// without results (log and help site), repeating the last search, ending the
// edit and the hit area.

#include "app/mainwindow/furniture/search_box.h"

#include "app/mainwindow/furniture/feature_search.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<SearchDropDownRow>;

// Six of the names contain "eq" in some spelling, one more than the five results the drop-down
// lists, so the cap shows. Commands follow the position: "Treble EQ" is entry 5 and therefore
// 4005.
std::vector<AppSearchItem> Index()
{
    std::vector<AppSearchItem> index;
    const char* names[] = {"Equalizer", "Graphic EQ", "Parametric Eq", "EQ Presets", "Bass EQ", "Treble EQ"};
    for (int i = 0; i < 6; ++i)
        index.emplace_back(4000 + i, names[i], "", "Menu - Effects", -1);
    // Neither the name nor the path contains "remove echo", so a search for it can find this entry
    // only through the keyword.
    index.emplace_back(4061, "Reduce Reverb", "", "Toolbar - Effects", -1);
    index.back().keywords = {"remove echo"};
    return index;
}

// A log that was never written reads as the empty default, which is how a test sees that nothing
// was logged.
std::string SearchLog()
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Search", "Logs", "", &value);
    return value.Text();
}

class SearchBox : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        box.items = Index();
    }
    // Takes the place of typing: the text is set and the quick search is then run by hand. Tests
    // of the full search call SetText alone and leave the results unrefreshed.
    void Type(const char* text)
    {
        box.SetText(text);
        box.RefreshResults();
    }
    KRSearchBox box;
    // Not handed to the box here. The full-search test does that itself, and the test without a
    // window depends on it being left undone.
    LWindow window;
};

} // namespace

TEST_F(SearchBox, TheDropDownListsFiveResultsOrWhatToDoWithoutAny)
{
    // The number in each row is the index of its result, or -1 for a row that carries none. "eq"
    // matches six entries but gives five rows plus "See more results...", and that last row also
    // follows a single match. An empty text finds nothing, not everything.
    const struct
    {
        const char* typed;
        Rows rows;
    } cases[] = {
        {"eq",
         {{"Equalizer [Menu - Effects]", 0},
          {"Graphic EQ [Menu - Effects]", 1},
          {"Parametric Eq [Menu - Effects]", 2},
          {"EQ Presets [Menu - Effects]", 3},
          {"Bass EQ [Menu - Effects]", 4},
          {"See more results...", -1}}},
        {"remove echo", {{"Reduce Reverb [Toolbar - Effects]", 0}, {"See more results...", -1}}},
        {"zzz", {{"No results found for 'zzz'", -1}, {"Search for 'zzz' in online help...", -1}}},
        {"", {{"No results found for ''", -1}, {"Search for '' in online help...", -1}}},
    };
    // One box serves all the cases, so each refresh has to replace the rows of the search before
    // it.
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(box.DropDownRows(), c.rows) << c.typed;
    }
}

TEST_F(SearchBox, AChosenRowIsACopyThatOutlivesTheNextSearch)
{
    Type("treble");
    // The caller owns what TakeRowResult returns, so the unique_ptr has to delete it.
    std::unique_ptr<AppSearchItem> chosen(box.TakeRowResult(0));
    ASSERT_NE(chosen, nullptr);
    // One search without results and one with a different result both replace the list. A pointer
    // into the old list would by now be dangling or show "Bass EQ", command 4004.
    Type("zzz");
    Type("bass");
    EXPECT_EQ(chosen->command, 4005);
    EXPECT_STREQ(chosen->name, "Treble EQ");
    EXPECT_STREQ(chosen->path, "Menu - Effects");
    EXPECT_EQ(box.TakeRowResult(1), nullptr) << "\"See more results...\" carries no result";
    // After "bass" the list has one result and the "See more results..." row, so 7 and -1 lie
    // outside it and give null.
    EXPECT_EQ(box.TakeRowResult(7), nullptr);
    EXPECT_EQ(box.TakeRowResult(-1), nullptr);
}

TEST_F(SearchBox, AFullSearchWithoutResultsLogsAndAsksTheHelpSiteThenRests)
{
    WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "help.example.test");
    // The full search needs a window; without one it returns before logging or opening the help
    // site, as the next test shows.
    box.window = &window;
    box.editing = true;
    box.SetText("no such thing");
    box.RunSearch();
    EXPECT_EQ(SearchLog(), " SearchItems:no such thing");
    EXPECT_EQ(OpenedShellUrls(),
              (std::vector<std::string>{
                  "https://help.example.test/search/index.html?q=Klangor%20help%20no%20such%20thing"
                  "#fq=Languages:English"}));
    EXPECT_FALSE(box.editing);
    EXPECT_EQ(box.Text(), "Search");

    // The last search that found something is searched again, in full.
    WriteSettingString(kSettingsCurrentUser, "Search", "LastSearch", "qqq");
    // The first search ended the edit, so the editing state is set up again for the repeat.
    box.editing = true;
    box.hintShown = true;
    box.RepeatLastSearch();
    // The log is one growing string: the second text is appended after an underscore and the first
    // entry stays.
    EXPECT_EQ(SearchLog(), " SearchItems:no such thing_qqq");
    // Stops the test here if the second address is missing, because the next line indexes it.
    ASSERT_EQ(OpenedShellUrls().size(), 2u);
    EXPECT_NE(OpenedShellUrls()[1].find("help%20qqq#"), std::string::npos) << OpenedShellUrls()[1];
    EXPECT_FALSE(box.hintShown);
    EXPECT_EQ(box.Text(), "Search");
}

TEST_F(SearchBox, WithoutAWindowTheFullSearchStopsBeforeSearching)
{
    box.editing = true;
    box.SetText("no such thing");
    box.RunSearch();
    EXPECT_EQ(SearchLog(), "");
    EXPECT_TRUE(OpenedShellUrls().empty());
    // The early return also leaves the edit open, unlike a completed search, which goes back to
    // the resting text.
    EXPECT_TRUE(box.editing);
}

TEST_F(SearchBox, EndingTheEditRestoresTheRestingText)
{
    // SetText does not start an edit, so EndSearch finds nothing to end and keeps the text.
    box.SetText("typed");
    box.EndSearch();
    EXPECT_EQ(box.Text(), "typed") << "a box at rest is left alone";
    box.editing = true;
    box.hintShown = true;
    box.EndSearch();
    EXPECT_EQ(box.Text(), "Search");
    EXPECT_FALSE(box.editing);
    EXPECT_FALSE(box.hintShown);
}

TEST_F(SearchBox, TheHitAreaReachesHalfAnIconPastTheRightEdge)
{
    // Left, top, right, bottom. The cases show that the left edge belongs to the area (100 hits,
    // 99 misses) and the bottom edge does not (24 hits, 25 misses). The icon's 16 pixels grow with
    // the scale, so the reach to the right does too.
    box.rect[0] = 100, box.rect[1] = 5, box.rect[2] = 340, box.rect[3] = 25;
    const struct
    {
        int x, y;
        double scale;
        bool hit;
    } cases[] = {
        {100, 5, 1, true},   {99, 10, 1, false},  {346, 10, 1, true},  // 340 + (16 - 3) / 2 = 346.5
        {347, 10, 1, false}, {354, 10, 2, true},  {355, 10, 2, false}, // 340 + (32 - 3) / 2 = 354.5
        {200, 24, 1, true},  {200, 25, 1, false}, {200, 4, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.HitTest(c.x, c.y, c.scale), c.hit) << c.x << "," << c.y << " at " << c.scale;
}

namespace {

// Keeps the results the drop-down hands the host window.
struct ResultLog : LWindowEventHandler
{
    std::vector<std::unique_ptr<AppSearchItem>> received;
    int messages = 0;
    void OnMessage(int32_t id, int64_t p1, int64_t) override
    {
        // 902 is the first of the three ids given to Attach and the one that brings a chosen
        // result; other messages are not counted.
        if (id != 902)
            return;
        ++messages;
        // The message carries the result's pointer as an integer and the receiver takes ownership,
        // so it is wrapped at once and freed with the log.
        received.emplace_back(reinterpret_cast<AppSearchItem*>(intptr_t(p1)));
    }
};

class SearchDropDown : public SearchBox
{
protected:
    void SetUp() override
    {
        SearchBox::SetUp();
        // A fixed screen at scale 1.0 makes the pixel offsets expected below exact.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Open({100, 100, 800, 300});
        RegisterWindowEventHandler(&host, &results);
        box.Attach(&host, 902, 903, 904);
        box.window = &host;
        box.editing = true;
        // Where the caption bar last drew the box.
        box.rect[0] = 400, box.rect[1] = 4, box.rect[2] = 640, box.rect[3] = 24;
    }
    void TearDown() override
    {
        // The popup goes first, while its host still exists, and the handler is removed before the
        // host is destroyed. Posts still pending are then run off so that none reaches a later
        // test.
        box.popup.reset();
        UnregisterWindowEventHandler(&host);
        host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        SearchBox::TearDown();
    }
    std::vector<std::string> Shown() const
    {
        // The popup may not exist before the first opening, so the shown check has to come before
        // it is dereferenced.
        return box.IsResultListShown() ? box.popup->Rows() : std::vector<std::string>{};
    }
    RecordingWindow host;
    ResultLog results;
};

} // namespace

TEST_F(SearchDropDown, OpensUnderTheBoxWithTheFirstResultsAndFollowsTheTyping)
{
    // Nothing found: no window the first time.
    Type("zzz");
    EXPECT_FALSE(box.IsResultListShown());
    EXPECT_EQ(ReadSettingInt("UsageStats", "AppSearch", 0), 0);

    Type("eq");
    ASSERT_TRUE(box.IsResultListShown());
    // The counter goes up when the list is first opened. The failed search before it added
    // nothing, and showing the closed list again later leaves it at 1.
    EXPECT_EQ(ReadSettingInt("UsageStats", "AppSearch", 0), 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Equalizer [Menu - Effects]", "Graphic EQ [Menu - Effects]",
                                                 "Parametric Eq [Menu - Effects]", "EQ Presets [Menu - Effects]",
                                                 "Bass EQ [Menu - Effects]", "See more results..."}));
    // Under the box, half an icon in, as wide as the box, ten lines high.
    int x = 0, y = 0;
    host.GetScreenPosition(&x, &y);
    int w = 0, h = 0;
    box.popup->GetFrameSize(&w, &h);
    // Half of the 16-pixel icon is 8, added to the box's left edge of 400 inside the host. The top
    // uses the box's bottom edge, 24, and the width is 640 - 400 = 240.
    EXPECT_EQ(box.DropDownRect().left, x + 400 + 8);
    EXPECT_EQ(box.DropDownRect().top, y + 24);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, int(std::lround(10 * host.charHeightPixels)));

    // While open it shows what each further text finds.
    Type("zzz");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"No results found for 'zzz'", "Search for 'zzz' in online help..."}));
    Type("");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"No results found for ''", "Search for '' in online help..."}));

    // Closed, it comes back with the next text, the same window.
    box.CloseResultList();
    EXPECT_FALSE(box.IsResultListShown());
    Type("zzz");
    EXPECT_TRUE(box.IsResultListShown()) << "once opened it shows again";
    EXPECT_EQ(box.popup->created, 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "AppSearch", 0), 1);

    // Ending the edit closes it.
    box.EndSearch();
    EXPECT_FALSE(box.IsResultListShown());
}

TEST_F(SearchDropDown, AChosenRowReachesTheHostAsACopy)
{
    Type("treble");
    ASSERT_TRUE(box.IsResultListShown());
    box.popup->Choose(0);
    // Has to stop the test on failure, since the following lines read the first received entry.
    ASSERT_EQ(results.messages, 1);
    ASSERT_NE(results.received[0], nullptr);
    Type("bass"); // frees the list the row came from
    Type("zzz");
    EXPECT_EQ(results.received[0]->command, 4005);
    EXPECT_STREQ(results.received[0]->name, "Treble EQ");
    // "No results found" only tells: nothing is sent and the list stays.
    Type("zzzqqq");
    ASSERT_TRUE(box.IsResultListShown());
    box.popup->Choose(0);
    EXPECT_EQ(results.messages, 1);
    EXPECT_TRUE(box.IsResultListShown());
    // "See more results..." runs the full search in the box itself (without
    // a window to search over it ends at closing the list), not a 902 the
    // host would take for a dismissed search.
    Type("treble");
    ASSERT_TRUE(box.IsResultListShown());
    box.window = nullptr;
    box.popup->Choose(1);
    EXPECT_EQ(results.messages, 1);
    EXPECT_FALSE(box.IsResultListShown());
}
