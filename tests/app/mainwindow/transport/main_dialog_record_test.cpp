// Takes of the main window on the null input device with scripted input,
// written through the real cache sink into a temporary cache: the record
// command's start, the pre-roll, a failed start, microphone access, safe
// record mode, punch and roll's start, the record button per mode and the
// spectrum of the input.

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transport/record_aids.h"
#include "app/mainwindow/transport/record_dialogs.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/capture.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/audio/stream/test_sources.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// The rate of the documents made here; since positions count frames, it also serves as the length
// of one second.
constexpr int32_t kRate = 44100;
// Links the microphone in the device table with the script that supplies its samples.
constexpr uint32_t kMic = 50;

// The take's cache sink, slowed down on request (a disk that stalls).
class StallingSink : public AudioCacheSink
{
public:
    StallingSink(LCutListAudio* target, int32_t rate, uint8_t channels, std::atomic<bool>* stall)
        : AudioCacheSink(target, rate, channels), stall_(stall)
    {
    }
    // The delay comes before the real write, so the written count doesn't rise while the sink is
    // stalled.
    void Write(const float* buffer, LSoundTime frames) override
    {
        // exchange clears the flag while reading it, so one request delays one write only. The
        // flag falling back to false also tells the test that the recorder thread has entered the
        // three-second sleep.
        if (stall_->exchange(false))
            usleep(3000000);
        AudioCacheSink::Write(buffer, frames);
    }

private:
    // Points to the flag in the window. It is atomic because the test sets it while the recorder
    // thread reads and clears it.
    std::atomic<bool>* stall_;
};

// The main window with the take's cache sink slowed down on request (the
// real one on realSink) and a person's answers to the no-input dialog and
// the "Initializing Recorder" wait (initStep, one call per modal step).
class RecordDialog : public MainDialog
{
public:
    // The busy window's moment is noted instead of shown.
    struct BusyAnswer : ShownNotificationsDialogs
    {
        BusyAnswer(RecordDialog& w) : ShownNotificationsDialogs(w, w.notificationsFacet), window(w) {}
        void ShowRecorderBusyWindow() override
        {
            // Measured from stopBegan, which the test has to set just before it asks for the stop;
            // otherwise the difference means nothing.
            window.busyShownAfterMs = int64_t(MonotonicMilliseconds() - window.stopBegan);
        }
        RecordDialog& window;
    };
    RecordDialog()
    {
        recordFacet.SetDialogs(&answers_);
        notificationsFacet.SetDialogs(&busyAnswer);
    }
    // The answer objects are members and die before the MainDialog base, so both facets give up
    // their pointers first.
    ~RecordDialog() override
    {
        notificationsFacet.SetDialogs(nullptr);
        recordFacet.SetDialogs(nullptr);
    }
    std::atomic<bool> stall{false};
    // Off, takes go through the slowed-down sink; on, the window makes its usual sink. The overdub
    // test needs it on, because StallingSink is always a plain cache sink and never an overdub
    // one.
    bool realSink = false;
    uint64_t stopBegan = 0;
    // -1 means the busy window was never asked for, which is what a quick stop must leave.
    int64_t busyShownAfterMs = -1;
    BusyAnswer busyAnswer{*this};
    std::vector<std::string> noInputDialogs;
    // Returning true closes the wait and cancels the take, false goes on waiting. While it is
    // empty, the window's own step runs.
    std::function<bool()> initStep;

private:
    // Sits between the record code and the window's own dialogs. It changes the modal step, the
    // no-input question and the making of the sink, and passes the remaining calls on, so the code
    // under test still opens and closes the real wait window.
    struct Answers : MainDialogRecordDialogs
    {
        Answers(RecordDialog& window, MainDialogRecordDialogs& shown) : window(window), shown(shown) {}
        void OpenInitializingRecorder() override { shown.OpenInitializingRecorder(); }
        bool InitializingRecorderStep() override
        {
            return window.initStep ? window.initStep() : shown.InitializingRecorderStep();
        }
        void CloseInitializingRecorder() override { shown.CloseInitializingRecorder(); }
        bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                   uint8_t* channels) override
        {
            return shown.RunRecordFormatSearch(wantedRate, wantedChannels, rate, channels);
        }
        bool ShowNoAudioInputDialog(const char* deviceText) override
        {
            // The question is noted and answered with false at once; a test counts the entries to
            // see how often it was asked.
            window.noInputDialogs.push_back(deviceText);
            return false;
        }
        AudioCacheSink* MakeTakeSink(LCutListAudio* recorded) override
        {
            if (window.realSink)
                return shown.MakeTakeSink(recorded);
            // Rate and channels are taken from the list the take is recorded into, so sink and
            // list agree on the format.
            return new StallingSink(recorded, recorded->GetRate(), recorded->GetChannels(), &window.stall);
        }
        RecordDialog& window;
        MainDialogRecordDialogs& shown;
    };
    // shownRecordDialogs belongs to the MainDialog base, so it is already built when this member
    // takes a reference to it.
    Answers answers_{*this, shownRecordDialogs};
};

