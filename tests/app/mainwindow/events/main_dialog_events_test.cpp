// The main window's posted events over a file opened into a real cache: the
// codes without a handler change nothing (their pointer parameters are never
// followed), the handled codes with their shared steps (tool windows closed
// into the deferred deletion, null-pointer and refused-stop exits), a worker
// thread reaching the window through its one handler record and dropped once
// the window is gone, and the time displays filled from the active file and
// applying typed times.

#include "app/mainwindow/main_dialog.h"

#include "editor/commands/dialogs/select_time_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Sends event codes straight into a MainDialog's OnEvent and checks what they leave behind: the
// log of steps, the active file's selection and undo points, the tool window slots and the time
// texts. The dialog under test swaps its player, recorder and refresh steps for log entries, and
// the fixture gives it a cache folder and a file made by sox. Posts from workers and deferred
// deletions run when a test pumps the main loop, so a check before Pump and the same check after
// it mean different things. The delivery counter lives outside the dialog because it is still read
// once the dialog is destroyed.
std::atomic<int> gDelivered{0};

// The player and the recorder are plain fields that a test sets before it sends an event. The
// overridden steps append to one log in call order, so comparing the whole list also catches an
// extra step or a wrong order.
class EventDialog : public MainDialog
{
public:
    void UpdateControls() override { log.push_back("controls"); }
    int32_t RecorderState() override { return recorder; }
    // The call is logged before the outcome is decided, so a refused stop shows up too. With
    // recordingStops false the take stays on and the caller gets false, which is how the tests
    // play a refusal.
    bool StopRecording(bool user) override
    {
        log.push_back(user ? "stop recording (user)" : "stop recording");
        if (recordingStops)
            recorder = 0;
        return recordingStops;
    }
    // Clearing the flag matters as much as the log entry: a handler that asks IsPlayerPlaying
    // after its stop must see a stopped player.
    void StopPlayback() override
    {
        log.push_back("stop playback");
        playing = false;
    }
    bool IsPlayerPlaying() override { return playing; }
    // The position is logged as it was passed, so the -1 the play events hand over shows as "play
    // -1".
    void Play(LSoundTime at) override
    {
        log.push_back("play " + std::to_string(at));
        playing = true;
    }
    void UpdateFileWindowLayout() override { log.push_back("layout"); }
    void UpdateCommandBar() override { log.push_back("command bar"); }
    void CheckMenuItem(int command, bool on) override
    {
        log.push_back("menu " + std::to_string(command) + (on ? " on" : " off"));
    }
    // The event is counted and recorded before the real handler runs, so it is on record even when
    // the handler leaves at once. The parameters are kept as plain numbers and are not followed
    // here.
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override
    {
        ++gDelivered;
        events.push_back({code, p1, p2});
        MainDialog::OnEvent(code, p1, p2);
    }

    // 0 means no take is running; the tests use 1 for a take in progress.
    int32_t recorder = 0;
    bool recordingStops = true;
    bool playing = false;
    std::vector<std::string> log;
    std::vector<std::tuple<int32_t, int64_t, int64_t>> events;
};

// A tool window with a view in the main window; it tells when it dies.
class ToolWindow : public LWindow
{
public:
    // The counter has to outlive the window, which may die as late as the pumping in TearDown, so
    // the fixture owns it and the window only borrows its address.
    explicit ToolWindow(int* deaths) : deaths(deaths) {}
    ~ToolWindow() override { ++*deaths; }
    int* deaths;
};

using Strings = std::vector<std::string>;

class MainDialogEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Alerts are answered at once with their first button, so a prompt raised inside an event
        // cannot leave a test waiting for a user.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        window_ = std::make_unique<EventDialog>();
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(window_.get(), 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(window_.get(), true);
        // The window is registered as its own handler. Workers reach OnEvent through this record,
        // and the worker test looks it up again.
        RegisterWindowEventHandler(window_.get(), window_.get());
        // Reset last, so events delivered while the window was being created do not count.
        gDelivered = 0;
    }
    void TearDown() override
    {
        // A test may already have destroyed the window itself, as the worker test does. Pump comes
        // after the window has gone, so anything still queued for it runs out here and not in the
        // next test.
        if (window_) {
            window_->DestroyWindow();
            window_.reset();
        }
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Runs the main loop until the worker is through (at most 5 s).
    static void PumpUntil(const std::atomic<bool>& done)
    {
        // The loop has to run on this thread, because a worker that waits for its event to be
        // handled would otherwise never return. The function also returns when the 5000 rounds are
        // used up, so callers check the flag themselves afterwards.
        for (int i = 0; i < 5000 && !done; ++i) {
            while (platform::RunLoop::Step(false)) {
            }
            usleep(1000);
        }
    }
    static void Pump()
    {
        // Steps are run until one reports that nothing was left to do; posts and deferred
        // deletions queued beforehand are through by then.
        while (platform::RunLoop::Step(false)) {
        }
    }
    // A 2 s, 8 kHz mono sine made by sox, opened into the window.
    KRFileWindow* OpenTwoSeconds()
    {
        // 2 s at 8000 Hz give 16000 frames, the length the expected values below are worked out
        // from. A second call writes the same path again and opens it once more.
        const std::string path = folder_ + "/two.wav";
        const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 2 sine 440 2>/dev/null";
        // A function that returns a value cannot use ASSERT, so failures are only noted here and
        // the callers assert that the returned window is not null.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_->filesFacet.OpenFile(path.c_str()));
        Pump();
        return window_->Documents().GetActiveFileWindow();
    }
    // Gives a reference to the window's own pointer, so a caller can fill the slot as well as look
    // at it. The index must be 0 to 8. The order here is what the slot numbers in the close test
    // refer to: 0 is the bookmark list, 4 the temporal FFT, 6 the speech window, 7 and 8 the two
    // plug-in windows.
    std::unique_ptr<LWindow>& Slot(int i)
    {
        std::unique_ptr<LWindow>* slots[] = {
            &window_->eventsFacet.bookmarkListWindow, &window_->eventsFacet.regionListWindow,  &window_->eventsFacet.fftWindow,
            &window_->eventsFacet.liveFftWindow,      &window_->eventsFacet.temporalFftWindow, &window_->eventsFacet.effectChainWindow,
            &window_->eventsFacet.speechWindow,       &window_->eventsFacet.pluginWindows[0],  &window_->eventsFacet.pluginWindows[1]};
        return *slots[i];
    }
    // Every tool window open with its view in the main window's.
    void OpenToolWindows()
    {
        // Nine is the number of entries in Slot. Filling a slot that is still occupied destroys
        // the old tool window on the spot and raises deaths_, so a test that calls this again must
        // reset the counter afterwards.
        for (int i = 0; i < 9; ++i) {
            auto w = std::make_unique<ToolWindow>(&deaths_);
            w->view = platform::MakeRef<platform::View>();
            // The view hangs in the main window's view so that a test can tell by its superview
            // whether closing detached it.
            window_->view->AddSubview(w->view.get());
            Slot(i) = std::move(w);
        }
    }

    std::unique_ptr<EventDialog> window_;
    int deaths_ = 0;
};

// Codes that have no handler (0-4, the gaps of the first table, 231-349,
// 900, 901, negatives, the gaps of the upper ranges), then codes whose
// handlers come with their windows and commands: none of them may act.
// p1 and p2 are 1, a pointer nobody may follow.
std::vector<int32_t> InertCodes()
{
    // Single codes that fit no range, with the smallest and largest int as the extremes. 449 is
    // written as 450 - 1 because it sits directly below the handled 450.
    std::vector<int32_t> codes = {0,   1,   2,   3,   4,   6,    24,      25,      59,  68,  70,
                                  74,  79,  90,  91,  102, 122,  125,     127,     130, 138, 150,
                                  204, 900, 901, -1,  -2,  -230, INT_MIN, 450 - 1, 451, 600, 604,
                                  700, 799, 850, 899, 912, 2001, 2003,    INT_MAX};
    // Both ends are included. The largest int must not be passed as the upper end, since the
    // counter would overflow before the loop could stop; that is why it stands in the list above.
    auto range = [&](int32_t a, int32_t b) {
        for (int32_t c = a; c <= b; ++c)
            codes.push_back(c);
    };
    range(9, 16);
    range(18, 22);
    range(29, 40);
    range(43, 48);
    range(111, 114);
    range(117, 119);
    range(155, 167);
    range(171, 179);
    range(182, 199);
    range(209, 215);
    range(219, 221);
    range(231, 349);
    // 350-358 the transcript editor, 400-405 the tool windows, 410-431 the
    // guides, 450 the analyzers, 500-505 the start screen and the options dialog.
    range(359, 399);
    range(406, 409);
    range(432, 448);
    // 502 lies inside the block 500 to 505 but has no handler, so it is added on its own; 506 is
    // the first code past that block.
    codes.push_back(502);
    codes.push_back(506);
    // Handled by the windows, prompts and commands that come later.
    for (int32_t c : {26, 54, 108, 110, 115, 116, 120, 121})
        codes.push_back(c);
    // The suggestion and search codes that do nothing.
    range(801, 809);
    // Codes left out between these ranges, such as 810, 814 and 815, are not claimed to be inert.
    // A code that gains a handler has to leave this list, or the HandlesEvent check fails for it.
    range(811, 813);
    range(816, 819);
    for (int32_t c : {823, 824, 826, 831, 904})
        codes.push_back(c);
    range(838, 843);
    return codes;
}

