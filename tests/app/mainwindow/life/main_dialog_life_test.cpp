// The main window after creation, at the close query and at its end: the
// featured ranking, the steps of OnReady by the run and what the last run
// left, the close query's recorded answer, and the shut-down's order, its
// volume value and the threads it stops.

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// Threads of this process at background priority (nice 10): the analyzers.
int BackgroundThreads()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            // The fields after the name: nice is the 17th of them.
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string field;
            for (int i = 0; i < 17 && fields >> field; ++i) {
            }
            count += field == "10" ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

std::vector<int32_t> Order(const std::list<KRFeaturedItem>& items)
{
    std::vector<int32_t> ids;
    for (const KRFeaturedItem& item : items)
        ids.push_back(item.command);
    return ids;
}

// Counts the cancellation tests and cancels from the given one on.
struct CountingTask : LTaskContext
{
    bool IsCancelled() override { return ++tests >= cancelAt && cancelAt > 0; }
    int Sleep(uint32_t) override { return kWaitReady; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitReady; }
    int WaitAny(LPollSet*, uint32_t) override { return kWaitReady; }
    int tests = 0;
    int cancelAt = 0; // 0 never
};

// The help overlay asked for, noted; it answers as the case says.
class NotedOverlay : public MainDialogHelpOverlay
{
public:
    NotedOverlay(std::vector<std::string>& calls, const bool& shows) : calls_(calls), shows_(shows) {}
    bool ShowHelpOverlay(int, int, int, int) override
    {
        calls_.push_back("overlay");
        return shows_;
    }

private:
    std::vector<std::string>& calls_;
    const bool& shows_;
};

// The neighbours OnReady calls, recorded; the crash offer and the overlay
// answer as the case says.
class LifeDialog : public MainDialog
{
public:
    LifeDialog()
    {
        lifeFacet.SetHelpOverlay(&overlay);
        cmdlineFacet.SetDialogs(&crashOffer);
    }
    ~LifeDialog() override { cmdlineFacet.SetDialogs(nullptr); }
    // The crash offer is a person's answer: recorded, the work restored as the case says.
    class CrashOffer : public ShownCmdlineDialogs
    {
    public:
        explicit CrashOffer(LifeDialog& owner)
            : ShownCmdlineDialogs(owner, owner, owner.cmdlineFacet, owner.pasteCommandsFacet,
                                  owner.quickActionCommandsFacet, owner.recordFacet),
              owner_(owner)
        {
        }
        void OfferCrashRecovery() override
        {
            owner_.calls.push_back("recover");
            owner_.lifeFacet.workRestored = owner_.restores;
        }

    private:
        LifeDialog& owner_;
    };
    void CallTransport(TransportCall call, int value) override
    {
        if (call == TransportCall::kStartRecordStandby)
            calls.push_back("standby " + std::to_string(value));
    }
    void ShowToolbarButtonCallout(int command, int tab, const char* text) override
    {
        calls.push_back("callout " + std::to_string(command) + " " + std::to_string(tab) + " '" + text + "'");
    }
    bool StopTransport(bool user) override
    {
        calls.push_back(user ? "stop" : "stop now");
        return true;
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    void StopRecordStandby() override { calls.push_back("stop standby"); }
    bool restores = false;
    bool overlayShows = false;
    std::vector<std::string> calls;
    NotedOverlay overlay{calls, overlayShows};
    CrashOffer crashOffer{*this};
};

class MainDialogLife : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        cache_ = folder_ + "/cache-folder";
        ASSERT_EQ(mkdir(cache_.c_str(), 0700), 0);
        SetCacheFolder(cache_.c_str());
        MainDialogLifeFacet::lifeTrace = &trace_;
        MainDialogLifeFacet::helpOverlayTried = false;
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.informativeText);
            const int answer = answers_.empty() ? 3 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
    }
    void TearDown() override
    {
        MainDialogLifeFacet::lifeTrace = nullptr;
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }

    // A file window over silence, in the project.
    KRFileWindow* Add(MainDialog& window, const char* name, bool modified)
    {
        LCutListAudio sound;
        sound.SetFormat(8000, 1);
        LCutListSegment silence;
        silence.id = 65535;
        silence.length = 800;
        sound.SetSingleSegment(silence, 8000, 1);
        const std::string path = folder_ + "/" + name;
        auto w = std::make_unique<KRFileWindow>(nullptr, path.c_str(), &sound);
        w->Document()->path = path;
        w->Document()->modified = modified ? 1 : 0;
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        window.filesFacet.project.AddDocument(raw->document, false);
        return raw;
    }

    std::string cache_;
    std::vector<std::string> trace_, alerts_;
    std::deque<int> answers_;
};

