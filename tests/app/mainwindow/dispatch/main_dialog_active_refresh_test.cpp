// The active-file refresh and the silence suggestions of the main window over
// sox-made files in a real cache, with the trim and middle-silence results
// written into the real ".audinfo" by the analyzers' writers, a lock held by
// another process, and the suggestion overlays of the file window.

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/silence_analyzers.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/lock_holder.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Serves as the main window and as its own project-file interface, so that auto-saves pass through
// here and can be logged. Each override writes its name to the log before it forwards, so the log
// shows the order in which the steps began while the real work still happens.
class RefreshDialog : public MainDialog, public KREditorProjectFile
{
public:
    // The auto-save watched, then the frame facet's own.
    KREditorProjectFile& EditorProjectFile() override { return *this; }
    int AutoSaveProject() override
    {
        log.push_back("auto-save");
        return frameFacet.AutoSaveProject();
    }
    // Forwarded without a log entry, so that a rename goes to the frame facet and leaves the
    // logged order as it is.
    void RenameProjectFile(const char* newPath, const char* oldPath) override
    {
        frameFacet.RenameProjectFile(newPath, oldPath);
    }
    void UpdateFileWindowLayout() override
    {
        log.push_back("layout");
        MainDialog::UpdateFileWindowLayout();
    }
    void UpdateControls() override
    {
        log.push_back("controls");
        MainDialog::UpdateControls();
    }
    // The trim reader notes the threshold it is asked with and answers the
    // scripted ranges, or the stored ones; the clipboard is the system's.
    struct TrimReadings : MainDialogActiveRefreshReadings
    {
        explicit TrimReadings(RefreshDialog& w) : w(w) {}
        bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges) override
        {
            // Noted before the branch, so the threshold is recorded for scripted and for stored
            // ranges alike.
            w.thresholds.push_back(thresholdDb);
            // Scripted ranges are handed over exactly as given, in an order or number that the
            // stored results need not produce, and the reading counts as successful.
            if (w.scripted) {
                *ranges = w.scriptedRanges;
                return true;
            }
            return w.shownActiveRefreshReadings.ReadTrimSuggestionRanges(id, thresholdDb, ranges);
        }
        bool ClipboardCanPaste() override { return w.shownActiveRefreshReadings.ClipboardCanPaste(); }
        RefreshDialog& w;
    } readings{*this};
    // The constructor's body runs after the members are built, so readings already exists when its
    // address is handed over.
    RefreshDialog() { activeRefreshFacet.SetReadings(&readings); }
    // The derived members are destroyed before the MainDialog base, which holds the facet. Without
    // this reset the facet would keep a pointer to a dead object while the base is torn down.
    ~RefreshDialog() override { activeRefreshFacet.SetReadings(nullptr); }
    std::vector<std::string> log;
    std::vector<int> thresholds;
    bool scripted = false;
    SilenceRangeList scriptedRanges;
};

// Runs a real main window against a cache folder inside the sandbox. The helpers read the
// project's region list and the file window's overlays separately, since a suggestion can be in
// the list without being drawn.
class ActiveRefresh : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers an alert at once with its first button, so a test does not sit waiting for a
        // click.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // Set before a file is opened, so that the side files which the tests write and read by
        // cache id lie inside the sandbox.
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The analyzer decision is made; tests that need it undecided remove it.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer", "1");
    }
    void TearDown() override
    {
        // The window goes first, while the cache folder is still set. The loop below then runs
        // whatever is still queued, so that nothing is left to run after the sandbox is gone or in
        // the next test.
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // Makes a mono 16-bit tone at 44100 Hz, so "2" gives 88200 frames and "12" gives 529200. The
    // tone is steady and has no silent stretch; the silences in these tests come from results
    // written by hand or from a script.
    std::string MakeWav(const char* name, const char* seconds)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // The checks here do not stop the test, and the result may be null, so callers assert on it
    // before they use it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // A freshly opened file is expected to start with its own segment, whose id names the side
    // file with the analysis results.
    static uint16_t CacheId(KRFileWindow* w) { return w->Document()->sound.GetSegments().front().id; }
    // Copies the suggestions in list order and leaves out the user's own regions, which share the
    // same list.
    std::vector<RegionNode> Suggestions()
    {
        std::vector<RegionNode> out;
        for (const RegionNode& r : window_.filesFacet.project.regions)
            if (IsSilenceSuggestion(r))
                out.push_back(r);
        return out;
    }
    // Keeps the order in which the main view holds the overlays, because several tests check that
    // order.
    static std::vector<std::pair<LSoundTime, LSoundTime>> Overlays(KRFileWindow* w)
    {
        std::vector<std::pair<LSoundTime, LSoundTime>> out;
        for (const WaveformSuggestion& s : w->mainView.suggestions)
            out.push_back({s.start, s.end});
        return out;
    }

    RefreshDialog window_;
};

