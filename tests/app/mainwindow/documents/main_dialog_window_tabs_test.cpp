// The window tab bar's plan (counts, widths, overflow, order), its titles,
// choosing a tab with the transport stopped and restarted, the scrub toggle
// and a cursor move's four player cases, on the headless main window with
// sox-made files.

#include "app/mainwindow/main_dialog.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/dispatch/open_file_prompt_stand_in.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Writes each button as id@x+width, so "400@320+320" is button 400 starting at 320 and 320 wide. A
// whole plan can then be compared as a list of strings.
Strings Ids(const WindowTabPlan& plan)
{
    Strings out;
    for (const WindowTabPlan::Button& b : plan.buttons)
        out.push_back(std::to_string(b.id) + "@" + std::to_string(b.x) + "+" + std::to_string(b.width));
    return out;
}

// Which of the main player's two holds is on.
enum class Held
{
    kNo,
    kFollower,
    kFeeder,
};

// The scrub on the main player, answered and noted in the window's log.
class NotedScrubPlayer : public MainDialogScrubPlayer
{
public:
    // Keeps a reference to the window's log, which must therefore outlive this object.
    explicit NotedScrubPlayer(Strings& log) : log_(log) {}
    bool ScrubSourceCanDeliver() override { return canDeliver; }
    bool IsScrubPlayerActive() override { return scrubPlayer; }
    // Only logs the call. No state changes here, so a test that needs an active scrub sets the
    // flag on the facet itself.
    void StartScrub() override { log_.push_back("start scrub"); }
    void StopScrubPlayer() override { log_.push_back("stop scrub"); }
    void SetScrubPosition(LSoundTime p) override { log_.push_back("scrub to " + std::to_string(p)); }
    bool canDeliver = false, scrubPlayer = false;

private:
    Strings& log_;
};

// Turns the player, recorder, menu and button calls into entries of one shared log, so a test can
// compare not just which calls were made but also their order.
class TabDialog : public MainDialog
{
public:
    TabDialog()
    {
        dispatchFacet.SetOpenFilePrompt(&prompt);
        windowTabsFacet.SetScrubPlayer(&scrub);
    }
    // The facets belong to the base class and outlive this class's members, so the pointers to
    // prompt and scrub are withdrawn before those two are destroyed.
    ~TabDialog() override
    {
        dispatchFacet.SetOpenFilePrompt(nullptr);
        windowTabsFacet.SetScrubPlayer(nullptr);
    }
    bool IsPlayerPlaying() override { return playing; }
    // Playing ends here at once, as with a real player. Code that wants to restart afterwards has
    // to have read the playing state before the stop.
    void StopPlayback() override
    {
        log.push_back("stop");
        playing = false;
    }
    void Play(LSoundTime p) override { log.push_back("play " + std::to_string(p)); }
    bool StopRecording(bool user) override
    {
        log.push_back(std::string("stop recording ") + (user ? "user" : "auto"));
        // False plays the part of a recording that refuses to end.
        return recordingStops;
    }
    int32_t RecorderState() override { return recorder; }
    void CheckMenuItem(int command, bool check) override
    {
        log.push_back("check " + std::to_string(command) + (check ? " on" : " off"));
    }
    void UpdatePauseScrubButton() override { log.push_back("pause button"); }
    bool playing = false, recordingStops = true;
    int32_t recorder = 0;
    // Declared before prompt and scrub, which both write to it: members are built in this order
    // and destroyed in reverse.
    Strings log;
    OpenFilePromptStandIn prompt{
        [this](int command) { log.push_back("open first " + std::to_string(command)); }};
    NotedScrubPlayer scrub{log};
};

// Gives each test a created and shown main window, a cache folder inside the sandbox and an alert
// presenter that takes the first button, so no message box holds up a test.
class WindowTabs : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        // The folder is created before SetCacheFolder points the cache at it.
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first, while the cache folder is still set. The loop is drained
        // afterwards to run what the closing left behind, before the sandbox is removed.
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    std::string MakeWav(const std::string& name)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n -r 22050 -c 1 -b 16 '" + path + "' synth 1 sine 440 2>/dev/null").c_str()),
                  0);
        return path;
    }
    // The last argument asks for a container of its own, so each file opened this way adds one
    // entry to the window tab bar. The new window is active, which is how it is found.
    KRFileWindow* OpenInNewContainer(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str(), false, true));
        return window_.Documents().GetActiveFileWindow();
    }
    TabDialog window_;
};