TEST_F(MainDialogLife, FeaturedItemsRiseByTheReferralKeywordsAndSortHighestFirst)
{
    struct Case
    {
        const char* kw;
        std::vector<int32_t> order;
        int headScore;
    } cases[] = {
        {"", {4066, 7003, 1007, 1001}, -1},
        {"src=web", {4066, 7003, 1007, 1001}, -1},
        {"removevocals", {4066, 7003, 1007, 1001}, 1},
        {"best+removevocals+tool", {4066, 7003, 1007, 1001}, 1},
        {"removevocal", {4066, 7003, 1007, 1001}, -1}, // the field must be inside kw whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kw);
        std::list<KRFeaturedItem> items = MainDialogLifeFacet::DefaultFeaturedItems();
        EXPECT_TRUE(MainDialogLifeFacet::RankFeaturedItems(&items, c.kw, nullptr));
        EXPECT_EQ(Order(items), c.order);
        EXPECT_EQ(items.front().score, c.headScore);
        // The unmatched keep their fallback scores.
        std::vector<int> rest;
        for (auto it = std::next(items.begin()); it != items.end(); ++it)
            rest.push_back(it->score);
        EXPECT_EQ(rest, (std::vector<int>{-2, -3, -4}));
    }
    // A window starts with the four, in their fallback order.
    MainDialog window;
    EXPECT_EQ(Order(window.startScreenFacet.featuredItems), (std::vector<int32_t>{4066, 7003, 1007, 1001}));
    EXPECT_STREQ(window.startScreenFacet.featuredItems.front().title, "Remove Vocals");
    EXPECT_STREQ(window.startScreenFacet.featuredItems.front().keywords, "removevocals");
}

TEST_F(MainDialogLife, EveryMatchedFieldCountsAndALaterItemOvertakes)
{
    auto item = [](int32_t id, const char* keywords, int8_t score) {
        KRFeaturedItem i;
        i.command = id;
        i.keywords = keywords;
        i.score = score;
        return i;
    };
    std::list<KRFeaturedItem> items = {item(1, "vocal", -1), item(2, "  karaoke,vocal,noise", -2),
                                       item(3, "q,,z", -3), item(4, "\"no,ise\"", -4)};
    // kw "karaoke vocal noise": 1 gets +1 (0 then 1), 2 gets three (0 then 3);
    // an empty field matches nothing; a quoted field is one field.
    EXPECT_TRUE(MainDialogLifeFacet::RankFeaturedItems(&items, "karaoke vocal noise", nullptr));
    EXPECT_EQ(Order(items), (std::vector<int32_t>{2, 1, 3, 4}));
    std::vector<int> scores;
    for (const KRFeaturedItem& i : items)
        scores.push_back(i.score);
    EXPECT_EQ(scores, (std::vector<int>{3, 1, -3, -4}));
}

TEST(FeaturedItemOrder, HigherScoresComeFirstAndEqualOnesKeepTheirPlaces)
{
    auto item = [](int32_t id, int8_t score) {
        KRFeaturedItem i;
        i.command = id;
        i.score = score;
        return i;
    };
    const struct
    {
        int8_t a, b;
        bool before;
    } pairs[] = {{3, 1, true}, {1, 3, false}, {2, 2, false}, {-1, -4, true}, {INT8_MIN, INT8_MAX, false},
                 {0, 0, false}};
    for (const auto& p : pairs)
        EXPECT_EQ(CompareFeaturedItemsByScore(item(1, p.a), item(2, p.b)), p.before)
            << int(p.a) << " " << int(p.b);
    // Ties in the ranking stay in list order, whatever the scores around them.
    std::list<KRFeaturedItem> items = {item(1, 0), item(2, 5),  item(3, 0),
                                       item(4, 5), item(5, -1), item(6, 0)};
    EXPECT_TRUE(MainDialogLifeFacet::RankFeaturedItems(&items, "", nullptr));
    EXPECT_EQ(Order(items), (std::vector<int32_t>{2, 4, 1, 3, 6, 5}));
}