TEST_F(MainDialogEvents, TheSelectTimeDialogsRangeAndPreviewPositionReachTheActiveFile)
{
    KRFileWindow* file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(kEventSelectTimeRange));
    EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(kEventSelectTimePreviewPosition));
    // The range is passed by address in p1 and the cursor as a number in p2. A local object is
    // enough because OnEvent is called directly and has returned before the range goes out of
    // scope.
    SelectTimeRange range;
    range.start = 4410;
    range.end = 22050;
    window_->OnEvent(kEventSelectTimeRange, int64_t(intptr_t(&range)), 8820);
    EXPECT_EQ(d->selectionStart, 4410);
    EXPECT_EQ(d->selectionEnd, 22050);
    EXPECT_EQ(d->cursor, 8820);
    window_->playing = true;
    // Cleared so that the comparison sees just what the preview event does, not what the range
    // event before it logged.
    window_->log.clear();
    window_->OnEvent(kEventSelectTimePreviewPosition, 0, 11025);
    EXPECT_EQ(window_->log, Strings{"stop playback"}) << "the main player stops first";
    EXPECT_EQ(window_->commandGroupsFacet.selectTimePreviewPosition, 11025);
    EXPECT_TRUE(file->mainView.playShown);
    // The expected column comes from the view's own conversion, so the check does not depend on
    // the zoom the file opened with.
    EXPECT_EQ(file->mainView.playColumn, file->mainView.SampleToColumn(11025));
    EXPECT_EQ(d->selectionEnd, 22050) << "a position leaves the selection";
}

TEST_F(MainDialogEvents, CodesWithoutAHandlerChangeNothing)
{
    KRFileWindow* file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    // Three different non-zero values, so a code that clears, collapses or moves the selection or
    // the cursor is noticed.
    d->selectionStart = 100;
    d->selectionEnd = 200;
    d->cursor = 150;
    const int undo = d->UndoIndex();
    OpenToolWindows();
    window_->eventsFacet.pluginWindows[0]->view->RemoveFromSuperview();
    window_->eventsFacet.pluginWindows[0]->view = nullptr; // closed: event 200 would take it
    // Player and recorder are both marked as running, so a code that stops either of them leaves a
    // log entry.
    window_->playing = true;
    window_->recorder = 1;
    window_->dispatchFacet.effectChainTargetMode = 2;
    window_->log.clear();
    for (int32_t code : InertCodes()) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(MainDialogEventsFacet::HandlesEvent(code));
        window_->OnEvent(code, 1, 1);
        EXPECT_EQ(window_->log, Strings{});
        for (int i = 0; i < 9; ++i)
            EXPECT_NE(Slot(i), nullptr) << "tool window " << i;
        EXPECT_EQ(window_->deleteList.head, nullptr);
        EXPECT_FALSE(window_->eventsFacet.layoutRefreshPending);
        EXPECT_FALSE(window_->eventsFacet.timeQuad.highlighted);
        EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 1);
        EXPECT_EQ(d->selectionStart, 100);
        EXPECT_EQ(d->selectionEnd, 200);
        EXPECT_EQ(d->cursor, 150);
        EXPECT_EQ(d->UndoIndex(), undo);
        // Without this, one code that logs something would make all the later codes fail as well.
        window_->log.clear();
    }
    EXPECT_EQ(deaths_, 0);
}

