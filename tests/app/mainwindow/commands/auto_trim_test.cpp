// Auto Trim, the trim of a detected silence, bookmarks after a trim,
// Duplicate and a sound handed over for editing, over sox-made files in real
// caches: the trims run for real, only the progress window is replaced by a
// task that may cancel.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/text/paths.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/marker_shift.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "effects/processors/silence_tools.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Reports a cancel from the first time it is asked, so a run that polls its task stops at its
// first check, however short the sound is.
class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// The main window under test. Effects go through the real trimming code, called directly within
// RunEffectTask, so a trim has finished or been cancelled by the time the command that started it
// returns.
class TrimDialog : public MainDialog
{
public:
    // The title is noted before the run starts, so a cancelled run is listed too, and an empty
    // list proves that no effect was started at all. The run's own result goes back unchanged,
    // which lets the caller tell a finished run from a cancelled one.
    int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) override
    {
        taskTitles.push_back(title);
        if (cancel) {
            CancelledTask task;
            return run(&task);
        }
        LNullTaskContext task;
        return run(&task);
    }
    // Read at the start of each run and never reset here: once a test sets it, every later effect
    // in that test is cancelled.
    bool cancel = false;
    std::vector<std::string> taskTitles;
};

// Gives the positions in the order the document keeps them, without sorting, so comparing them
// with a literal list checks the order as well.
std::vector<LSoundTime> BookmarkPositions(const KREditDocument& d)
{
    std::vector<LSoundTime> out;
    for (const BookmarkNode& b : d.bookmarks)
        out.push_back(b.position);
    return out;
}

class AutoTrim : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Every alert is answered at once with its first button, so none waits for a person. The
        // text is kept as message, bar, informative text. The lambda holds this fixture, which is
        // why TearDown takes the presenter away again.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string cache = folder_ + "/cache/sounds";
        // A fatal failure here skips the test body, but TearDown still runs and has to cope with a
        // window that was not created.
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        // What the closing window left queued is run out while the cache folder and the alert
        // presenter are still in place; only then are both reset.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // 0.5 s of digital silence, 1 s of a 441 Hz square wave at half scale,
    // 0.5 s of silence: the sound lies exactly in [22050, 66150).
    KRFileWindow* OpenPadded(const std::string& name)
    {
        const std::string path = folder_ + "/" + name;
        // At 44100 Hz the second of sound is 44100 frames and each pad is 22050, 88200 in all. One
        // period of the wave is 44100 / 441 = 100 frames, a whole number, which is where the
        // tolerance of the trim tests comes from.
        const std::string command = "sox -n -r 44100 -c 1 -b 16 '" + path +
                                    "' synth 1 square 441 vol 0.5 pad 0.5 0.5 2>/dev/null";
        // EXPECT and not ASSERT, because the fatal macros return without a value and so cannot be
        // used in a function that returns a window. Callers check the pointer themselves.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_EQ(w->Document()->sound.GetLength(), 88200);
        }
        return w;
    }

    TrimDialog window_;
    std::vector<std::string> alerts_;
};

TEST_F(AutoTrim, TheCommandsTrimTheSilentStartEndOrBothAsOneUndoStep)
{
    // The cut lands on the zero crossing nearest the sound, at most one
    // period (100 frames) of the square wave away from its edge.
    constexpr LSoundTime kPeriod = 100;
    // Lengths follow from 88200 frames with 22050 of silence at each end: one end cut leaves
    // 66150, both cut leave 44100.
    struct Case
    {
        const char* name;
        int command; // 0: both ends through AutoTrimEdges
        LSoundTime length;
        LSoundTime soundStart; // where the square wave starts afterwards
    } cases[] = {
        {"start.wav", 2055, 66150, 0},
        {"end.wav", 2056, 66150, 22050},
        {"both.wav", 0, 44100, 0},
    };
    // With "1" the start command would first look for a detected silence; "0" sends it to the
    // threshold trim that this test measures.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "0");
    // The usage counter lives in the settings and is not cleared between cases, so it has to read
    // 1, 2 and 3 in turn.
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = OpenPadded(c.name);
        ASSERT_NE(w, nullptr);
        KREditDocument& d = *w->Document();
        // One bookmark in the leading silence, one in the sound.
        d.AddBookmark("quiet", 11025);
        d.AddBookmark("loud", 44100);
        // Taken after the bookmarks are added, so that only what the trim itself does to the ring
        // is counted.
        const uint32_t undo = d.UndoIndex();
        if (c.command)
            window_.OnCommand(c.command, 0);
        else
            EXPECT_TRUE(window_.editCommandsFacet.AutoTrimEdges(true, true));
        ++runs;
        EXPECT_NEAR(double(d.sound.GetLength()), double(c.length), double(kPeriod));
        // Exactly one step even for "both.wav", where two ends are cut: a single Undo must restore
        // both.
        ASSERT_EQ(d.UndoIndex(), undo + 1);
        EXPECT_STREQ(d.Slot(d.UndoIndex()).actionName, "Auto Trim");
        EXPECT_EQ(window_.taskTitles.back(), "Auto Trim");
        EXPECT_EQ(ReadSettingInt("UsageStats", "CmAutoTrim", 0), runs);
        const std::vector<LSoundTime> marks = BookmarkPositions(d);
        // A start of 0 marks the cases that cut the leading silence. Where only the end is cut,
        // both bookmarks lie before the cut at about 66150, so they must match exactly, without
        // the tolerance.
        if (c.soundStart == 0) {
            // The leading cut took the quiet bookmark; the other moved back with the sound.
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_NEAR(double(marks[0]), 44100.0 - 22050.0, double(kPeriod));
        } else {
            EXPECT_EQ(marks, (std::vector<LSoundTime>{11025, 44100}));
        }
    }
}