TEST_F(MainDialogLife, TheProgressWindowTurnsEverySeventeenFieldsAndItsCancelStopsTheRanking)
{
    // 40 matching fields on the second item: tests after fields 17 and 34.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += i ? ",x" : "x";
    auto make = [&] {
        KRFeaturedItem a, b;
        a.command = 10;
        a.keywords = "";
        a.score = -1;
        b.command = 20;
        b.keywords = many.c_str();
        b.score = -2;
        return std::list<KRFeaturedItem>{a, b};
    };
    struct Case
    {
        int cancelAt;
        bool finished;
        int tests;
        int score; // of item 20
        std::vector<int32_t> order;
    } cases[] = {
        {0, true, 2, 40, {20, 10}},
        {1, false, 1, 17, {20, 10}}, // stopped after 17 fields, still sorted
        {2, false, 2, 34, {20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        std::list<KRFeaturedItem> items = make();
        CountingTask task;
        task.cancelAt = c.cancelAt;
        EXPECT_EQ(MainDialogLifeFacet::RankFeaturedItems(&items, "x", &task), c.finished);
        EXPECT_EQ(task.tests, c.tests);
        EXPECT_EQ(items.front().score, c.score);
        EXPECT_EQ(Order(items), c.order);
    }
}

TEST_F(MainDialogLife, OnReadyFollowsTheRunAndWhatTheLastRunLeft)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowStartScreen", "1");
    WriteSettingString(kSettingsCurrentUser, "Software", "RefData", "src=ad&kw=removevocals");
    struct Case
    {
        const char* name;
        const char* runs; // null: never written
        const char* clipAdded;
        bool restores, overlayShows;
        bool overlayTried, startScreen, callout;
    } cases[] = {
        {"first run", nullptr, nullptr, false, false, true, true, true},
        {"first run, overlay shown", "0", nullptr, false, true, true, false, true},
        {"third run (two quits counted)", "2", nullptr, false, false, true, true, false},
        {"fourth run (three quits counted)", "3", nullptr, false, false, false, true, false},
        {"a clip was added", "1", "1", false, false, false, true, false},
        {"a clip flag of 0", "1", "0", false, false, true, true, false},
        {"work restored", "5", nullptr, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runs)
            WriteSettingString(kSettingsCurrentUser, "Settings", "Runs", c.runs);
        else
            DeleteSetting("Settings", "Runs");
        if (c.clipAdded)
            WriteSettingString(kSettingsCurrentUser, "HelpOverlay", "IsClipAddedSinceInstall", c.clipAdded);
        else
            DeleteSetting("HelpOverlay", "IsClipAddedSinceInstall");
        MainDialogLifeFacet::helpOverlayTried = false;
        trace_.clear();
        LifeDialog window;
        window.restores = c.restores;
        window.overlayShows = c.overlayShows;
        window.OnReady();

        std::vector<std::string> expected{"recover"};
        if (c.overlayTried)
            expected.push_back("overlay");
        if (!c.startScreen)
            expected.push_back("stop"); // the empty file's New stops the transport first
        expected.push_back("standby 0");
        if (c.callout)
            expected.push_back("callout 1092 0 ''"); // no tool bar: an empty text
        EXPECT_EQ(window.calls, expected);
        EXPECT_EQ(window.startScreenFacet.startScreenView != nullptr, c.startScreen);
        if (window.startScreenFacet.startScreenView) {
            // The ranked list lifted 4066, and the screen passes it over for this "kw".
            EXPECT_EQ(Order(window.startScreenFacet.featuredItems), (std::vector<int32_t>{4066, 7003, 1007, 1001}));
            EXPECT_EQ(window.startScreenFacet.featuredItems.front().score, 1);
            EXPECT_EQ(Order(window.startScreenFacet.startScreenView->featured), (std::vector<int32_t>{1001, 1007, 7003}));
        }
        // The order of the steps.
        std::vector<std::string> steps{"crash recovery"};
        if (c.overlayTried)
            steps.push_back("help overlay");
        if (c.startScreen)
            steps.push_back("start screen");
        steps.push_back("cache scan");
        steps.push_back("featured");
        if (!c.startScreen)
            steps.push_back("empty file");
        if (c.callout)
            steps.push_back("callout");
        steps.push_back("notice poller");
        EXPECT_EQ(trace_, steps);
        // The poller runs on the frame's client until the window goes.
        EXPECT_TRUE(window.notificationClient.IsRunning());
        // Without the start screen an untouched empty file waits, not counted as a change.
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), c.startScreen ? 0 : 1);
        if (!c.startScreen) {
            KRFileWindow* empty = window.Documents().GetActiveFileWindow();
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->Length(), 0);
            EXPECT_EQ(empty->Document()->modified, 0);
        }
    }
    // Once per process.
    MainDialogLifeFacet::helpOverlayTried = false;
    DeleteSetting("Settings", "Runs");
    LifeDialog first, second;
    first.OnReady();
    second.OnReady();
    EXPECT_EQ(std::count(first.calls.begin(), first.calls.end(), "overlay"), 1);
    EXPECT_EQ(std::count(second.calls.begin(), second.calls.end(), "overlay"), 0);
}

