// Lossless MP3 editing mode over an MP3 made by lame and sox WAVs opened into
// a real cache, the automatic trim command over the caches' real analysis
// side files, and the bookmarks offered around an inserted file.

#include "app/mainwindow/main_dialog.h"

#include "app/startup/open_stages.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/lossless_mp3.h"
#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr LSoundTime kMp3Frame = 1152; // samples of an MPEG-1 Layer III frame

// The "<absent>" default lets a test tell a setting that was never written from one that holds a
// value.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<absent>", value);
    return value;
}

// Drives a real top-level window over files that sox and lame make in the sandbox folder, so both
// tools must be installed. Alerts are answered on the spot, and their texts are kept for the tests
// to compare.
class MainDialogLossless : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answering inside the presenter keeps a test from waiting on a user. The suppression box
        // is set before Respond, so the code that raised the alert sees it with the answer. Since
        // tick_ is read when the alert appears, a test can change it between two calls.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" + alert.suppressionTitle);
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton);
        });
        // The folder has to exist and be set as the cache before a file is opened, because opening
        // writes the caches and their side files there. The quotes keep a path with spaces in one
        // piece.
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        InstallOpenStages();
        // The inserted-file bookmark offer is on for this process.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORInsrtnwfilewbkmkon");
        // The automatic trim test expects a middle-silence chunk in the side file, so that
        // analyzer is switched on here.
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "EnableMiddleSilenceAnalyzer", "1");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // window.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes first and the loop is drained while the cache folder and the alert
        // presenter are still in place, so work left over from closing can still use them. The
        // presenter captures this fixture and must be removed before the fixture is destroyed.
        window_.DestroyWindow();
        Pump();
        SetCacheFolder("");
        SetMP3FactsReader(nullptr);
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    static void Pump()
    {
        // Step(false) returns false once nothing is left to do, which ends the loop.
        while (platform::RunLoop::Step(false)) {
        }
    }
    // The command must itself write to the sandbox path that ends in this name. Failures use
    // EXPECT because ASSERT cannot be used in a function that returns a value, so callers check
    // the returned window for null.
    KRFileWindow* OpenMade(const std::string& name, const std::string& command)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system((command + " 2>/dev/null").c_str()), 0) << command;
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        // Opening may leave work on the run loop, so it is drained before the active window is
        // taken as the one just opened.
        Pump();
        return window_.Documents().GetActiveFileWindow();
    }
    // Two seconds of mono sound at 44100 Hz make 88200 samples, about 76 frames, so the selections
    // up to sample 5000 lie well inside the file.
    KRFileWindow* OpenMp3()
    {
        const std::string wav = folder_ + "/tone.wav", mp3 = folder_ + "/tone.mp3";
        return OpenMade("tone.mp3", "sox -n -r 44100 -c 1 -b 16 '" + wav +
                                        "' synth 2 sine 440 && lame --quiet -b 128 '" + wav + "' '" + mp3 +
                                        "'");
    }
    void Select(KRFileWindow* w, LSoundTime start, LSoundTime end)
    {
        window_.SetActiveSelection(w, start, end, start);
    }

    MainDialog window_;
    std::vector<std::string> alerts_;
    bool tick_ = false;
};

// The nearest frame boundary with the encoder delay shown (the mode's timeline).
LSoundTime NearestFrame(LSoundTime p)
{
    // 5000 leaves 392, under half a frame, and goes down to 4608. 1000 leaves 1000 and goes up to
    // 1152. A remainder of exactly 576 goes up as well.
    const LSoundTime r = p % kMp3Frame;
    return r < kMp3Frame / 2 ? p - r : p - r + kMp3Frame;
}

} // namespace