TEST_F(ActiveRefresh, TheTrimThresholdIsReadAsTheTrimReadsIt)
{
    struct Case
    {
        const char* stored; // null: unset
        // An unset value reads as -20, and the result is kept between -48 and -12: -5 becomes -12
        // and -60 becomes -48.
        int expected;
    } cases[] = {{nullptr, -20}, {"-5", -12},  {"-11", -12},  {"-12", -12}, {"-20", -20}, {"-30", -30},
                 {"-48", -48},   {"-49", -48}, {"-60", -48},  {"-128", -48}, {"40", -12},
                 // The stored value is a signed byte: 200 is 0xC8, -56; 127 stays 127.
                 {"200", -48},   {"127", -12}};
    KRFileWindow* w = Open(MakeWav("threshold.wav", "2"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WriteTrimRanges(CacheId(w), SilenceRangeList{{0, 4410, 0}}));
    for (const Case& c : cases) {
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Settings", "AutoTrimThreshold", c.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Settings", "AutoTrimThreshold");
        // Emptied for each row, so that a size of 1 means exactly one reading per run.
        window_.thresholds.clear();
        window_.activeRefreshFacet.RunTrimAnalysis();
        ASSERT_EQ(window_.thresholds.size(), 1u) << (c.stored ? c.stored : "unset");
        EXPECT_EQ(window_.thresholds[0], c.expected) << (c.stored ? c.stored : "unset");
    }
}

TEST_F(ActiveRefresh, TrimRangesFromTheRealSideFileBecomeLeadingAndTrailingSuggestions)
{
    KRFileWindow* w = Open(MakeWav("trim.wav", "2"));
    ASSERT_NE(w, nullptr);
    // The analyzer's writer: head and tail of the sound.
    ASSERT_TRUE(WriteTrimRanges(CacheId(w), SilenceRangeList{{80000, 88200, 0}, {0, 4410, 0}}));
    window_.UpdateFileDependentViews(true);
    std::vector<RegionNode> s = Suggestions();
    ASSERT_EQ(s.size(), 2u);
    std::vector<std::pair<int32_t, LSoundTime>> kinds;
    for (const RegionNode& r : s) {
        // value2 holds the kind of the suggestion: 1 for the leading silence, 2 for the trailing
        // one and 0 for one in the middle.
        kinds.push_back({r.value2, r.start});
        EXPECT_EQ(r.fileName, "trim.wav");
        EXPECT_EQ(r.rate, 44100u);
        EXPECT_TRUE(r.name.empty());
    }
    // The ranges were written tail first, yet the suggestions come out with the head first.
    EXPECT_EQ(kinds, (std::vector<std::pair<int32_t, LSoundTime>>{{1, 0}, {2, 80000}}));
    EXPECT_EQ(s[1].startMilliseconds, 1814) << "80000 frames at 44100 Hz, fraction dropped";
    // Frame 88200 is exactly two seconds, so nothing is dropped at this edge.
    EXPECT_EQ(s[1].endMilliseconds, 2000);
    EXPECT_EQ(s[1].id, s[0].id + 1);
    // The order goes by length and not by position: the tail has 8200 frames, the head 4410.
    EXPECT_EQ(Overlays(w), (std::vector<std::pair<LSoundTime, LSoundTime>>{{80000, 88200}, {0, 4410}}))
        << "longest first";
    EXPECT_TRUE(window_.filesFacet.project.modified);
}