TEST_F(MainDialogLife, TheCacheScanThreadMarksTheIdsOnDisk)
{
    for (const char* name : {"77.aud", "78.grf", "notes.txt"})
        std::ofstream(cache_ + "/" + name) << "x";
    ASSERT_FALSE(IsCacheIdPresent(77));
    LifeDialog window;
    window.OnReady();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window.lifeFacet.scanCacheThread.IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(window.lifeFacet.scanCacheThread.IsRunning());
    EXPECT_EQ(window.lifeFacet.scanCacheThread.Priority(), 8) << "started at priority 8";
    EXPECT_TRUE(IsCacheIdPresent(77));
    EXPECT_TRUE(IsCacheIdPresent(78)) << "an id with only other files of ours is taken too";
    EXPECT_FALSE(IsCacheIdPresent(79));
}

TEST_F(MainDialogLife, CanCloseRecordsWhichQuestionWasCancelled)
{
    struct Case
    {
        const char* name;
        bool projectOpen, projectChanged;
        std::deque<int> answers; // 1 Save, 2 Cancel, 3 No / Don't Save
        bool closes;
        const char* recorded;
        int openAfter;
    } cases[] = {
        {"project Cancel", true, true, {2}, false, "1", 1},
        {"project No, file Cancel", true, true, {3, 2}, false, "2", 1},
        {"nothing unsaved", true, false, {}, true, "0", 0},
        {"project No, file Don't Save", true, true, {3, 3}, true, "0", 0},
        // Silence suggestions mark the documents' project changed; without a
        // project file only the file is asked about.
        {"no project file, file Cancel", false, true, {2}, false, "2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        answers_ = c.answers;
        DeleteSetting("UsageStatsChoice", "CmCancel");
        LifeDialog window;
        // An open project has a file of its own (never written: no case saves).
        if (c.projectOpen)
            window.filesFacet.project.path = folder_ + "/open.krp";
        Add(window, "take.wav", c.projectChanged);
        window.filesFacet.project.modified = c.projectChanged;
        EXPECT_EQ(window.CanClose(), c.closes);
        EXPECT_EQ(Setting("UsageStatsChoice", "CmCancel"), c.recorded);
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), c.openAfter);
        EXPECT_EQ(alerts_.size(), c.answers.size());
        if (!alerts_.empty() && c.projectOpen && c.projectChanged) {
            EXPECT_EQ(alerts_.front(), "Save changes to current project?");
        }
    }
}