// Four windows cover the cases: an MP3, a WAV selected on both channels, a WAV selected on one
// channel, and an empty selection. Only the first two may be snapped, and the notice must appear
// once for both.
TEST_F(MainDialogLossless, TurningTheModeOnSnapsSelectionsToFramesWithOneNotice)
{
    KRFileWindow* mp3 = OpenMp3();
    ASSERT_NE(mp3, nullptr);
    KRFileWindow* wav =
        OpenMade("b.wav", "sox -n -r 44100 -c 2 -b 16 '" + folder_ + "/b.wav' synth 2 sine 300");
    KRFileWindow* single =
        OpenMade("c.wav", "sox -n -r 44100 -c 2 -b 16 '" + folder_ + "/c.wav' synth 2 sine 500");
    ASSERT_TRUE(wav && single);
    KRFileWindow* empty =
        OpenMade("d.wav", "sox -n -r 44100 -c 1 -b 16 '" + folder_ + "/d.wav' synth 1 sine 200");
    ASSERT_NE(empty, nullptr);
    // None of these positions is a multiple of 1152, so a selection that is not snapped shows up
    // in the checks.
    Select(mp3, 1000, 5000);
    Select(wav, 3000, 40000);
    Select(single, 3000, 40000);
    single->Document()->channelMode = 1; // the left channel alone
    single->Document()->firstChannel = single->Document()->lastChannel = 0;
    Select(empty, 700, 700);
    // The tool bar's Lossless toggle follows the mode.
    window_.refreshFacet.BuildTabbedToolBar();
    // The button pointer is kept across the commands below, so the model must update the checked
    // flag in place and not build new buttons.
    const LTabbedToolBarButton* toggle = window_.refreshFacet.toolBarModel->FindButton(7013);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->checked);

    // Goes through command dispatch, as the tool bar would. Later parts of the test call
    // SetLosslessMP3Mode directly.
    window_.OnCommand(7013, 0);
    EXPECT_TRUE(window_.lifeFacet.IsLosslessMP3Mode());
    EXPECT_TRUE(toggle->checked);
    EXPECT_TRUE(window_.filesFacet.project.losslessMode && window_.filesFacet.project.losslessModeSet);
    ASSERT_EQ(alerts_.size(), 1u) << "one notice for all windows";
    EXPECT_EQ(alerts_[0],
              "Selection Adjustment|Selections in Lossless MP3 Editing mode are frame-wise, they will "
              "be adjusted automatically.|Don't show this message again");
    // The first WAV goes from 3000 and 40000 to 3456 and 40320. The one-channel window has the
    // same numbers but must keep them, and the empty selection stays at 700 although that is not a
    // frame boundary.
    struct Case
    {
        KRFileWindow* window;
        LSoundTime start, end;
    } cases[] = {
        {mp3, NearestFrame(1000), NearestFrame(5000)},
        {wav, NearestFrame(3000), NearestFrame(40000)},
        {single, 3000, 40000},
        {empty, 700, 700},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.window->Document()->selectionStart, c.start);
        EXPECT_EQ(c.window->Document()->selectionEnd, c.end);
    }
    EXPECT_EQ(mp3->Document()->cursor, NearestFrame(5000)) << "the cursor goes to the new end";
    EXPECT_EQ(Setting("UsageStats", "EnMP3LslsS"), "1");
    // The box was left unticked, so no preference may be stored and the notice has to come back
    // next time.
    EXPECT_EQ(Setting("Settings", "LosslessMP3AdjustSelection"), "<absent>");

    // Off, then on again with the box ticked: "1" is written; the next time
    // selections are adjusted without a word.
    window_.OnCommand(7013, 0);
    EXPECT_FALSE(window_.lifeFacet.IsLosslessMP3Mode());
    EXPECT_FALSE(toggle->checked);
    EXPECT_EQ(Setting("UsageStats", "DsMP3Lslss"), "1");
    // The first pass ticks the box and stores "1". The second finds that value and raises no
    // alert, so its false tick is never read. The selection is set again in each pass because the
    // previous one has already snapped it.
    for (bool tick : {true, false}) {
        Select(mp3, 1000, 5000);
        alerts_.clear();
        tick_ = tick;
        window_.lifeFacet.SetLosslessMP3Mode(true);
        EXPECT_EQ(alerts_.size(), tick ? 1u : 0u);
        EXPECT_EQ(mp3->Document()->selectionStart, NearestFrame(1000));
        EXPECT_EQ(Setting("Settings", "LosslessMP3AdjustSelection"), "1");
        window_.lifeFacet.SetLosslessMP3Mode(false);
    }

    // A window on its way out keeps its selection.
    Select(wav, 3000, 40000);
    // The flag is set by hand and put back afterwards, so the window is closed normally in
    // TearDown. Were it not skipped, the selection would move to 3456 and 40320.
    wav->closing = true;
    window_.lifeFacet.SetLosslessMP3Mode(true);
    wav->closing = false;
    EXPECT_EQ(wav->Document()->selectionStart, 3000);
    EXPECT_EQ(wav->Document()->selectionEnd, 40000);
    window_.lifeFacet.SetLosslessMP3Mode(false);
}