// Unlike the splice tests, these drive the record command itself. The input runs by its own clock,
// so the tests wait for states or frame counts with WaitFor instead of expecting exact take
// lengths.
class MainDialogRecord : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        // Microphone access is kept outside the fixture, so it is reset here and again in
        // TearDown; a refusal set by one test must not reach the next.
        pa::testing::ResetCaptureAuthorization();
        pa::Device out;
        out.id = 30;
        out.uid = "speakers";
        out.name = "Speakers";
        out.outputChannels = 2;
        pa::Device in;
        in.id = kMic;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        // The microphone is the last entry, and the failed start test relies on this when it
        // removes it with pop_back.
        table_ = {out, in};
        pa::testing::SetDeviceTable(&table_);
        // The script reads loud_ for every frame it delivers, so a test can switch between sine
        // and silence while a take is running.
        pa::testing::SetInputScript(kMic, [this](int64_t frame, int) {
            return loud_ ? float(0.5 * std::sin(double(frame) * 0.05)) : 0.0f;
        });
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        // Safe mode would refuse a stop by the user, so it is off unless a test turns it on.
        WriteSettingString(kSettingsCurrentUser, "Record", "Safe", "0");
        window_.notificationsFacet.recordDevice = {0, 0, 1};
        platform::headless::SetScreens({1920, 1080}, 1.0);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // Some tests end with a take still running. This is a stop by the program, which works in
        // safe record mode too, so it also ends a take that a user's stop could not.
        if (window_.notificationsFacet.recordingTarget)
            window_.StopRecording(false);
        window_.StopPlayback();
        // Recorder and player are destroyed while the window and the scripted devices still exist,
        // since they use both.
        window_.notificationsFacet.recorder.reset();
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        pa::testing::ResetCaptureAuthorization();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A sox-made mono document of seconds.
    KRFileWindow* OpenDocument(double seconds)
    {
        // The counter makes each file name new, so a loop can open a fresh document per case.
        const std::string path = folder_ + "/doc" + std::to_string(++opened_) + ".wav";
        const std::string make = "sox -n -r 44100 -c 1 -b 16 '" + path + "' synth " +
                                 std::to_string(seconds) + " sine 440 vol 0.3";
        EXPECT_EQ(system(make.c_str()), 0);
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        return window_.Documents().GetActiveFileWindow();
    }
    // Repeats the condition until it holds or 4000 rounds have passed, which is at least four
    // seconds if it never does. The condition may be evaluated several times per round, so it must
    // not change anything.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 4000 && !done(); ++i) {
            // Work that other threads hand to the main thread is carried out only when it is
            // dispatched, so a loop that merely slept would never see some of the awaited states.
            DispatchPendingEvents();
            platform::RunLoop::Step(false);
            if (!done())
                usleep(1000);
        }
        return done();
    }
    // Looks through every slot of the undo ring, whatever the current position, so a "Record" step
    // is found even if it isn't the newest one.
    static bool HasUndoNamed(KRFileWindow* w, const char* name)
    {
        const KREditDocument& d = *w->Document();
        for (uint32_t i = 0; i < kUndoRingSize; ++i)
            if (std::string(d.Slot(i).actionName) == name)
                return true;
        return false;
    }
    // 0 is voice activation, 1 overdub, 2 punch and roll and 3 the normal take, as the table in
    // the record button test shows.
    void SetMode(int32_t mode) { WriteRecordModeSetting(mode); }

    RecordDialog window_;
    std::vector<pa::Device> table_;
    bool loud_ = true;
    int opened_ = 0;
};

} // namespace