TEST_F(ActiveRefresh, TrimKindsFollowTheRangesAndTheirOrder)
{
    struct Case
    {
        const char* what;
        SilenceRangeList ranges;
        // A single range is leading when it starts at 0 and trailing otherwise. Two ranges give
        // one of each, but when the first ends exactly where the second begins, here at 1000, the
        // kinds change places. If the second starts before the first has ended, as 4000 does
        // against 5000, the first alone remains. Three ranges, or one without length, give
        // nothing.
        std::vector<std::pair<int32_t, LSoundTime>> expected; // kind, start
    } cases[] = {
        {"one at 0", {{0, 1000, 0}}, {{1, 0}}},
        {"one later", {{50000, 88200, 0}}, {{2, 50000}}},
        {"two apart", {{0, 1000, 0}, {80000, 88200, 0}}, {{1, 0}, {2, 80000}}},
        {"two touching swap", {{0, 1000, 0}, {1000, 88200, 0}}, {{2, 0}, {1, 1000}}},
        {"two overlapping: the first alone", {{0, 5000, 0}, {4000, 88200, 0}}, {{1, 0}}},
        {"three: none", {{0, 10, 0}, {20, 30, 0}, {40, 50, 0}}, {}},
        {"empty range: none", {{500, 500, 0}}, {}},
    };
    KRFileWindow* w = Open(MakeWav("kinds.wav", "2"));
    ASSERT_NE(w, nullptr);
    window_.scripted = true;
    for (const Case& c : cases) {
        // Left-over suggestions would meet the rules for equal or cut edges when the next row adds
        // its own, so each row starts with an empty list.
        window_.filesFacet.project.regions.clear();
        window_.scriptedRanges = c.ranges;
        // The call also reports success for the rows that yield no suggestion: true does not mean
        // that something was added.
        EXPECT_TRUE(window_.activeRefreshFacet.ShowTrimSuggestions(&window_.filesFacet.project, w, CacheId(w)));
        std::vector<std::pair<int32_t, LSoundTime>> got;
        for (const RegionNode& r : Suggestions())
            got.push_back({r.value2, r.start});
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(ActiveRefresh, MiddleSilencesFromThreeSecondsAndTheAnalyzerDecision)
{
    KRFileWindow* w = Open(MakeWav("middle.wav", "12"));
    ASSERT_NE(w, nullptr);
    const uint16_t id = CacheId(w);
    // 132256 frames are 2999 ms at 44100 Hz, 132300 exactly 3000 ms.
    ASSERT_TRUE(
        WriteMiddleSilences(id, SilenceRangeList{{44100, 44100 + 132256, 0}, {264600, 264600 + 132300, 0}}));
    // Reading the result back shows that both silences were stored. The one missing below was
    // therefore dropped by the length rule and not lost in the file.
    SilenceRangeList back;
    ASSERT_TRUE(ReadMiddleSilences(id, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.back().end, 264600 + 132300);

    struct Case
    {
        const char* decision; // null: not decided yet
        const char* variant;  // "Software"/"SVar"
        size_t suggestions;
        const char* stored;
    } cases[] = {
        {"1", "", 1, "1"}, {nullptr, "FO3b", 1, "1"}, {nullptr, "FO3n", 0, "0"}, {"0", "FO3n", 1, "0"}};
    for (const Case& c : cases) {
        window_.filesFacet.project.regions.clear();
        if (c.decision)
            WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer", c.decision);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer");
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.variant);
        // True in the undecided FO3n row as well, where nothing is suggested. The result tells
        // that the step could be carried out, not that it found a silence.
        EXPECT_TRUE(window_.activeRefreshFacet.ShowMiddleSilenceSuggestions(&window_.filesFacet.project, w, id));
        std::vector<RegionNode> s = Suggestions();
        ASSERT_EQ(s.size(), c.suggestions) << (c.decision ? c.decision : "undecided") << " " << c.variant;
        if (!s.empty()) {
            EXPECT_EQ(s[0].start, 264600) << "only the silence of 3000 ms";
            EXPECT_EQ(s[0].value2, 0);
            // 132300 frames at 44100 Hz are exactly 3000 ms, which shows that the limit itself is
            // still long enough.
            EXPECT_EQ(s[0].endMilliseconds - s[0].startMilliseconds, 3000);
        }
        char stored[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer", "", stored);
        EXPECT_STREQ(stored, c.stored);
    }
}

TEST_F(ActiveRefresh, ALockHeldElsewhereGivesNoMiddleSuggestionAndNoHang)
{
    KRFileWindow* w = Open(MakeWav("locked.wav", "12"));
    ASSERT_NE(w, nullptr);
    const uint16_t id = CacheId(w);
    // 220500 frames are five seconds, well over the limit, so a missing suggestion can only be due
    // to the lock.
    ASSERT_TRUE(WriteMiddleSilences(id, SilenceRangeList{{44100, 44100 + 220500, 0}}));
    const std::string path = GetCacheFilePath(id, ".audinfo");
    {
        // Holds an exclusive lock on the side file from another process for 3500 ms. The block
        // ends the holder's life before the second attempt below.
        ForeignLockHolder holder(path, LOCK_EX, 3500);
        ASSERT_TRUE(holder.held());
        // A steady clock is not moved by changes to the system time, which would otherwise spoil
        // the two limits below.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(window_.activeRefreshFacet.ShowMiddleSilenceSuggestions(&window_.filesFacet.project, w, id));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(Suggestions().empty());
        // It waited for the lock before giving up, and gave up before the holder let go.
        EXPECT_GE(waited, std::chrono::milliseconds(1000));
        EXPECT_LT(waited, std::chrono::milliseconds(3500));
    }
    // The failed attempt must leave nothing behind that keeps a later one from reading the same
    // file.
    window_.activeRefreshFacet.RunSilenceDetection();
    EXPECT_EQ(Suggestions().size(), 1u) << "the same file once the lock is free";
}

TEST_F(ActiveRefresh, AddingSuggestionsSkipsSameEdgesAndReplacesThoseItCuts)
{
    KRFileWindow* w = Open(MakeWav("add.wav", "2"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // Each row adds its range to a list that already holds 1000 to 5000. An equal start or end
    // means the new range is skipped, even if it is longer, as 1000 to 9000 is. An edge strictly
    // inside the old range removes the old one: 3000 lies between 1000 and 5000, so 3000 to 8000
    // takes its place. A range without length changes nothing.
    struct Case
    {
        const char* what;
        LSoundTime start, end;
        std::vector<std::pair<LSoundTime, LSoundTime>> after;
    } cases[] = {
        {"same start", 1000, 9000, {{1000, 5000}}},
        {"same end", 200, 5000, {{1000, 5000}}},
        {"start inside replaces", 3000, 8000, {{3000, 8000}}},
        {"end inside replaces", 500, 2000, {{500, 2000}}},
        {"apart is added", 20000, 30000, {{1000, 5000}, {20000, 30000}}},
        {"empty is ignored", 7000, 7000, {{1000, 5000}}},
    };
    for (const Case& c : cases) {
        window_.filesFacet.project.regions.clear();
        window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 1000, 5000, 0);
        window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, c.start, c.end, 0);
        std::vector<std::pair<LSoundTime, LSoundTime>> got;
        for (const RegionNode& r : window_.filesFacet.project.regions)
            got.push_back({r.start, r.end});
        EXPECT_EQ(got, c.after) << c.what;
    }
    // Another file's suggestion with the same edges is its own.
    window_.filesFacet.project.regions.clear();
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 1000, 5000, 0);
    RegionNode other;
    other.fileName = "other.wav";
    other.start = 1000;
    other.end = 5000;
    // Placed at the front so that a search from the start meets the other file's entry first. The
    // repeated add must neither remove that entry nor put in a second copy of the open file's own,
    // which leaves two.
    window_.filesFacet.project.regions.push_front(other);
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 1000, 5000, 0);
    EXPECT_EQ(window_.filesFacet.project.regions.size(), 2u);
}