TEST_F(MainDialogLossless, NoSelectionAnywhereShowsNoNotice)
{
    KRFileWindow* mp3 = OpenMp3();
    ASSERT_NE(mp3, nullptr);
    // 2000 is off a frame boundary, the nearest being 2304, so an unchanged start shows that an
    // empty selection is left alone.
    Select(mp3, 2000, 2000);
    window_.lifeFacet.SetLosslessMP3Mode(true);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(mp3->Document()->selectionStart, 2000);
}

TEST_F(MainDialogLossless, AutoTrimSuggestsFromTheSideFilesAndKeepsNoUndoStateWithoutSuggestions)
{
    // 1 s silence, 1 s tone, 4 s silence, 1 s tone, 2.5 s silence, 1 s tone, 1 s silence at 8 kHz.
    const std::string f = folder_ + "/";
    // The pieces add up to 11.5 seconds. At 8000 Hz that is 92000 samples, the length checked
    // below as 8000 * 23 / 2 to stay in whole numbers.
    const std::string make = "sox -n -r 8000 -c 1 -b 16 '" + f + "tone.wav' synth 1 sine 440 && " +
                             "sox -n -r 8000 -c 1 -b 16 '" + f + "s1.wav' trim 0 1 && " +
                             "sox -n -r 8000 -c 1 -b 16 '" + f + "s4.wav' trim 0 4 && " +
                             "sox -n -r 8000 -c 1 -b 16 '" + f + "s25.wav' trim 0 2.5 && " + "sox '" + f +
                             "s1.wav' '" + f + "tone.wav' '" + f + "s4.wav' '" + f + "tone.wav' '" + f +
                             "s25.wav' '" + f + "tone.wav' '" + f + "s1.wav' '" + f + "trim.wav'";
    KRFileWindow* w = OpenMade("trim.wav", make);
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    ASSERT_EQ(d.sound.GetLength(), 8000 * 23 / 2);
    // The first segment's id names the cache whose side file holds the analysis. It is used for
    // the file path here and for the chunk checks later.
    const uint16_t id = d.sound.GetSegments().front().id;

    // Without the cache's side file: nothing suggested, no undo state left.
    const std::string info = GetCacheFilePath(id, ".audinfo");
    // The side file is moved aside and not deleted, because the second half of the test needs it
    // back.
    const std::string saved = std::string(info) + ".kept";
    ASSERT_EQ(rename(info.c_str(), saved.c_str()), 0);
    // Kept for both halves: the index must be the same after a trim that finds nothing and
    // different after one that makes suggestions.
    const uint32_t undo = d.UndoIndex();
    window_.activeRefreshFacet.AutoTrim();
    EXPECT_EQ(d.UndoIndex(), undo);
    EXPECT_TRUE(window_.filesFacet.project.regions.empty());
    // The command is counted even when it suggests nothing.
    EXPECT_EQ(Setting("UsageStats", "CmAutoTrim"), "1");
    ASSERT_EQ(rename(saved.c_str(), info.c_str()), 0);

    // With it: both analyses are stored and the suggestions made under one undo state.
    w->suggestionsDismissed = true;
    // The dismissed flag was set just before, so finding it false afterwards proves that the
    // command brings hidden suggestions back.
    window_.activeRefreshFacet.AutoTrim();
    EXPECT_TRUE(AudInfoHasChunk(id, kAudInfoTrim));
    EXPECT_TRUE(AudInfoHasChunk(id, kAudInfoMiddleSilence));
    EXPECT_FALSE(w->suggestionsDismissed);
    // Nothing in the set-up writes this setting, so the "1" comes from running the command.
    EXPECT_EQ(Setting("Analyzers", "EnableTrimAnalyzer"), "1");
    EXPECT_NE(d.UndoIndex(), undo);
    EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Auto Trim");
    // The positions follow from the pieces: the first second is 0 to 8000, the 4 s silence runs
    // from second 2 to 6, or 16000 to 48000, and the last second is 84000 to 92000. The 2.5 s
    // silence, 56000 to 76000, has no row.
    struct Expected
    {
        uint32_t kind; // 1 leading, 2 trailing, 0 inside
        LSoundTime start, end;
    } expected[] = {{1, 0, 8000}, {0, 16000, 48000}, {2, 84000, 92000}};
    // 320 samples, or 40 ms. A found edge may be off by up to one such step, since the detector
    // cannot place it more finely.
    const LSoundTime hop = 8000 / 25; // the detector's step
    // These point into the project's region list, so they are used up before the test adds a
    // region of its own to that list.
    std::vector<const RegionNode*> found;
    for (const RegionNode& r : window_.filesFacet.project.regions)
        if (r.colourId == kSilenceSuggestionType)
            found.push_back(&r);
    ASSERT_EQ(found.size(), 3u) << "the 2.5 s silence is too short to suggest";
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.kind);
        const RegionNode* match = nullptr;
        for (const RegionNode* r : found)
            if (uint32_t(r->value2) == e.kind)
                match = r;
        ASSERT_NE(match, nullptr);
        EXPECT_LE(std::llabs(match->start - e.start), hop);
        EXPECT_LE(std::llabs(match->end - e.end), hop);
    }

    // Hiding the suggestions takes only them: a region of the user's stays.
    RegionNode own;
    // This region belongs to the same file and lies inside the suggestion from 16000 to 48000.
    // Only its type sets it apart, so removal by file name or by position would take it too and
    // fail the test.
    own.name = "Verse";
    own.fileName = "trim.wav";
    own.colourId = 136;
    own.id = 9001;
    own.start = 20000;
    own.end = 30000;
    window_.filesFacet.project.regions.push_back(own);
    window_.activeRefreshFacet.DisableAutoTrimRegions();
    EXPECT_TRUE(w->suggestionsDismissed);
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().name, "Verse");
    EXPECT_EQ(window_.filesFacet.project.regions.front().start, 20000);
}