TEST_F(MainDialogRecord, NormalTakeRecordsThroughTheCacheSinkAndTheStopClearsTheTake)
{
    KRFileWindow* w = OpenDocument(5.0);
    ASSERT_NE(w, nullptr);
    const LSoundTime before = w->Length();
    SetMode(3);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 2) << "record at once";
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, w);
    EXPECT_TRUE(w->recording);
    // The view is locked for the length of the take; the stop has to release it, as checked below.
    EXPECT_TRUE(w->mainView.recordingLock);
    EXPECT_EQ(window_.notificationsFacet.statusText0, "Recording...");
    EXPECT_TRUE(HasUndoNamed(w, "Record"));
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmRecord", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RecNormal", 0), 1);
    ASSERT_NE(window_.recordFacet.cutListSink, nullptr);
    // Waits for half a second of audio, 22050 frames, so that the stop has a take of some length
    // to splice.
    ASSERT_TRUE(WaitFor([&] { return window_.recordFacet.cutListSink->GetFramesWritten() >= kRate / 2; }));
    // Read before the stop, while the recorder goes on writing. The document may therefore grow by
    // more than this number, but not by less.
    const LSoundTime written = window_.recordFacet.cutListSink->GetFramesWritten();

    ASSERT_TRUE(window_.StopTransport(true));
    EXPECT_EQ(window_.RecorderState(), 0);
    EXPECT_GE(w->Length() - before, written) << "the last splice sees the whole take";
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
    EXPECT_EQ(window_.recordFacet.cutListSink, nullptr);
    EXPECT_FALSE(w->recording);
    EXPECT_FALSE(w->mainView.recordingLock);
    // The recorded list is emptied after the splice, so the next take starts with a list of its
    // own.
    EXPECT_EQ(window_.notificationsFacet.recordingEditList.GetLength(), 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RecordStop", 0), 1);
    EXPECT_EQ(window_.busyShownAfterMs, -1) << "a quick stop shows no busy window";
}

TEST_F(MainDialogRecord, StopThatTakesLongShowsRecorderIsBusyAfterTwoSeconds)
{
    KRFileWindow* w = OpenDocument(2.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 2);
    // The take must already be writing before the stall is requested, so that the delay hits a
    // running recorder.
    ASSERT_TRUE(WaitFor([&] { return window_.recordFacet.cutListSink->GetFramesWritten() > 0; }));
    window_.stall = true;
    ASSERT_TRUE(WaitFor([&] { return !window_.stall.load(); }))
        << "the recorder thread is in a stalled write";
    // The clock starts once the thread is inside its three-second sleep. The stop has to wait for
    // that write to end, which leaves time for the busy window to appear after two seconds.
    window_.stopBegan = MonotonicMilliseconds();
    ASSERT_TRUE(window_.StopRecording(false));
    EXPECT_GE(window_.busyShownAfterMs, 2000);
    // Anything from three seconds on would mean that the window came only after the stalled write
    // was over, when it is of no more use.
    EXPECT_LT(window_.busyShownAfterMs, 3000);
    EXPECT_EQ(window_.RecorderState(), 0);
    EXPECT_EQ(window_.notificationsFacet.busyWindow, nullptr) << "closed when the stop is done";
}