TEST_F(MainDialogEvents, HandledCodesRunTheirStepsAndStopAtTheirExits)
{
    struct Case
    {
        const char* what;
        int32_t code;
        int64_t p1, p2;
        bool playing;
        int32_t recorder;
        bool recordingStops;
        // The complete log expected, in call order. An empty list means the event took an exit
        // before its first logged step. In the refused-stop case of 203, for example, the recorder
        // is asked first and says no, and "play -1" still follows without a "stop playback".
        Strings log;
        int sampleButton = -1; // the tool bar's Sample toggle afterwards: 0 off, 1 on
    } cases[] = {
        {"7 while recording", 7, 0, 0, false, 1, true, {"stop recording"}},
        {"7 without a take", 7, 0, 0, false, 0, true, {}},
        {"17 stops, then checks sample editing",
         17,
         0,
         0,
         true,
         0,
         true,
         {"stop playback", "menu 2024 on"},
         1},
        {"17 with a take that goes on", 17, 0, 0, false, 1, false, {"stop recording (user)"}},
        {"41 refreshes", 41, 0, 0, false, 0, true, {"controls"}},
        {"93 refreshes", 93, 0, 0, false, 0, true, {"controls"}},
        {"123 refreshes", 123, 0, 0, false, 0, true, {"controls"}},
        {"168 refreshes", 168, 0, 0, false, 0, true, {"controls"}},
        {"42 stops", 42, 0, 0, true, 0, true, {"stop playback"}},
        {"103 unchecks sample editing", 103, 0, 0, false, 0, true, {"menu 2024 off"}, 0},
        {"203 while playing restarts", 203, 0, 0, true, 0, true, {"stop playback", "play -1"}},
        {"203 stopped", 203, 0, 0, false, 0, true, {}},
        {"203 goes on when the stop is refused, safe-record mode or not",
         203,
         0,
         0,
         true,
         1,
         false,
         {"stop recording", "play -1"}},
        {"224 playing stops", 224, 0, 0, true, 0, true, {"stop playback"}},
        {"224 stopped plays", 224, 0, 0, false, 0, true, {"play -1"}},
        {"218 without its flag", 218, 0, 0, true, 0, true, {}},
        {"72 without a container", 72, 0, 0, false, 0, true, {}},
        {"72 with a foreign pointer", 72, 1, 0, false, 0, true, {}},
        {"73 without a view", 73, 0, 0, false, 0, true, {}},
        {"88 without a sound", 88, 0, 0, false, 0, true, {}},
        {"94 without a window", 94, 0, 0, false, 0, true, {}},
        {"107 with foreign pointers", 107, 1, 1, false, 0, true, {}},
    };
    // The real tool bar: its Sample Editing Mode toggle follows the mode.
    window_->refreshFacet.BuildTabbedToolBar();
    // The pointer is held for the whole loop, so the tool bar must not be rebuilt between the
    // cases.
    LTabbedToolBarButton* sample = window_->refreshFacet.toolBarModel->FindButton(2024);
    ASSERT_NE(sample, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->playing = c.playing;
        window_->recorder = c.recorder;
        window_->recordingStops = c.recordingStops;
        window_->log.clear();
        // The toggle is first put into the opposite of the expected state. For event 17, which
        // expects 1, it starts unchecked, so an event that does not touch the button cannot pass.
        if (c.sampleButton >= 0)
            window_->refreshFacet.toolBarModel->CheckButton(2024, c.sampleButton == 0);
        window_->OnEvent(c.code, c.p1, c.p2);
        EXPECT_EQ(window_->log, c.log);
        // This tells a handled code that left early from a code without a handler; both can leave
        // the log empty.
        EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(c.code));
        if (c.sampleButton >= 0) {
            EXPECT_EQ(sample->checked, c.sampleButton == 1);
        }
    }
    // 218 with its flag: true plays from the cursor, false stops.
    for (bool play : {true, false}) {
        // The player starts in the opposite state: play = true begins stopped and expects "play
        // -1", play = false begins playing and expects "stop playback". The flag travels as the
        // address of a bool in p2, and a null p2 is the case without a flag in the table above.
        window_->playing = !play;
        window_->recorder = 0;
        window_->log.clear();
        window_->OnEvent(218, 0, int64_t(reinterpret_cast<intptr_t>(&play)));
        EXPECT_EQ(window_->log, play ? Strings{"play -1"} : Strings{"stop playback"});
    }
    // 227 and 228 mark the layout; 104 and 105 light the time display.
    for (int32_t code : {227, 228}) {
        // Reset in each round, or 228 would pass on the mark that 227 had left.
        window_->eventsFacet.layoutRefreshPending = false;
        window_->OnEvent(code, 0, 0);
        EXPECT_TRUE(window_->eventsFacet.layoutRefreshPending);
    }
    window_->OnEvent(104, 0, 0);
    EXPECT_TRUE(window_->eventsFacet.timeQuad.highlighted);
    window_->OnEvent(105, 0, 0);
    EXPECT_FALSE(window_->eventsFacet.timeQuad.highlighted);
}