TEST_F(ActiveRefresh, OverlaysFollowTheListLongestFirstOneLeadingAndTrailingAndMiddleOnlyWhenEnabled)
{
    KRFileWindow* w = Open(MakeWav("overlays.wav", "10"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    RegionList& list = window_.filesFacet.project.regions;
    // The tone has 441000 frames. The last argument is the kind, so the list gets one leading, one
    // middle and two trailing suggestions, the last of which starts exactly at the end of the
    // sound.
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 0, 10000, 1);
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 100000, 250000, 0);
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 400000, 441000, 2);
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 441000, 460000, 2); // past the end: no overlay

    // "0" hides the middle overlays when they are synchronised and does not touch the suggestions
    // themselves, so turning it back on needs no new analysis.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MiddleSilenceDetectionEnable", "0");
    window_.clipboardFacet.SyncRegionOverlays(w);
    EXPECT_EQ(Overlays(w), (std::vector<std::pair<LSoundTime, LSoundTime>>{{400000, 441000}, {0, 10000}}));
    EXPECT_EQ(list.size(), 4u) << "the middle suggestion stays in the list";

    // An unset value counts as enabled. The middle overlay, 150000 frames long, then comes first,
    // ahead of 41000 and 10000.
    RemoveSettingValue(kSettingsCurrentUser, "Settings", "MiddleSilenceDetectionEnable");
    window_.clipboardFacet.SyncRegionOverlays(w);
    EXPECT_EQ(Overlays(w), (std::vector<std::pair<LSoundTime, LSoundTime>>{
                               {100000, 250000}, {400000, 441000}, {0, 10000}}));

    // A second trailing suggestion replaces the trailing overlay.
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 300000, 320000, 2);
    window_.clipboardFacet.SyncRegionOverlays(w);
    int trailing = 0;
    for (const WaveformSuggestion& s : w->mainView.suggestions)
        trailing += s.type == 2;
    EXPECT_EQ(trailing, 1);
    EXPECT_EQ(Overlays(w), (std::vector<std::pair<LSoundTime, LSoundTime>>{
                               {100000, 250000}, {300000, 320000}, {0, 10000}}));

    // Dismissed: every overlay goes; an empty list clears them as well.
    w->suggestionsDismissed = true;
    // The list still holds suggestions at this point, so the empty result comes from the flag on
    // the file window.
    window_.clipboardFacet.SyncRegionOverlays(w);
    EXPECT_TRUE(Overlays(w).empty());
    // The user's own regions never become suggestion overlays.
    w->suggestionsDismissed = false;
    list.clear();
    RegionNode user;
    user.fileName = "overlays.wav";
    user.start = 0;
    user.end = 1000;
    list.push_back(user);
    window_.clipboardFacet.SyncRegionOverlays(w);
    EXPECT_TRUE(Overlays(w).empty());
    // The user's region is drawn all the same, through the view's regions and not through its
    // suggestions.
    EXPECT_EQ(w->mainView.regions.size(), 1u);
}