TEST_F(MainDialogLossless, InsertedFileBookmarksOnlyWithANameLeft)
{
    KRFileWindow* w = OpenMade("a.wav", "sox -n -r 8000 -c 1 -b 16 '" + folder_ + "/a.wav' synth 3 sine 440");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    enum : int32_t
    {
        kStartBox = 103,
        kEndBox = 108,
    };
    // The boxes start ticked, so pressing one unticks it. The cancelled row leaves both ticked,
    // which shows that the button alone can prevent the bookmarks.
    struct Case
    {
        const char* what;
        std::vector<int32_t> untick;
        int32_t button;
        size_t bookmarks; // added
    } cases[] = {
        {"both unticked", {kStartBox, kEndBox}, kCmdOK, 0},
        {"cancelled", {}, kCmdCancel, 0},
        {"end only", {kStartBox}, kCmdOK, 1},
        {"both", {}, kCmdOK, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bookmarks from earlier rows stay in the document, so the count and the undo index are
        // taken afresh for each row.
        const size_t before = d.bookmarks.size();
        const uint32_t undo = d.UndoIndex();
        // The answer is set up before the call that opens the dialog. It captures the row by
        // reference, so the loop is pumped before the row ends.
        rawdialogs::Respond<KRSmallParamDialog>([&](KRSmallParamDialog& dialog) {
            for (int32_t box : c.untick)
                rawdialogs::Press(dialog, box);
            rawdialogs::Press(dialog, c.button);
        });
        window_.activeRefreshFacet.BookmarkInsertedFile(w, 8000, 16000);
        Pump();
        EXPECT_EQ(d.bookmarks.size(), before + c.bookmarks);
        // An undo state may appear only when a bookmark was added. Otherwise the user would get an
        // undo step that does nothing.
        EXPECT_EQ(d.UndoIndex() != undo, c.bookmarks > 0);
        if (c.bookmarks > 0) {
            EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Bookmark");
            bool atEnd = false;
            for (const BookmarkNode& b : d.bookmarks)
                atEnd |= b.position == 16000 && b.name.find(".END") != std::string::npos;
            EXPECT_TRUE(atEnd);
        }
    }
    // Of the four rows only the two that added bookmarks are counted, and the row with two
    // bookmarks counts once.
    EXPECT_EQ(Setting("UsageStats", "BMInsrtdFl"), "2");
}