TEST_F(MainDialogEvents, ClosedToolWindowsAreDetachedAndDestroyedAfterTheEvent)
{
    struct Case
    {
        int32_t code;
        // It matters for code 89 alone, where it picks the window: 1 closes slot 3, the live FFT,
        // and 0 closes slot 2, the plain FFT.
        int64_t p1;
        int slot;
        Strings log;
    } cases[] = {
        {50, 0, 4, {"layout"}},
        {53, 0, 6, {"layout"}},
        {67, 0, 0, {"layout", "controls"}},
        {84, 0, 1, {"layout", "controls"}},
        {89, 1, 3, {"layout"}},
        {89, 0, 2, {"layout"}},
        {205, 0, 5, {"layout", "controls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OpenToolWindows();
        // Reset after the slots are filled, because from the second case on the refill destroys
        // the windows left over from the case before, and those deaths must not count.
        deaths_ = 0;
        // Taken before the event, since the slot is empty afterwards. The view can still be looked
        // at after the event because its window waits in the delete list, so the superview check
        // has to come before Pump.
        platform::View* toolView = Slot(c.slot)->view.get();
        window_->eventsFacet.layoutRefreshPending = false;
        window_->log.clear();
        window_->OnEvent(c.code, c.p1, 0);
        EXPECT_EQ(window_->log, c.log);
        EXPECT_EQ(Slot(c.slot), nullptr);
        EXPECT_EQ(toolView->Superview(), nullptr) << "detached from the main window";
        EXPECT_TRUE(window_->eventsFacet.layoutRefreshPending);
        EXPECT_NE(window_->deleteList.head, nullptr) << "waiting in the safe-delete list";
        EXPECT_EQ(deaths_, 0) << "never destroyed inside the event";
        for (int i = 0; i < 9; ++i) {
            if (i != c.slot) {
                EXPECT_NE(Slot(i), nullptr) << i;
            }
        }
        Pump();
        // Exactly one death: the closed window went with the delete list and the eight others are
        // still open.
        EXPECT_EQ(deaths_, 1);
        EXPECT_EQ(window_->deleteList.head, nullptr);
        // Closing again finds nothing to close but still lays out.
        window_->log.clear();
        window_->OnEvent(c.code, c.p1, 0);
        EXPECT_EQ(window_->log, c.log);
    }
}

TEST_F(MainDialogEvents, EditingCodesRunTheClipboardCommandsOnTheActiveFile)
{
    const LAudioClipboardRing saved = GetAudioClipboardRing(); // the ring lives for the process
    GetAudioClipboardRing() = LAudioClipboardRing();
    KRFileWindow* file = OpenTwoSeconds(); // 16000 frames
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    struct Case
    {
        const char* what;
        int32_t code;
        LSoundTime start, end;
        // The cases build on each other in one file, so their order counts. The length goes 16000,
        // 16000 after the copy, 18000 after the paste of 2000 frames, then 17500, 17200 and 17100.
        LSoundTime lengthChange;
        int clips;        // entries in the clipboard ring afterwards
        const char* undo; // the newest undo point, null: none added
        bool refreshes;
    } cases[] = {
        {"69 copies", 69, 1000, 3000, 0, 1, nullptr, false},
        {"147 pastes the copy at the cursor", 147, 5000, 5000, 2000, 1, "Paste", false},
        {"134 cuts", 134, 0, 500, -500, 2, "Delete", false},
        {"151 deletes", 151, 100, 400, -300, 2, "Delete", false},
        {"77 deletes the selection and refreshes", 77, 100, 200, -100, 2, "Delete", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionRange r;
        // An empty range, such as 5000 to 5000 for the paste, selects nothing and just marks the
        // place where the clip goes in.
        r.start = c.start;
        r.end = c.end;
        file->SetSelection(r, kSourceOther);
        const LSoundTime before = d->sound.GetLength();
        const int undo = d->UndoIndex();
        // Cleared after the selection is set, so that "controls" in the log can only come from the
        // event.
        window_->log.clear();
        EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(c.code));
        window_->OnEvent(c.code, 0, 0);
        EXPECT_EQ(d->sound.GetLength(), before + c.lengthChange);
        EXPECT_EQ(GetAudioClipboardRing().count, c.clips);
        if (c.undo) {
            EXPECT_NE(d->UndoIndex(), undo);
            EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, c.undo);
        } else {
            // A copy changes no audio and so must not add an undo point.
            EXPECT_EQ(d->UndoIndex(), undo);
        }
        // Only the presence of a refresh is demanded. A case with false here does not claim that
        // no refresh happened.
        if (c.refreshes) {
            EXPECT_NE(std::count(window_->log.begin(), window_->log.end(), "controls"), 0);
        }
    }
    ASSERT_NE(GetAudioClipboardRing().Last(), nullptr);
    // The two deletes after the cut add no clip, so the 500 frames cut from 0 to 500 are still the
    // newest entry.
    EXPECT_EQ(GetAudioClipboardRing().Last()->GetLength(), 500) << "the cut went to the clipboard";
    GetAudioClipboardRing() = saved;
}

TEST_F(MainDialogEvents, Event200ReleasesOnlyThePluginWindowThatClosed)
{
    OpenToolWindows();
    LWindow* open = window_->eventsFacet.pluginWindows[0].get();
    // A window without a view is what event 200 takes for a closed one. The view is detached
    // first, while the pointer to it is still there.
    window_->eventsFacet.pluginWindows[1]->view->RemoveFromSuperview();
    window_->eventsFacet.pluginWindows[1]->view = nullptr;
    window_->OnEvent(200, 0, 0);
    // Comparing the address shows that the open window was left in place and not replaced by
    // another.
    EXPECT_EQ(window_->eventsFacet.pluginWindows[0].get(), open);
    EXPECT_EQ(window_->eventsFacet.pluginWindows[1], nullptr);
    EXPECT_EQ(deaths_, 0);
    Pump();
    EXPECT_EQ(deaths_, 1);
}

TEST_F(MainDialogEvents, SampleEditingUndoPointAndFileWindowsPostedOver)
{
    KRFileWindow* file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    // 107 closes a file window of the container and a new empty file follows.
    KRTabbedFileWindow* container = window_->creationFacet.activeContainer;
    ASSERT_NE(container, nullptr);
    // Here both pointers are real: p1 is the container and p2 the file window inside it. The same
    // code with foreign pointers is among the early exits in the table test.
    window_->OnEvent(107, int64_t(reinterpret_cast<intptr_t>(container)),
                     int64_t(reinterpret_cast<intptr_t>(file)));
    Pump();
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 1) << "a new empty file";
    KRFileWindow* fresh = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, file);
    EXPECT_EQ(fresh->Length(), 0);

    // The first file window was closed by the event, so its pointer must not be used again and a
    // new one is fetched.
    file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    window_->OnEvent(100, 0, 0);
    EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Sample Editing Mode");
    EXPECT_TRUE(d->modified);
}