TEST_F(ActiveRefresh, TheRefreshRunsInOrderAndPullsACursorPastTheEndBack)
{
    KRFileWindow* w = Open(MakeWav("order.wav", "1"));
    ASSERT_NE(w, nullptr);
    KREditDocument* d = w->Document();
    // The sound has 44100 frames, so the cursor starts at 49100 and the refresh has to bring it
    // back to the end, not to the start.
    d->cursor = d->sound.GetLength() + 5000;
    // Opening the file has already logged steps of its own, which would shift the positions
    // checked below.
    window_.log.clear();
    window_.UpdateFileDependentViews(false);
    // The log is read by index next, so too few entries must end the test here. The first two
    // steps and the last are fixed; others may come between them.
    ASSERT_GE(window_.log.size(), 3u);
    EXPECT_EQ(window_.log[0], "auto-save");
    EXPECT_EQ(window_.log[1], "layout");
    EXPECT_EQ(window_.log.back(), "controls");
    EXPECT_EQ(d->cursor, 44100);
    // The facet keeps its own copy of the length, and the refresh has to bring that up to date
    // too.
    EXPECT_EQ(window_.activeRefreshFacet.activeFileLength, 44100);

    // The no-suggestion document drops the suggestions instead; the user's
    // own regions stay.
    window_.activeRefreshFacet.AddSilenceSuggestion(&window_.filesFacet.project, d, 0, 100, 1);
    // Belongs to another file and carries a name, so it shows that dropping the suggestions does
    // not sweep away regions the user made.
    RegionNode user;
    user.name = "Verse";
    user.fileName = "other.wav";
    user.end = 100;
    window_.filesFacet.project.regions.push_back(user);
    d->noSuggestions = 1;
    // A stored head silence would give a leading suggestion on an ordinary document, as in the
    // trim test above. Its absence afterwards is therefore due to noSuggestions.
    ASSERT_TRUE(WriteTrimRanges(CacheId(w), SilenceRangeList{{0, 4410, 0}}));
    window_.UpdateFileDependentViews(true);
    // Has to stop the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().name, "Verse");
}

} // namespace