TEST_F(MainDialogRecord, FailedStartLeavesNoRecordUndoStepAndNoTake)
{
    KRFileWindow* w = OpenDocument(2.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    // The device layer holds a pointer to this vector, so the removal takes effect without setting
    // the table again.
    table_.pop_back(); // the mic is gone: no input device opens
    window_.recordFacet.RecordCommand();
    EXPECT_EQ(window_.noInputDialogs.size(), 1u);
    EXPECT_EQ(window_.RecorderState(), 0);
    EXPECT_FALSE(HasUndoNamed(w, "Record"));
    // The document was only just opened, so an undo step of whatever name would have come from the
    // failed start.
    EXPECT_FALSE(w->Document()->CanUndo());
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
    EXPECT_EQ(window_.recordFacet.cutListSink, nullptr);
    EXPECT_TRUE(window_.notificationsFacet.recordingSink->HasFailed()) << "a null sink";
    EXPECT_EQ(window_.notificationsFacet.recordingEditList.GetLength(), 0);
    EXPECT_FALSE(window_.frameFacet.recordingInProgress);
    EXPECT_FALSE(w->recording);
    EXPECT_FALSE(w->mainView.recordingLock);
    // The usage count rises only with a take that really starts, compared with 1 after the normal
    // take.
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmRecord", 0), 0);
}

TEST_F(MainDialogRecord, PreRollShowsEachSecondThenStartsOneSecondAfterTheLast)
{
    struct Case
    {
        int32_t count;
        std::vector<std::string> shown; // one entry per second, from the command on
    };
    // Counts of 0 and below still show one number and last one second: -2 shows "-2" once and then
    // the take starts, it doesn't go on to -3.
    const Case cases[] = {{3, {"3", "2", "1"}}, {1, {"1"}}, {0, {"0"}}, {-2, {"-2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        KRFileWindow* w = OpenDocument(2.0);
        ASSERT_NE(w, nullptr);
        SetMode(3);
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Preroll", "1");
        WriteSettingInt("Recorder", "PrerollCount", c.count);
        window_.recordFacet.RecordCommand();
        std::vector<std::string> shown;
        for (size_t second = 0; second < c.shown.size(); ++second) {
            // Checked before each tick, so the last number is still on view with the recorder
            // idle, and only the tick after it starts the take.
            EXPECT_TRUE(window_.commandGroupsFacet.countdownRunning);
            EXPECT_EQ(window_.RecorderState(), 0) << "no take before the countdown ends";
            EXPECT_TRUE(w->mainView.countdownShown);
            shown.push_back(w->mainView.countdownText);
            // The timer is called directly, so the countdown needs no real time.
            window_.notificationsFacet.OnTimer(10); // one second
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(window_.RecorderState(), 2) << "the take starts one second after the last number";
        EXPECT_FALSE(window_.commandGroupsFacet.countdownRunning);
        EXPECT_FALSE(w->mainView.countdownShown);
        // The take of this case must end before the next one can start its own countdown.
        ASSERT_TRUE(window_.StopRecording(false));
    }
}

TEST_F(MainDialogRecord, StartFlagsFollowTheModeAndTheThresholdIsLimited)
{
    // Voice activation waits (state 1) on quiet input; the other modes record
    // at once (state 2).
    loud_ = false;
    struct Case
    {
        int32_t mode;
        int32_t state;
    };
    // The same silent input serves both modes, so the different states come from the start flags
    // alone.
    for (const Case c : {Case{0, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.mode);
        KRFileWindow* w = OpenDocument(1.0);
        ASSERT_NE(w, nullptr);
        SetMode(c.mode);
        window_.recordFacet.RecordCommand();
        EXPECT_EQ(window_.RecorderState(), c.state);
        ASSERT_TRUE(window_.StopRecording(false));
    }
    // A threshold above 127 is limited; voice activation then never fires
    // even on loud input.
    loud_ = true;
    // 400 lies above the highest threshold of 127, a level that the loud sine does not reach.
    WriteSettingInt("Recorder", "Threshold", 400);
    KRFileWindow* w = OpenDocument(1.0);
    ASSERT_NE(w, nullptr);
    SetMode(0);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 1);
    // Gives the recorder 200 ms of loud input in which to fire wrongly. The events are dispatched
    // afterwards so that such a change would be visible in the next line.
    usleep(200000);
    DispatchPendingEvents();
    EXPECT_EQ(window_.RecorderState(), 1);
    // Threshold -24 with loud input starts recording.
    ASSERT_TRUE(window_.StopRecording(false));
    WriteSettingInt("Recorder", "Threshold", -24);
    // The threshold is read when a take starts, so the waiting take had to be stopped and a new
    // one started for -24 to count.
    window_.recordFacet.RecordCommand();
    EXPECT_TRUE(WaitFor([&] { return window_.RecorderState() == 2; }));
}

TEST_F(MainDialogRecord, MicrophoneDenialAsksOnceAndAGrantRunsTheCommandAgain)
{
    KRFileWindow* w = OpenDocument(1.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    pa::testing::SetCaptureAuthorization(pa::MediaKind::kAudio, pa::kAccessDenied, false);
    window_.recordFacet.RecordCommand();
    // Stays true while the answer is outstanding. The command has returned without a take, since
    // it doesn't wait for the answer.
    EXPECT_TRUE(window_.recordFacet.microphoneAsked);
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
    // The refusal arrives through the main thread's events, so it has to be waited for even though
    // it is already decided.
    ASSERT_TRUE(WaitFor([&] { return !window_.recordFacet.microphoneAsked; })) << "the refusal arrives";
    EXPECT_EQ(window_.RecorderState(), 0) << "a refusal starts nothing";

    pa::testing::SetCaptureAuthorization(pa::MediaKind::kAudio, pa::kAccessNotDetermined, true);
    // The earlier refusal has cleared the flag, so this command is able to ask again.
    window_.recordFacet.RecordCommand();
    EXPECT_TRUE(window_.recordFacet.microphoneAsked);
    // The system records the grant before it answers.
    pa::testing::SetCaptureAuthorization(pa::MediaKind::kAudio, pa::kAccessAuthorized, true);
    // No further record command is given here: the take starts because the granted access runs the
    // waiting command.
    ASSERT_TRUE(WaitFor([&] { return window_.RecorderState() == 2; }));
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, w);
    EXPECT_FALSE(window_.recordFacet.microphoneAsked);
}

TEST_F(MainDialogRecord, SafeRecordModeAnswersAUserStopOnlyWithTheCallout)
{
    KRFileWindow* w = OpenDocument(1.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    WriteSettingString(kSettingsCurrentUser, "Record", "Safe", "1");
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 2);
    // true stands for a stop by the user. In safe mode it returns false and leaves the recorder
    // alone, while StopRecording(false) below goes through.
    EXPECT_FALSE(window_.StopTransport(true));
    EXPECT_EQ(window_.RecorderState(), 2) << "the take goes on";
    ASSERT_EQ(window_.recordFacet.playerCallouts.size(), 1u);
    // A callout is kept as the button's number, the title and the text, separated by bars.
    EXPECT_EQ(window_.recordFacet.playerCallouts[0], "113|Safe Record Mode Enabled|Press To Stop Recording");
    EXPECT_EQ(ReadSettingInt("UsageStatsChoice", "CfmRrdStop", 0), 1);
    EXPECT_TRUE(window_.StopRecording(false)) << "a stop by the program still works";
    EXPECT_EQ(window_.RecorderState(), 0);
}

TEST_F(MainDialogRecord, SafeRecordModeBlocksEditsOnlyDuringATakeWithThePanel)
{
    struct Case
    {
        const char* name;
        const char* safe;
        bool panel, record, pause;
        bool blocked;
    };
    // All three conditions are needed together: safe mode on, a player panel present and a take
    // that has begun. A paused take counts as well, because it can still be resumed.
    const Case cases[] = {
        {"no take", "1", true, false, false, false},
        {"recording", "1", true, true, false, true},
        {"paused", "1", true, true, true, true},
        {"safe mode off", "0", true, true, false, false},
        {"no player panel", "1", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = OpenDocument(1.0);
        ASSERT_NE(w, nullptr);
        SetMode(3);
        WriteSettingString(kSettingsCurrentUser, "Record", "Safe", c.safe);
        // The panel is made or removed for each case, since the window and what earlier cases left
        // in it are shared.
        if (c.panel)
            window_.refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
        else
            window_.refreshFacet.playerPanel.reset();
        // Callouts collect over the whole life of the window, so the list is emptied to show only
        // this case's own.
        window_.recordFacet.playerCallouts.clear();
        if (c.record) {
            window_.recordFacet.RecordCommand();
            ASSERT_EQ(window_.RecorderState(), 2);
            if (c.pause) {
                // The recorder is paused directly, without the command, so the window's flag for
                // it is set by hand.
                window_.recordFacet.PauseRecorder();
                window_.commandGroupsFacet.recordingPaused = true;
            }
        }
        EXPECT_EQ(window_.recordFacet.IsBlockedBySafeRecordMode(), c.blocked);
        EXPECT_EQ(window_.recordFacet.playerCallouts,
                  c.blocked
                      ? std::vector<std::string>{"113|Safe Record Mode Enabled|Action can't be completed."}
                      : std::vector<std::string>{});
        // Only the cases that recorded have a take to end; the "no take" case has no target
        // document.
        if (window_.notificationsFacet.recordingTarget)
            window_.StopRecording(false);
    }
}

TEST_F(MainDialogRecord, BeatMarksAskedDuringATakeWaitForTheStop)
{
    KRFileWindow* w = OpenDocument(1.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 2);
    window_.layoutFacet.SetBeatMarks(true);
    char value[kSettingTextSize];
    // The default "absent" comes back only if the setting has never been written, which shows that
    // the request was put off and not stored early.
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "absent", value);
    EXPECT_STREQ(value, "absent");
    EXPECT_FALSE(w->mainView.showBeatMarks);
    ASSERT_TRUE(window_.StopRecording(false));
    // The stop carries out the request that was kept during the take and then clears it, so it
    // isn't applied a second time.
    EXPECT_TRUE(w->mainView.showBeatMarks);
    EXPECT_FALSE(window_.recordFacet.beatMarksRequested);
}

TEST_F(MainDialogRecord, PunchAndRollNeedsASelectionAndWithoutPreRollRecordsAtOnce)
{
    KRFileWindow* w = OpenDocument(3.0);
    ASSERT_NE(w, nullptr);
    SetMode(2);
    // Start and end are equal, so this is just a cursor at one second and there is nothing to
    // punch into.
    window_.SetActiveSelection(w, kRate, kRate, kRate);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.recordFacet.cursorTips.size(), 1u);
    EXPECT_EQ(window_.recordFacet.cursorTips[0],
              "Please select the audio region that you would like to record over to use Punch and Roll");
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
    EXPECT_EQ(window_.frameFacet.RecordMode(), 2);

    // With no seconds of playback before the punch-in there is no phase 1, and the command goes
    // directly to the take in phase 2.
    WriteSettingInt("PunchAndRoll", "PlaybackBefore", 0);
    window_.SetActiveSelection(w, kRate, 2 * kRate, kRate);
    window_.recordFacet.RecordCommand();
    EXPECT_EQ(window_.playFacet.punchPhase, 2);
    EXPECT_EQ(window_.RecorderState(), 2);
    EXPECT_EQ(window_.playFacet.punchPositions[2], kRate);
    EXPECT_EQ(window_.playFacet.punchPositions[3], 2 * kRate);
    EXPECT_EQ(window_.notificationsFacet.punchOutMode, 1) << "RecordMode 0 without clips of type 1";
    // The command ran twice, but the one refused for want of a selection isn't counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "PnRRecord", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RecPunch", 0), 1);
}

TEST_F(MainDialogRecord, RecordButtonFollowsTheModeAndImagesGoOnlyWhenTheyChange)
{
    window_.refreshFacet.playerPanel = std::make_unique<KRPlayerPanel>();
    // This text is the button's own tip. The normal mode has to bring it back after the other
    // modes have replaced it.
    window_.refreshFacet.playerPanel->SetButtonInfo(118, "Record (F5)", 150);
    // "Xcqd" is decided once per process: whichever way, every mode follows it.
    int32_t recordingImages = -1;
    struct Case
    {
        int32_t mode;
        const char* tip;
        int32_t idle, recording, recordingXcqd;
    };
    // Mode 7 is none of the known ones and gets the look of the normal mode.
    const Case cases[] = {{0, "Voice Activated", 2089, 2090, 2095},
                          {1, "Overdub", 2085, 2086, 2093},
                          {2, "Punch and Roll", 2087, 2088, 2094},
                          {3, "Record (F5)", 2072, 2073, 2097},
                          {7, "Record (F5)", 2072, 2073, 2097}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        window_.recordFacet.UpdateRecordButtonForMode(false);
        // The entry is looked up once and read again after the second update, so the panel must
        // change it in place and not replace it.
        const KRPlayerButtonInfo* info = window_.refreshFacet.playerPanel->FindInfo(118);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->toolTip, c.tip);
        EXPECT_EQ(info->image, c.idle);
        window_.recordFacet.UpdateRecordButtonForMode(true);
        if (recordingImages < 0)
            recordingImages = info->image == c.recordingXcqd ? 1 : 0;
        EXPECT_EQ(info->image, recordingImages ? c.recordingXcqd : c.recording);
        // The choice of images is also checked apart from the window, for both sets, since the
        // window can show only one of them in a process.
        EXPECT_EQ(RecordButtonLookFor(c.mode, false).recordingImage, c.recording);
        EXPECT_EQ(RecordButtonLookFor(c.mode, true).recordingImage, c.recordingXcqd);
    }
    // An image goes to the button only when it differs from the one shown.
    KRPlayerPanel& panel = *window_.refreshFacet.playerPanel;
    const uint32_t sent = panel.imagesSent;
    // The first call changes the image and sends it. The repeat returns false and sends nothing,
    // so the count rises by one and not by two.
    EXPECT_TRUE(panel.SetButtonImage(118, 4242));
    EXPECT_FALSE(panel.SetButtonImage(118, 4242));
    EXPECT_EQ(panel.imagesSent, sent + 1);
    EXPECT_FALSE(panel.SetButtonImage(999, 4242)) << "no such button";
}

TEST_F(MainDialogRecord, SpectrumOfSilenceIsAllOffAndOfABinSineFollowsTheWindow)
{
    // A sine at bin 64 with amplitude 0.5 on channel 0, silence on channel 1.
    // With the transform scaled by 1/4096 the bin holds A/2 times the
    // window's mean: Hann 0.5 -> 0.125, Hamming 0.54 -> 0.135; the byte is
    // 20 log10 of that over 0.70710677.
    std::vector<float> samples(4096 * 2, 0.0f);
    // The samples are interleaved, so only even positions are filled and channel 1 stays silent.
    // Exactly 64 periods fit into the 4096 frames, which puts the tone in the middle of bin 64.
    for (int i = 0; i < 4096; ++i)
        samples[size_t(i) * 2] = float(0.5 * std::cos(2.0 * M_PI * 64.0 * i / 4096.0));
    struct Case
    {
        int32_t windowType;
        int expected;
    };
    // Hann gives 20 log10(0.17678) = -15.05, rounded to -15, and Hamming 20 log10(0.19092) =
    // -14.38, rounded to -14. The two windows thus differ by one step, enough to show that the
    // setting is followed.
    for (const Case c : {Case{1, int(std::lround(20 * std::log10(0.125 / 0.70710677)))},
                         Case{0, int(std::lround(20 * std::log10(0.135 / 0.70710677)))}}) {
        SCOPED_TRACE(c.windowType);
        WriteSettingInt("FFTTest", "FFTWindowType", c.windowType);
        std::vector<SpectrumLevels> out;
        ComputeFftSpectrum("FFTTest", LSoundSource(new TestBufferSource(kRate, 2, samples)), &out);
        ASSERT_EQ(out.size(), 2u);
        // A transform of 4096 real samples yields 2048 levels, one for each bin below half the
        // sample rate.
        ASSERT_EQ(out[0].size(), 2048u);
        EXPECT_EQ(out[0][64], c.expected);
        // 129 is the unsigned form of -127, the lowest level, which stands for "off".
        for (int8_t b : out[1])
            ASSERT_EQ(uint8_t(b), 129);
    }
    std::vector<SpectrumLevels> silent;
    ComputeFftSpectrum("FFTTest",
                       LSoundSource(new TestBufferSource(kRate, 1, std::vector<float>(4096, 0.0f))), &silent);
    ASSERT_EQ(silent.size(), 1u);
    for (int8_t b : silent[0])
        ASSERT_EQ(uint8_t(b), 129);
    EXPECT_EQ(uint8_t(SpectrumLevelByte(0.0)), 129);
    // 1e9 works out at about 183 dB, which doesn't fit into a signed byte and is limited to 127
    // instead of wrapping round to a negative level.
    EXPECT_EQ(SpectrumLevelByte(1e9), 127);
    // 1e-7 works out at about -137 dB and falls to the same level as exact silence.
    EXPECT_EQ(uint8_t(SpectrumLevelByte(1e-7)), 129) << "below -126 dB";
}

// Voice activation hands the recorder its silence hold: a take falls back to
// waiting after that much quiet. Every other mode holds for 216,000,000 ms,
// so a second of quiet leaves it recording.
TEST_F(MainDialogRecord, OnlyVoiceActivationFallsBackToWaitingAfterItsSilenceHold)
{
    // The setting is written once for both modes, so mode 3 shows that it is ignored outside voice
    // activation.
    WriteSettingInt("Recorder", "VorDeactivateDelay", 300);
    for (const int32_t mode : {0, 3}) {
        SCOPED_TRACE(mode);
        // The previous pass ended with silent input; without this, voice activation would never
        // start recording in a later pass.
        loud_ = true;
        KRFileWindow* w = OpenDocument(1.0);
        ASSERT_NE(w, nullptr);
        SetMode(mode);
        window_.recordFacet.RecordCommand();
        ASSERT_TRUE(WaitFor([&] { return window_.RecorderState() == 2; }));
        ASSERT_NE(window_.recordFacet.cutListSink, nullptr);
        AudioCacheSink* sink = window_.recordFacet.cutListSink;
        // At least one write must have happened before the input turns quiet, so the fallback is
        // seen from a take that has really begun.
        ASSERT_TRUE(WaitFor([&] { return sink->GetFramesWritten() > 0; }));
        loud_ = false;
        const LSoundTime quietFrom = sink->GetFramesWritten();
        if (mode == 0) {
            EXPECT_TRUE(WaitFor([&] { return window_.RecorderState() == 1; }));
        } else {
            // One more second of written frames is over three times the 300 ms delay, so a hold
            // that wrongly applied here would already have ended the recording state.
            ASSERT_TRUE(WaitFor([&] { return sink->GetFramesWritten() >= quietFrom + kRate; }));
            EXPECT_EQ(window_.RecorderState(), 2);
        }
        ASSERT_TRUE(window_.StopRecording(false));
    }
}

// The first take waits for the cache scan; closing the wait cancels the take.
TEST_F(MainDialogRecord, FirstTakeWaitsForTheCacheScanAndClosingTheWaitCancelsIt)
{
    KRFileWindow* w = OpenDocument(1.0);
    ASSERT_NE(w, nullptr);
    SetMode(3);
    // A cache file whose side file is locked holds the scan up.
    std::string path = GetCacheFilePath(7, ".aud");
    ASSERT_EQ(system(("touch '" + std::string(path) + "'").c_str()), 0);
    path = GetCacheFilePath(7, ".audinfo");
    // A flock lock belongs to this opened file, so it also holds up the scan thread of the same
    // process, which opens the side file for itself.
    const int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    window_.realSink = true;
    for (const bool closeWait : {true, false}) {
        SCOPED_TRACE(closeWait);
        // In the second pass the lock is still held from the first, and taking it again through
        // the same descriptor succeeds at once.
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        // The scan is started before the record command, so the command is sure to find it running
        // and has to wait.
        window_.lifeFacet.scanCacheThread.Start(kThreadPriorityLow);
        ASSERT_TRUE(window_.lifeFacet.scanCacheThread.IsRunning());
        int steps = 0;
        window_.initStep = [&] {
            ++steps;
            if (closeWait)
                return true;
            // The lock is given up in the third step only, so the wait is known to last over
            // several steps; the short sleeps then let the scan thread finish.
            if (steps == 3)
                flock(fd, LOCK_UN);
            usleep(5000);
            return false;
        };
        window_.recordFacet.RecordCommand();
        ASSERT_GE(steps, 1) << "the take waited";
        // The wait window has to be gone on both ways out, after a cancel as well as after the
        // scan has ended.
        EXPECT_EQ(window_.shownRecordDialogs.initializingRecorder, nullptr) << "the wait is closed";
        if (closeWait) {
            // The first true ends the wait at once, without asking again.
            EXPECT_EQ(steps, 1);
            EXPECT_EQ(window_.RecorderState(), 0);
            EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
            EXPECT_EQ(window_.recordFacet.cutListSink, nullptr);
            EXPECT_FALSE(HasUndoNamed(w, "Record"));
            EXPECT_FALSE(w->mainView.recordingLock);
            // The cancel stops the take but not the scan, which still hangs on the lock. It must
            // have ended before the second pass starts the thread again.
            window_.lifeFacet.scanCacheThread.StopAndWait();
        } else {
            EXPECT_GE(steps, 3);
            EXPECT_FALSE(window_.lifeFacet.scanCacheThread.IsRunning());
            EXPECT_EQ(window_.RecorderState(), 2);
            ASSERT_TRUE(window_.StopRecording(false));
        }
    }
    // The step function refers to the file descriptor and to a counter of a finished loop pass, so
    // it is removed before either could be used again.
    window_.initStep = nullptr;
    close(fd);
}

// An overdub take writes through the overdub sink, made over two playback
// streams of the window; the document plays beside the take. Without audio
// in the window there is nothing to overdub and no take starts.
TEST_F(MainDialogRecord, OverdubRecordsThroughTheOverdubSinkOverTwoStreamsOfTheWindow)
{
    window_.realSink = true;
    KRFileWindow* w = OpenDocument(3.0);
    ASSERT_NE(w, nullptr);
    SetMode(1);
    window_.recordFacet.RecordCommand();
    ASSERT_EQ(window_.RecorderState(), 2);
    ASSERT_NE(window_.recordFacet.overdubSink, nullptr);
    // Both pointers lead to the same sink, so code that knows only the cache sink still splices an
    // overdub take.
    EXPECT_EQ(static_cast<AudioCacheSink*>(window_.recordFacet.overdubSink), window_.recordFacet.cutListSink);
    EXPECT_FALSE(window_.recordFacet.overdubSink->playbackStream.IsEmpty());
    EXPECT_FALSE(window_.recordFacet.overdubSink->mixingStream.IsEmpty());
    // Playing and mixing need a stream each; the test makes sure that one stream isn't handed out
    // twice.
    EXPECT_NE(window_.recordFacet.overdubSink->playbackStream.Get(),
              window_.recordFacet.overdubSink->mixingStream.Get());
    EXPECT_TRUE(window_.playFacet.transportPressed[111]);
    EXPECT_TRUE(window_.playFacet.transportPressed[118]);
    EXPECT_EQ(ReadSettingInt("UsageStats", "RecOverdub", 0), 1);
    ASSERT_TRUE(WaitFor([&] { return window_.recordFacet.cutListSink->GetFramesWritten() > 0; }));
    ASSERT_TRUE(window_.StopRecording(false));
    // The pointer follows the life of the take and must be gone after the stop, or the next take
    // could find a released sink.
    EXPECT_EQ(window_.recordFacet.overdubSink, nullptr);

    // The new, empty document becomes the active one, so the next record command applies to it and
    // not to the file recorded before.
    window_.saveFacet.NewFile(true);
    KRFileWindow* empty = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(empty, w);
    window_.recordFacet.RecordCommand();
    EXPECT_EQ(window_.RecorderState(), 0);
    EXPECT_EQ(window_.notificationsFacet.recordingTarget, nullptr);
    // The count stays at the 1 of the first take, since the refused start isn't counted.
    EXPECT_EQ(ReadSettingInt("UsageStats", "RecOverdub", 0), 1);
}