// A worker that posts to the main window's native view.
class Poster : public LThread
{
public:
    // The thread is joined here and not left to the base class, whose destructor runs only after
    // this class's members are gone while Run could still be reading them.
    ~Poster() override { StopAndWait(); }
    // Picks one of three ways to the window: through the handler record, by a message that waits,
    // or by a post that does not. The fields that steer it are plain, so they have to be set
    // before Start.
    void Run() override
    {
        if (analysis)
            DispatchWindowEvent(record, kAnalysisResultCommand, 7, 9, true, false);
        else if (wait)
            SendInterWinMessage(view.get(), code, 0, 0);
        else
            PostCommandToViewWindow(view.get(), code, 0, 0);
        // Set after the call has returned. For a waiting message this means the main thread has
        // dealt with it; for a post it means only that it was handed over.
        posted = true;
    }
    // The reference keeps the native view alive after the window is gone, so a late post still has
    // a valid view to name.
    platform::Ref<platform::View> view;
    LIOSEventHandlerRecord* record = nullptr;
    int32_t code = 227;
    bool wait = true;
    bool analysis = false;
    std::atomic<bool> posted{false};
};

TEST_F(MainDialogEvents, AWorkerReachesTheWindowAndIsDroppedOnceItIsGone)
{
    // The one record of the window carries its handler; the analysis
    // listener's path reaches it too.
    LIOSEventHandlerRecord* record = FindWindowEventHandler(window_.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handler, static_cast<LInterWinMessageHandler*>(window_.get()));
    // Looking up by window and by native view must lead to the same record, since the worker below
    // knows just the view.
    EXPECT_EQ(FindWindowEventHandlerRecord(window_->view.get()), record);
    {
        Poster worker;
        worker.view = window_->view;
        worker.Start(kThreadPriorityNormal);
        // The worker waits for its message, so the main loop has to run here. Once the flag is
        // set, the default code 227 has been handled and the layout mark can be checked without a
        // further Pump.
        PumpUntil(worker.posted);
        ASSERT_TRUE(worker.posted);
        EXPECT_TRUE(window_->eventsFacet.layoutRefreshPending);
    }
    {
        Poster worker;
        worker.record = record;
        worker.analysis = true;
        worker.Start(kThreadPriorityNormal);
        PumpUntil(worker.posted);
        ASSERT_FALSE(window_->events.empty());
        // 7 and 9 are the two values the worker sent, and they must arrive unchanged and in this
        // order.
        EXPECT_EQ(window_->events.back(), std::make_tuple(int32_t(kAnalysisResultCommand), int64_t(7), int64_t(9)));
    }
    // Queued while the window lives, delivered after it died: dropped.
    platform::Ref<platform::View> kept = window_->view;
    {
        Poster worker;
        worker.view = kept;
        worker.wait = false;
        worker.Start(kThreadPriorityNormal);
        // Waits without running the main loop, on purpose: PumpUntil would deliver the event while
        // the window still lives, and there would be nothing left in the queue to drop.
        while (!worker.posted)
            usleep(1000);
    }
    const int before = gDelivered;
    window_->DestroyWindow();
    window_.reset();
    Pump();
    EXPECT_EQ(gDelivered, before) << "queued before the window went";
    // Posted after it died, waiting or not: dropped, and the worker goes on.
    for (bool wait : {false, true}) {
        Poster worker;
        worker.view = kept;
        worker.wait = wait;
        worker.Start(kThreadPriorityNormal);
        PumpUntil(worker.posted);
        // For the waiting message this is the main point: the call has to return although no
        // window is there to answer it.
        EXPECT_TRUE(worker.posted);
        Pump();
        EXPECT_EQ(gDelivered, before);
    }
}