// Checks the layout by numbers alone, with no window. Tools come first in a fixed order whatever
// order they are passed in, then the containers as 400, 401 and so on, and 210 is the overflow
// button. The width is the available space divided by the entries, at most 320 times the scale.
TEST(WindowTabPlan, CountsWidthsOverflowAndOrder)
{
    struct Case
    {
        const char* what;
        int available;
        double scale;
        int containers;
        std::vector<int32_t> tools;
        // A single empty window gets no button of its own but still counts in the division: with
        // two tools in 900 the width is 900 / 3 = 300, not the 320 that 900 / 2 would be capped
        // to.
        bool singleEmpty;
        // The bar needs two entries worth showing: one file alone, or an empty window with one
        // tool, leaves it hidden.
        bool shown;
        int height;
        // With overflow the widths are rounded down: seven tabs of 137 end at 959, and the 40 wide
        // overflow button ends at 999 of 1000. At scale 2, three tabs of 306 end at 918 and the
        // button at 998.
        Strings buttons;
    } cases[] = {
        {"one file window", 1000, 1, 1, {}, false, false, 0, {}},
        {"one empty window and a tool", 1000, 1, 1, {200}, true, false, 0, {}},
        {"a file and a tool", 1000, 1, 1, {206}, false, true, 29, {"206@0+320", "400@320+320"}},
        {"two tools without files", 900, 1, 0, {201, 200}, false, true, 29, {"200@0+320", "201@320+320"}},
        {"one empty window and two tools: the tools only",
         900,
         1,
         1,
         {200, 201},
         true,
         true,
         29,
         {"200@0+300", "201@300+300"}},
        {"the tool order",
         4000,
         1,
         0,
         {205, 204, 202, 207, 203, 206, 201, 200},
         false,
         true,
         29,
         {"200@0+320", "201@320+320", "206@640+320", "203@960+320", "207@1280+320", "202@1600+320",
          "204@1920+320", "205@2240+320"}},
        {"width capped at 320 s at s = 2",
         4000,
         2,
         4,
         {},
         false,
         true,
         61,
         {"400@0+640", "401@640+640", "402@1280+640", "403@1920+640"}},
        {"below 132: fewer tabs and the overflow button",
         1000,
         1,
         10,
         {},
         false,
         true,
         29,
         // (1000 - 40) / n from n = 9 down to the first width of 132 or more: n = 7, 137.
         {"400@0+137", "401@137+137", "402@274+137", "403@411+137", "404@548+137", "405@685+137",
          "406@822+137", "210@959+40"}},
        {"overflow at s = 2",
         1000,
         2,
         4,
         {},
         false,
         true,
         61,
         // 250 < 264; (1000 - 80) / 3 = 306.
         {"400@0+306", "401@306+306", "402@612+306", "210@918+80"}},
    };
    for (const Case& c : cases) {
        const WindowTabPlan plan = PlanWindowTabs(c.available, c.scale, c.containers, c.tools, c.singleEmpty);
        EXPECT_EQ(plan.shown, c.shown) << c.what;
        // Height and buttons are not compared for a hidden bar, so the values in those rows carry
        // no meaning.
        if (!c.shown)
            continue;
        EXPECT_EQ(plan.height, c.height) << c.what;
        EXPECT_EQ(Ids(plan), c.buttons) << c.what;
    }
}