TEST_F(MainDialogLife, TheStoredVolumeComesFromTheSliderPosition)
{
    struct Case
    {
        int level, minimum, maximum, range;
        int stored;
    } cases[] = {
        {0, -48, 0, 48, -127}, // the lowest position is silence
        {1, -48, 0, 48, -127}, // 48 / 100 = 0: still the minimum
        {3, -48, 0, 48, -47},  // 144 / 100 = 1
        {50, -48, 0, 48, -24},      {100, -48, 0, 48, 0}, {75, -60, 10, 70, -8}, // 5250 / 100 = 52
        {100, -127, 127, 300, 127},                                              // 173 is above the maximum
        {100, -20, 120, 300, 120},  {120, -48, 0, 48, 0},                        // never above the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(MainDialogLifeFacet::VolumeSettingForLevel(c.level, c.minimum, c.maximum, c.range),
                  c.stored);
    }
}

// A clipboard keeper of the desktop: it takes every promised flavour when the
// program's end asks it to.
class StoringBackend : public platform::ClipboardBackend
{
public:
    void Announce(const platform::Pasteboard& pasteboard) override { types = pasteboard.ItemFlavors(1); }
    std::vector<std::string> ForeignFlavors() override { return {}; }
    bool ForeignData(const std::string&, std::vector<uint8_t>*) override { return false; }
    void Store() override
    {
        for (const std::string& type : types) {
            std::vector<uint8_t> bytes;
            results.push_back(platform::Pasteboard::General().ProvideFlavorData(type, &bytes));
        }
    }
    std::vector<std::string> types;
    std::vector<int32_t> results;
};

TEST_F(MainDialogLife, ShutdownKeepsTheClipboardStopsTheThreadsAndSavesTheVolume)
{
    StoringBackend backend;
    platform::ClipboardBackend* previous = platform::Pasteboard::Backend();
    platform::Pasteboard::SetBackend(&backend);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "shutdown", "4");
    DeleteSetting("Settings", "Runs"); // a first run
    WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomTypeChanged", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomToMouse", "1");
    {
        LifeDialog window;
        SetClipboardPromiseKeeper(&window.devicesFacet.clipboardPromise);
        // A copied clip: promised flavours on the clipboard, a clip in the ring.
        LCutListAudio clip;
        clip.SetFormat(8000, 1);
        LCutListSegment silence;
        silence.id = 65535;
        silence.length = 100;
        clip.SetSingleSegment(silence, 8000, 1);
        bool cleared = false;
        CopyAudioToClipboard(&cleared, clip);
        ASSERT_EQ(GetAudioClipboardRing().count, 1);
        ASSERT_FALSE(backend.types.empty());
        window.refreshFacet.playerVolumeDb = -24; // half way on the -48..0 slider
        window.lifeFacet.scanCacheThread.Start(kThreadPriorityLow);
        RegisterWindowEventHandler(&window, &window);
        ASSERT_NE(FindWindowEventHandler(&window), nullptr);

        window.lifeFacet.RunShutdown();
        EXPECT_EQ(FindWindowEventHandler(&window), nullptr) << "still in the message list";
        EXPECT_EQ(trace_,
                  (std::vector<std::string>{"clipboard", "clipboard ring", "transport", "timers", "volume",
                                            "message list", "analyzers", "cache scan", "shutdown"}));
        // The keeper still answered when the desktop took the data.
        EXPECT_EQ(backend.results.size(), backend.types.size());
        EXPECT_FALSE(window.devicesFacet.clipboardPromise.requests.empty());
        EXPECT_EQ(GetAudioClipboardRing().count, 0);
        EXPECT_EQ(GetAudioClipboardRing().Last(), nullptr);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"stop now", "stop standby"}));
        EXPECT_FALSE(window.frameFacet.autoSave.flag) << "no open documents";
        EXPECT_FALSE(window.lifeFacet.scanCacheThread.IsRunning());
        EXPECT_EQ(Setting("Player", "Volume"), "-24");
        EXPECT_EQ(Setting("UsageStatsChoice", "bZoomToM"), "1");
        EXPECT_EQ(Setting("UsageStats", "shutdown"), "5");
        EXPECT_EQ(Setting("Settings", "Runs"), "<none>") << "the run is counted by the quit's steps, once";

        // Once: the destroy that follows adds nothing.
        window.lifeFacet.RunShutdown();
        EXPECT_EQ(Setting("UsageStats", "shutdown"), "5");
        EXPECT_EQ(Setting("Settings", "Runs"), "<none>");
        SetClipboardPromiseKeeper(nullptr);
    }
    platform::Pasteboard::SetBackend(previous);

    // The slider at its floor stores silence; a window without a view is not
    // shut down by its destructor (it was never made).
    WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomToMouse", "0");
    {
        LifeDialog window;
        window.refreshFacet.playerVolumeDb = -48;
        // Documents open in a shown document area: the auto-save record notes it.
        Add(window, "open.wav", false);
        ASSERT_FALSE(window.creationFacet.IsDocumentAreaHidden());
        window.lifeFacet.RunShutdown();
        EXPECT_TRUE(window.frameFacet.autoSave.flag);
        EXPECT_EQ(Setting("Player", "Volume"), "-127");
        EXPECT_EQ(Setting("UsageStatsChoice", "bZoomToM"), "0");
    }
    {
        LifeDialog unmade;
    }
    EXPECT_EQ(Setting("UsageStats", "shutdown"), "6");
    EXPECT_EQ(Setting("Settings", "Runs"), "<none>");
}