TEST_F(MainDialogEvents, TimeDisplaysFollowTheActiveFile)
{
    // No file: zero times, both displays disabled, command bar refreshed.
    window_->eventsFacet.timeQuad.selectionNotEmpty = true;
    // Set to the opposite of what is expected, so the two updates have to clear the flags
    // themselves.
    window_->eventsFacet.timeQuad.enabled = window_->eventsFacet.timeDisplay.enabled = true;
    window_->log.clear();
    window_->eventsFacet.UpdateSelectionStatus(false);
    window_->eventsFacet.UpdateFileLengthStatus();
    EXPECT_EQ(window_->eventsFacet.timeQuad.text, "0:00:00.000");
    EXPECT_EQ(window_->eventsFacet.timeQuad.valueB, "0:00:00.000");
    EXPECT_EQ(window_->eventsFacet.timeQuad.valueC, "0:00:00.000");
    EXPECT_EQ(window_->eventsFacet.timeQuad.valueD, "0:00:00.000");
    EXPECT_EQ(window_->eventsFacet.timeDisplay.text, "0:00:00.000");
    EXPECT_FALSE(window_->eventsFacet.timeQuad.enabled || window_->eventsFacet.timeDisplay.enabled);
    EXPECT_FALSE(window_->eventsFacet.timeQuad.selectionNotEmpty);
    // One refresh for the two calls together.
    EXPECT_EQ(window_->log, Strings{"command bar"});

    KRFileWindow* file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    // At 8 kHz: 4003 frames = 500.375 ms -> 500; 12007 -> 1500.875 -> 1500.
    struct Case
    {
        LSoundTime start, end, cursor;
        // In order: start, end, length of the selection, and the cursor for the single display.
        // The length is worked out in frames before rounding down: 12007 - 4003 = 8004 frames are
        // 1000.5 ms, shown as 1.000. In the second case the cursor at 15999 is 1999.875 ms, shown
        // as 1.999.
        const char *a, *b, *c, *single;
        bool notEmpty;
    } cases[] = {
        {4003, 12007, 8000, "0:00:00.500", "0:00:01.500", "0:00:01.000", "0:00:01.000", true},
        {8, 8, 15999, "0:00:00.001", "0:00:00.001", "0:00:00.000", "0:00:01.999", false},
    };
    for (const Case& c : cases) {
        // Written straight into the document, so the displays still show the previous case until
        // event 8 is sent.
        d->selectionStart = c.start;
        d->selectionEnd = c.end;
        d->cursor = c.cursor;
        window_->log.clear();
        window_->OnEvent(8, 0, 0);
        EXPECT_EQ(window_->eventsFacet.timeQuad.text, c.a);
        EXPECT_EQ(window_->eventsFacet.timeQuad.valueB, c.b);
        EXPECT_EQ(window_->eventsFacet.timeQuad.valueC, c.c);
        EXPECT_EQ(window_->eventsFacet.timeDisplay.text, c.single);
        EXPECT_EQ(window_->eventsFacet.timeQuad.selectionNotEmpty, c.notEmpty);
        EXPECT_TRUE(window_->eventsFacet.timeQuad.enabled && window_->eventsFacet.timeDisplay.enabled);
        EXPECT_EQ(window_->eventsFacet.timeQuad.sampleRate, 8000);
        // 16000 frames at 8 frames per millisecond.
        EXPECT_EQ(window_->eventsFacet.timeDisplay.fileLengthMs, 2000);
        EXPECT_EQ(window_->log, Strings{}) << "event 8 leaves the command bar";
    }
    window_->eventsFacet.UpdateFileLengthStatus();
    EXPECT_EQ(window_->eventsFacet.timeQuad.valueD, "0:00:02.000");

    // An open speech window gets the start and end texts.
    auto speech = std::make_unique<LWindow>();
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(speech.get(), 300, 200, platform::kStyleTitled, false, nullptr));
    // The event writes into these fields by number, 1017 for the start and 1019 for the end, so
    // both must exist before it is sent.
    LTextInput::CreateAt(speech.get(), 1017, 0, 10, 10, 120);
    LTextInput::CreateAt(speech.get(), 1019, 0, 10, 40, 120);
    window_->eventsFacet.speechWindow = std::move(speech);
    d->selectionStart = 4003;
    d->selectionEnd = 12007;
    window_->OnEvent(8, 0, 0);
    char text[64];
    LTextField::GetText(window_->eventsFacet.speechWindow.get(), 1017, text, sizeof text);
    EXPECT_STREQ(text, "0:00:00.500");
    LTextField::GetText(window_->eventsFacet.speechWindow.get(), 1019, text, sizeof text);
    EXPECT_STREQ(text, "0:00:01.500");
    // The slot owns the window by now. It is taken down here, native window first and then the
    // object, so the main window goes into TearDown with an empty slot.
    window_->eventsFacet.speechWindow->DestroyWindow();
    window_->eventsFacet.speechWindow.reset();
}