// Opens a file with a long name and then one with a short name, and checks how their titles are
// cut. Closing the second takes the bar away again, because a single entry does not need one.
TEST_F(WindowTabs, TitlesAreCutInTheMiddleAndABarWithOneEntryGoes)
{
    // 52 letters and the 8 characters of "_end.wav".
    const std::string name = std::string(52, 'a') + "_end.wav"; // 60 characters
    ASSERT_EQ(name.size(), 60u);
    ASSERT_NE(OpenInNewContainer(MakeWav(name)), nullptr);
    EXPECT_EQ(window_.windowTabsFacet.CountTabbedWindows(), 1);
    EXPECT_FALSE(window_.windowTabsFacet.UpdateWindowTabs()) << "one entry, no bar shown: nothing to do";
    EXPECT_FALSE(window_.windowTabsFacet.tabBarShown);

    // The width is set before the second file opens, because opening refreshes the bar and lays it
    // out with this value. Two entries in 800 would get 400 each, so the cap of 320 applies.
    window_.windowTabsFacet.tabBarWidth = 800;
    ASSERT_NE(OpenInNewContainer(MakeWav("short.wav")), nullptr);
    ASSERT_EQ(window_.windowTabsFacet.CountTabbedWindows(), 2);
    EXPECT_TRUE(window_.windowTabsFacet.tabBarShown) << "the refresh after opening laid the bar out";
    const std::string cut = window_.windowTabsFacet.windowTabTitles[400];
    // 16 characters from the start, three dots and 17 from the end make 36. The tail keeps the
    // last nine letters and the whole "_end.wav", so the extension stays readable.
    EXPECT_EQ(cut.size(), 36u);
    EXPECT_EQ(cut.substr(0, 16), name.substr(0, 16));
    EXPECT_EQ(cut.substr(16, 3), "...");
    EXPECT_EQ(cut.substr(19), name.substr(60 - 17));
    EXPECT_EQ(window_.windowTabsFacet.windowTabTitles[401], "short.wav");
    EXPECT_EQ(window_.windowTabsFacet.windowTabPlan.width, 320);

    // Closing one leaves one entry: the bar goes.
    window_.creationFacet.CloseFileWindow(window_.Documents().GetActiveFileWindow());
    ASSERT_EQ(window_.windowTabsFacet.CountTabbedWindows(), 1);
    // The views are refreshed by hand after the close; this is the call that hides the bar.
    window_.UpdateFileDependentViews(false);
    EXPECT_FALSE(window_.windowTabsFacet.tabBarShown);
}

// Chooses tabs with the player in different states and compares the log. The expected course is to
// stop, bring the container forward and restart what was running, unless a hold prevents it. A
// recording that will not stop blocks the change altogether.
TEST_F(WindowTabs, ChoosingATabStopsBringsForwardAndRestarts)
{
    KRFileWindow* first = OpenInNewContainer(MakeWav("one.wav"));
    KRFileWindow* second = OpenInNewContainer(MakeWav("two.wav"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window_.Documents().GetActiveFileWindow(), second);
    // The rows below hold and release the feeder on this object, so it must exist.
    if (!window_.notificationsFacet.player)
        window_.notificationsFacet.player = std::make_unique<LSoundPlayer>();

    // The rows build on each other: the active window left by one is the starting point of the
    // next. The last row expects second because the row before it chose 401 and the refused stop
    // leaves that in front.
    struct Case
    {
        const char* what;
        bool playing;
        Held held;
        bool canDeliver, scrubbing;
        int32_t recorder;
        bool recordingStops;
        int32_t tab;
        KRFileWindow* active;
        // In the scrubbing row "stop" and "pause button" come twice: once for choosing the tab and
        // once for starting the scrub, which stops the player itself, as the toggle test also
        // shows.
        Strings log;
    } cases[] = {
        {"playing", true, Held::kNo, false, false, 0, true, 400, first, {"stop", "pause button", "play -1"}},
        {"follower holds: no restart", true, Held::kFollower, false, false, 0, true, 401, second, {"stop", "pause button"}},
        {"feeder held: no restart", true, Held::kFeeder, false, false, 0, true, 400, first, {"stop", "pause button"}},
        {"scrubbing",
         false,
         Held::kNo,
         true,
         true,
         0,
         true,
         400,
         first,
         {"stop", "pause button", "stop", "pause button", "start scrub", "pause button"}},
        {"scrub source gone", false, Held::kNo, false, true, 0, true, 401, second, {"stop", "pause button"}},
        {"recording goes on", true, Held::kNo, false, false, 1, false, 400, second, {"stop recording user"}},
    };
    for (const Case& c : cases) {
        window_.playing = c.playing;
        // The real hold states: the follower's flag and the player's feeder.
        window_.playFacet.follower.hold = c.held == Held::kFollower;
        if (c.held == Held::kFeeder)
            window_.notificationsFacet.player->HoldFeeder();
        window_.scrub.canDeliver = c.canDeliver;
        window_.windowTabsFacet.scrubActive = c.scrubbing;
        window_.recorder = c.recorder;
        window_.recordingStops = c.recordingStops;
        window_.log.clear();
        window_.windowTabsFacet.SelectWindowTab(c.tab, true);
        // Both holds are lifted after every row, so that a row without a hold does not inherit
        // one.
        window_.notificationsFacet.player->ReleaseFeeder();
        window_.playFacet.follower.hold = false;
        EXPECT_EQ(window_.log, c.log) << c.what;
        EXPECT_EQ(window_.Documents().GetActiveFileWindow(), c.active) << c.what;
        // Without a source that can deliver, no scrub may remain on. The one row that has such a
        // source is left out of this check.
        if (!c.canDeliver) {
            EXPECT_FALSE(window_.windowTabsFacet.scrubActive) << c.what;
        }
    }
    // Of all the rows only the one named "scrubbing" starts a scrub, so the count is 1.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ScrubStart", 0), 1);

    // The tab buttons' commands choose the tab the same way.
    window_.recorder = 0;
    window_.playing = true;
    window_.scrub.canDeliver = false;
    window_.log.clear();
    // The last row left second in front, so bringing first forward is a real change.
    window_.OnCommand(400, 0);
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), first);
    // The size is asserted before the range of three is built, since reading past a shorter log
    // would be undefined. Entries after the third are not compared.
    ASSERT_GE(window_.log.size(), 3u);
    EXPECT_EQ(Strings(window_.log.begin(), window_.log.begin() + 3),
              (Strings{"stop", "pause button", "play -1"}));
}