// Cancelling must leave no trace: the length, the newest undo step, the bookmark and the usage
// counter are each compared with their state before the trim.
TEST_F(AutoTrim, ACancelledTrimLeavesTheSoundAndTheUndoRingAsTheyWere)
{
    KRFileWindow* w = OpenPadded("cancel.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    // An earlier step, so the ring holds something to keep.
    ASSERT_TRUE(window_.CreateUndoPoint(w, "Earlier", true, true, nullptr));
    ASSERT_TRUE(window_.FinishEditAction(w, nullptr));
    // The index and name of the newest step are both kept, since a step replaced in the same slot
    // would leave the index alone.
    const uint32_t undo = d.UndoIndex();
    const std::string newest = d.Slot(undo).actionName;
    d.AddBookmark("loud", 44100);
    window_.cancel = true;
    EXPECT_FALSE(window_.editCommandsFacet.AutoTrimEdges(true, true));
    EXPECT_EQ(d.sound.GetLength(), 88200);
    EXPECT_EQ(d.UndoIndex(), undo);
    EXPECT_EQ(d.Slot(d.UndoIndex()).actionName, newest);
    EXPECT_EQ(BookmarkPositions(d), std::vector<LSoundTime>{44100});
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmAutoTrim", 0), 0);
    // The slot after the current one is what a redo would take. A trim that made its undo point
    // and then only stepped back would leave its name there.
    EXPECT_STREQ(d.Slot(undo + 1).actionName, "") << "no empty trim step waits to be redone";
}

// The shift is called directly with spans made by hand. The sound is not cut, so the positions
// depend on nothing but the spans and the base.
TEST_F(AutoTrim, BookmarksFollowEachTrimmedSpanInTurn)
{
    KRFileWindow* w = OpenPadded("marks.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    struct Case
    {
        LSoundTime base;
        std::vector<LSoundTime> before, after;
    } cases[] = {
        // Spans [1000, 1100) and [2000, 2050), nothing kept: later bookmarks
        // move by -100, then by -150; one inside a cut goes, one at a cut stays.
        {0, {500, 1000, 1050, 1500, 2010, 3000}, {500, 1000, 1400, 2850}},
        // Spans counted from a selection at 10000.
        {10000, {10500, 11500, 13000}, {10500, 11400, 12850}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // The cases share one document, so the marks left by the case before must go first.
        d.bookmarks.clear();
        for (LSoundTime p : c.before)
            d.AddBookmark(("b" + std::to_string(p)).c_str(), p);
        std::vector<SilenceRegion> spans(2);
        spans[0].start = 1000;
        spans[0].end = 1100;
        spans[1].start = 2000;
        spans[1].end = 2050;
        // With base 10000 the spans lie at [11000, 11100) and [12000, 12050): 10500 is before both
        // and stays, 11500 loses 100 and becomes 11400, 13000 loses 100 + 50 and becomes 12850.
        ShiftMarkersAfterTrim(&window_, w, spans, c.base);
        EXPECT_EQ(BookmarkPositions(d), c.after);
    }
    // A span that keeps part of its silence moves only by what went.
    d.bookmarks.clear();
    d.AddBookmark("after", 5000);
    std::vector<SilenceRegion> kept(1);
    kept[0].start = 1000;
    kept[0].end = 1400;
    // The span is 400 frames long and keeps 150, so 250 go and the bookmark moves from 5000 to
    // 4750, not to 4600.
    kept[0].newLength = 150;
    ShiftMarkersAfterTrim(&window_, w, kept);
    EXPECT_EQ(BookmarkPositions(d), std::vector<LSoundTime>{4750});
}

TEST_F(AutoTrim, ADetectedSilenceOfTheFileIsTrimmedByKindIgnoringTheNamesCase)
{
    KRFileWindow* w = OpenPadded("Take.wav");
    ASSERT_NE(w, nullptr);
    KREditDocument& d = *w->Document();
    // Builds a silence suggestion as the project's region list holds it. Kind 1 is a silence at
    // the start of a file, kind 2 one at its end. The id is made from kind and start, which keeps
    // the ids in this test apart.
    auto region = [](const char* file, int32_t kind, LSoundTime start, LSoundTime end) {
        RegionNode r;
        r.fileName = file;
        r.colourId = kSilenceSuggestionType;
        r.value1 = -1;
        r.value2 = kind;
        r.id = uint32_t(9000 + kind + start);
        r.start = start;
        r.end = end;
        return r;
    };
    window_.filesFacet.project.regions.clear();
    window_.filesFacet.project.regions.push_back(region("other.wav", 2, 66150, 88200));
    window_.filesFacet.project.regions.push_back(region("TAKE.WAV", 1, 0, 22050));
    // The only region of kind 2 names another file, so nothing may be cut although this file does
    // end in silence.
    EXPECT_FALSE(window_.editCommandsFacet.TrimDetectedSilence(2)) << "the trailing silence belongs to another file";
    EXPECT_EQ(d.sound.GetLength(), 88200);
    const uint32_t undo = d.UndoIndex();
    EXPECT_TRUE(window_.editCommandsFacet.TrimDetectedSilence(1));
    // [0, 22050] selected and deleted: the file starts with its sound.
    EXPECT_EQ(d.sound.GetLength(), 88200 - 22050);
    EXPECT_GT(d.UndoIndex(), undo);
    // The trimmed region leaves the project with its silence, while the other file's region must
    // stay; a second call therefore finds nothing to trim.
    ASSERT_EQ(window_.filesFacet.project.regions.size(), 1u);
    EXPECT_EQ(window_.filesFacet.project.regions.front().fileName, "other.wav");
    EXPECT_FALSE(window_.editCommandsFacet.TrimDetectedSilence(1)) << "the region went with the trim";

    // The Auto Trim Start command takes the detected silence before the threshold trim.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "1");
    KRFileWindow* w2 = OpenPadded("second.wav");
    ASSERT_NE(w2, nullptr);
    window_.filesFacet.project.regions.clear();
    // The region covers only 1000 of the 22050 silent frames, so the length tells which trim ran:
    // 87200 after the detected silence, about 66150 after the threshold trim.
    window_.filesFacet.project.regions.push_back(region("second.wav", 1, 0, 1000));
    window_.taskTitles.clear();
    window_.OnCommand(2055, 0);
    EXPECT_EQ(w2->Document()->sound.GetLength(), 88200 - 1000);
    EXPECT_TRUE(window_.taskTitles.empty()) << "no threshold trim ran";
}

TEST_F(AutoTrim, DuplicateOpensACopyNamedWithOneUpToTheFileLimit)
{
    KRFileWindow* w = OpenPadded("dup.wav");
    ASSERT_NE(w, nullptr);
    // Set on the source's view alone, so the copy can show beat marks only if duplicating carries
    // the state over. The setting is expected to follow as well.
    w->mainView.showBeatMarks = true;
    window_.OnCommand(2008, 0);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 2);
    // All containers are searched by file name, so the test does not depend on which one the copy
    // was put in.
    KRFileWindow* copy = nullptr;
    for (KRTabbedFileWindow* c : window_.creationFacet.containerList)
        for (auto& each : c->windows)
            if (std::string(GetFileNamePart(each->Document()->Path())) == "dup_1.wav")
                copy = each.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Document()->sound.GetLength(), 88200);
    EXPECT_TRUE(copy->mainView.showBeatMarks) << "the source shows beat marks";
    char marks[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "", marks);
    EXPECT_STREQ(marks, "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "Duplicate", 0), 1);
    EXPECT_TRUE(alerts_.empty());

    // 45 files open: only the limit's message.
    while (window_.creationFacet.GetOpenFileCount() < 45)
        ASSERT_NE(window_.clipboardFacet.CreateFileWindowFrom(w, "_c"), nullptr);
    // The files up to 45 were made without the command, so the usage counter still stands at 1,
    // and a refused duplicate must leave it there.
    window_.OnCommand(2008, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), 45);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("Maximum file count exceeded."), std::string::npos) << alerts_[0];
    EXPECT_EQ(ReadSettingInt("UsageStats", "Duplicate", 0), 1);
}

TEST_F(AutoTrim, ASoundHandedOverForEditingIsOpened)
{
    // The metronome dialog's "Trim File" sends 846 with the path.
    const std::string path = folder_ + "/long_click.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1.5 sine 1000 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(846));
    // The message carries the path as a bare pointer in its first parameter, so the string has to
    // live until the call returns; here it is a local of the test.
    window_.OnMessage(846, reinterpret_cast<int64_t>(path.c_str()), 0);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 1);
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w->Document()->Path()), path);
    // 1.5 s at 44100 Hz are 66150 frames.
    EXPECT_EQ(w->Document()->sound.GetLength(), 66150);
}

} // namespace