TEST_F(MainDialogLife, TheFirstRunsCalloutStandsOnTheTutorialButtonWithItsLabel)
{
    // The noise theme's first run labels the tutorial button "Remove Noise".
    WriteSettingString(kSettingsCurrentUser, "Software", "RefData", "src=web&theme=noise");
    WriteSettingString(kSettingsCurrentUser, "Settings", "Runs", "0");
    ResetInstallThemeCache();
    LifeDialog window;
    window.refreshFacet.BuildTabbedToolBar();
    int tab = 0, button = -1; // searched from the first tab on
    ASSERT_TRUE(window.refreshFacet.toolBarModel->FindButton(1092, &tab, &button));
    window.OnReady();
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(),
                         "callout 1092 " + std::to_string(tab) + " 'Remove Noise'"),
              1)
        << ::testing::PrintToString(window.calls);
    ResetInstallThemeCache();
}

TEST_F(MainDialogLife, ShutdownStopsAndJoinsTheRunningAnalyzersAndTheCacheScan)
{
    // The real analyzers, as the window's creation starts them, over the
    // temporary cache folder; the scan over a folder with ids in it.
    for (const char* name : {"5.aud", "6.aud", "7.audinfo"})
        std::ofstream(cache_ + "/" + name) << "x";
    StartAnalyzers();
    auto within = [](int ms, auto condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    };
    int running = 0;
    EXPECT_TRUE(within(5000, [&] { return (running = BackgroundThreads()) >= kAnalyzerCount; })) << running;
    LifeDialog window;
    window.lifeFacet.scanCacheThread.Start(kThreadPriorityLow);
    window.lifeFacet.RunShutdown();
    // None of the eleven is left: each signalled its end before shut-down
    // went on, and its system thread goes right after.
    EXPECT_TRUE(within(1000, [&] { return BackgroundThreads() <= running - kAnalyzerCount; }))
        << BackgroundThreads() << " of " << running;
    EXPECT_FALSE(window.lifeFacet.scanCacheThread.IsRunning());
    EXPECT_EQ(std::find(trace_.begin(), trace_.end(), "analyzers") + 1,
              std::find(trace_.begin(), trace_.end(), "cache scan"));
}

TEST_F(MainDialogLife, ShutdownDestroysTheAssistantBarsWindow)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    LifeDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
    window.pasteCommandsFacet.GetAssistantBar();
    ASSERT_TRUE(window.pasteCommandsFacet.assistantBar && window.pasteCommandsFacet.assistantBar->view);
    window.lifeFacet.RunShutdown();
    EXPECT_EQ(window.pasteCommandsFacet.assistantBar->view, nullptr);
    // A later layout of the closing window finds no bar to place.
    window.pasteCommandsFacet.RelayoutForAssistant();
    window.DestroyWindow();
}

} // namespace