// Covers switching the scrub on and off, with and without a file, and then what a cursor move to
// 700 does while the player runs and while it is stopped.
TEST_F(WindowTabs, ScrubToggleAndTheFourCursorMoveCases)
{
    // Without a file the toggle goes no further than the open-a-file prompt for command 112.
    window_.windowTabsFacet.ToggleScrub(true);
    EXPECT_EQ(window_.log, (Strings{"open first 112"})) << "no audio file open";

    ASSERT_NE(OpenInNewContainer(MakeWav("scrub.wav")), nullptr);
    window_.log.clear();
    window_.windowTabsFacet.ToggleScrub(true);
    EXPECT_EQ(window_.log, (Strings{"stop", "pause button", "start scrub", "pause button"}));
    // The flag and a position other than 0 are set by hand, so that the toggle visibly has
    // something to clear.
    window_.windowTabsFacet.scrubActive = true;
    window_.windowTabsFacet.scrubPosition = 500;
    window_.log.clear();
    window_.windowTabsFacet.ToggleScrub(false);
    EXPECT_EQ(window_.log, (Strings{"stop", "pause button", "stop scrub", "check 112 off", "pause button"}));
    EXPECT_FALSE(window_.windowTabsFacet.scrubActive);
    EXPECT_EQ(window_.windowTabsFacet.scrubPosition, 0);
    // Scrub was switched on twice, but the attempt without a file is not counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ScrubStart", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ScrubStop", 0), 1);

    struct Case
    {
        const char* what;
        // The scrub is moved only if the scrub player runs and the flag is on; if either is
        // missing, playback starts again at the new position. With restart, the scrub is stopped
        // and started instead of moved.
        bool scrubPlayer, scrubbing, restart;
        Strings log;
        bool scrubAfter;
    } cases[] = {
        {"scrub player idle", false, true, false, {"play 700", "pause button"}, false},
        {"scrubbing, no restart", true, true, false, {"scrub to 700", "pause button"}, true},
        {"scrubbing, restart", true, true, true, {"stop scrub", "start scrub", "pause button"}, false},
        {"not scrubbing", true, false, false, {"play 700", "pause button"}, false},
    };
    for (const Case& c : cases) {
        window_.playing = true;
        window_.scrub.scrubPlayer = c.scrubPlayer;
        window_.windowTabsFacet.scrubActive = c.scrubbing;
        window_.log.clear();
        window_.windowTabsFacet.OnCursorMoved(700, c.restart);
        EXPECT_EQ(window_.log, c.log) << c.what;
        EXPECT_EQ(window_.windowTabsFacet.scrubActive, c.scrubAfter) << c.what;
    }
    window_.playing = false;
    window_.log.clear();
    window_.windowTabsFacet.OnCursorMoved(700, false);
    EXPECT_EQ(window_.log, Strings{}) << "a stopped player is left alone";
}

} // namespace