TEST_F(MainDialogEvents, TypedTimesMoveTheSelectionOfTheActiveFile)
{
    KRFileWindow* file = OpenTwoSeconds();
    ASSERT_NE(file, nullptr);
    KREditDocument* d = file->Document();
    KREditableSndTimeQuad& quad = window_->eventsFacet.timeQuad;
    // Leaves the display as a finished entry in the pop-up would: three times in milliseconds, the
    // rate to convert them with, and the mark that an edit is waiting. The arguments go cursor,
    // start, end.
    auto typed = [&](int64_t cursor, int64_t start, int64_t end) {
        quad.sampleRate = 8000;
        quad.requestedCursorMs = cursor;
        quad.requestedStartMs = start;
        quad.requestedEndMs = end;
        quad.changed = true;
    };
    struct Case
    {
        const char* what;
        int64_t p1;
        bool playing;
        int32_t recorder;
        bool recordingStops;
        bool applied;
    } cases[] = {
        {"applied", 1, false, 0, true, true},
        {"p1 = 0 changes nothing", 0, false, 0, true, false},
        {"while a take records", 1, false, 1, true, false},
        {"playing: stopped first", 1, true, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to zero for each case, so a refused edit cannot pass or fail on the positions of
        // the one before.
        d->selectionStart = d->selectionEnd = d->cursor = 0;
        window_->playing = c.playing;
        window_->recorder = c.recorder;
        window_->recordingStops = c.recordingStops;
        // Frames at the middle of each millisecond: 1250 ms -> 10004.
        typed(1250, 250, 1250);
        window_->log.clear();
        // Scrub state that looks like a scrub in progress, with an arbitrary position, so the
        // event has something to clear.
        window_->commandGroupsFacet.scrubbing = true;
        window_->windowTabsFacet.scrubPosition = 77;
        window_->OnEvent(403, c.p1, 0);
        // The scrub state is checked just where the event gets past its early exits; for p1 = 0
        // and for a running take nothing is claimed about it.
        if (c.p1 == 1 && c.recorder == 0) {
            EXPECT_FALSE(window_->commandGroupsFacet.scrubbing) << "the idle scrub player leaves no scrub state";
            EXPECT_EQ(window_->windowTabsFacet.scrubPosition, 0);
        }
        if (c.applied) {
            EXPECT_EQ(d->cursor, 10004);
            // 250 ms are 2000 frames at 8 per millisecond, plus 4 for the middle of the
            // millisecond.
            EXPECT_EQ(d->selectionStart, 2004);
            EXPECT_EQ(d->selectionEnd, 10004);
            EXPECT_FALSE(quad.changed) << "the edit is applied once";
            EXPECT_EQ(quad.text, "0:00:00.250");
        } else {
            EXPECT_EQ(d->cursor, 0);
            EXPECT_EQ(d->selectionEnd, 0);
        }
        // This holds for all four cases: playback stopped for the edit is not started again
        // afterwards.
        EXPECT_FALSE(window_->playing);
    }
    // The middle of the last millisecond (16004) lies past the 16000 frames:
    // the end and the cursor stay at the file's end.
    window_->playing = false;
    window_->recorder = 0;
    typed(2000, 500, 2000);
    window_->OnEvent(403, 1, 0);
    // 500 ms become 4000 + 4 frames. The start lies well inside the file, so it keeps its
    // middle-of-millisecond offset while the end and the cursor are held at 16000.
    EXPECT_EQ(d->selectionStart, 4004);
    EXPECT_EQ(d->selectionEnd, 16000);
    EXPECT_EQ(d->cursor, 16000);
}

} // namespace
