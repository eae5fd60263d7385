// The main window following the player and the recorder: the play-cursor
// tick, meter bytes, the level and disk warnings of a take, the numbered
// timers on the main loop, the device-unplugged message, and real reports
// from a player and a recorder on null devices reaching the main thread.

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

using Call = MainDialog::TransportCall;

// What a person and the machine answer the reports: counted here; the free
// space and the stop reason are the real ones unless a case sets them.
struct Answers : MainDialogNotificationsDialogs
{
    // Both arguments are kept as references, so the window's own dialogs and its offMain counter
    // must outlive this object.
    Answers(MainDialogNotificationsDialogs& real, int& offMain) : real(real), offMain(offMain) {}
    uint64_t WorkingFolderFreeSpace() override
    {
        offMain += platform::RunLoop::IsMainThread() ? 0 : 1;
        ++diskChecks;
        // Zero stands for "ask the real disk", so a case cannot script an entirely full disk
        // through this field. The verdict for 0 free bytes is tested on DiskCheckVerdict directly.
        return freeSpace ? freeSpace : real.WorkingFolderFreeSpace();
    }
    void ShowRecorderBusyWindow() override { ++busyWindows; }
    // Here the mark for "ask the real player" is -1, since 0 is a reason that a case scripts for
    // an ordinary stop.
    int32_t PlayerStopReason() override { return stopReason >= 0 ? stopReason : real.PlayerStopReason(); }
    void ShowLowDiskStopBox() override { ++diskStopBoxes; }
    int ShowRecorderErrorBox(const char* text) override
    {
        // The text is copied into a string, so the caller's buffer may go once the call returns.
        errorBoxes.push_back(text);
        return errorBoxAnswer;
    }
    MainDialogNotificationsDialogs& real;
    int& offMain;
    std::vector<std::string> errorBoxes;
    int32_t stopReason = -1;
    uint64_t freeSpace = 0;
    int busyWindows = 0;
    // An answer of 1 opens the options; the default of 2 does not, so a failed take posts no
    // command unless a case asks for it.
    int errorBoxAnswer = 2;
    int diskChecks = 0, diskStopBoxes = 0;
};

// The main window with the transport seam and its neighbours answered here.
class NotifyDialog : public MainDialog
{
public:
    NotifyDialog() { notificationsFacet.SetDialogs(&answers); }
    // The teardown's reports must not reach the answers gone before it.
    ~NotifyDialog() override { notificationsFacet.SetDialogs(nullptr); }
    // Calls are written down and not passed on to MainDialog, so no real transport action follows
    // from a timer or a report. Calls made off the main thread are counted, and tests expect that
    // count to be 0.
    void CallTransport(TransportCall call, int value) override
    {
        calls.push_back(call);
        offMain += platform::RunLoop::IsMainThread() ? 0 : 1;
        // The state is copied at the moment of the call, because a failing take clears both the
        // flag and the list soon after. Looking at them once the report is over would show false
        // and 0 and prove nothing about the order.
        if (call == Call::kUpdateRecordModeUi && notificationsFacet.recordingTarget)
            placedWhileRecording.push_back({notificationsFacet.recordingTarget->recording,
                                            notificationsFacet.recordingEditList.GetLength()});
        (void)value;
    }
    // The stop is reported as done, but the window's recording flag is left alone, so the tests
    // clear that flag themselves.
    bool StopRecording(bool user) override
    {
        stops.push_back(user);
        return true;
    }
    int32_t RecorderState() override
    {
        // A negative value hands the question to the real recorder; 0 and above are scripted
        // states.
        return recorderState >= 0 ? recorderState : MainDialog::RecorderState();
    }
    int32_t GuideStep() override { return guide; }
    void UpdatePauseScrubButton() override { ++pauseButtonRefreshes; }
    void OnCommand(int command, int) override { commands.push_back(command); }
    int Count(TransportCall call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    // The view is made to span the whole sound, so the length divided by mainView.width gives the
    // frames per pixel that the tick tests work from. A length of 0 gives the empty document into
    // which a take records.
    KRFileWindow* AddWindow(int32_t rate, uint8_t channels, LSoundTime length)
    {
        creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", nullptr));
        KRFileWindow* w = creationFacet.GetActiveFileWindow();
        w->Document()->sound.SetFormat(rate, channels);
        w->Document()->sound.InsertSilence(0, length);
        w->Document()->viewStart = 0;
        w->Document()->viewEnd = length;
        return w;
    }
    // The facet's timer number is turned into the run loop's own source first, since the loop
    // knows nothing of numbers such as 6 or 13.
    int64_t TimerMs(uint32_t id) const
    {
        return platform::RunLoop::TimerRemainingMs(notificationsFacet.timers.TimerSource(id));
    }

    std::vector<TransportCall> calls;
    std::vector<bool> stops;
    std::vector<std::pair<bool, LSoundTime>> placedWhileRecording;
    int32_t recorderState = -1;
    int32_t guide = 0;
    std::vector<int> commands;
    int pauseButtonRefreshes = 0, offMain = 0;
    Answers answers{shownNotificationsDialogs, offMain};
};

// Each round delivers posted events, gives the run loop one turn without blocking and then rests
// for half a millisecond. 20000 rounds make at least ten seconds before it gives up. The condition
// is called several times a round and once more for the result, so it should only look and change
// nothing.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 20000 && !done(); ++i) {
        DispatchPendingEvents();
        platform::RunLoop::Step(false);
        if (!done())
            usleep(500);
    }
    return done();
}

class MainDialogNotifications : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox comes first, so the setting written further down lands in it. The audio
        // layer is reset before the device table is handed over.
        ShellSandbox::SetUp();
        pa::testing::ResetAll();
        pa::Device out;
        out.id = 30;
        out.uid = "speakers-uid";
        out.name = "Speakers";
        out.outputChannels = 2;
        pa::Device mme;
        mme.id = 31;
        // This device's uid is a bracketed label. When it is the one lost, the unplugged message
        // is expected to leave the name empty, although the device has the name "Desk".
        mme.uid = "[MME] Default Playback Device";
        mme.name = "Desk";
        mme.outputChannels = 2;
        pa::Device in;
        in.id = 50;
        in.uid = "mic";
        in.name = "Mic";
        in.inputBuffers.push_back({2, {}});
        table_ = {out, mme, in};
        // The address of the member is passed, so the table must stay in place until TearDown
        // takes it back.
        pa::testing::SetDeviceTable(&table_);
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "0");
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The presenter and the device table both point into this fixture, so they are withdrawn
        // before it goes. Events and loop work still waiting are then run off, so that nothing
        // from this test is left for the next.
        platform::SetAlertPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
};

// The message texts are compared whole, so a change of a single character in the program has to be
// made here too.
constexpr const char* kTooLoud =
    "Warning: The recording was too loud with samples above 0dB. It may be distorted "
    "when saved to file. To fix this, adjust the input volume.";
constexpr const char* kIncrease = "Suggestion: Try increasing the recording level to have better quality.";
constexpr const char* kQuiet =
    "Recording was very quiet. If recording is not working, try changing the device or "
    "recording volume in Options";
constexpr const char* kLowDisk = "You are running out of disk space. You can change your working folder to a "
                                 "different drive in order to be able to keep recording.";

// The count grows with each value stored, so it ends as the number of channels. The list must fit
// the levels array.
LRecorderLevels Levels(std::initializer_list<float> db)
{
    LRecorderLevels levels;
    for (float v : db)
        levels.levels[levels.count++] = v;
    return levels;
}

} // namespace

// The cases describe one fifth of the time a pixel lasts, held between 20 and 200, with 1 added
// where the result divides by five. At 44100, 13230 frames are 300 ms, a fifth is 60, and 60
// becomes 61. At 1000, 130 frames give 26, which stays. A rate of zero or below gives the shortest
// interval, 21.
TEST_F(MainDialogNotifications, TickIntervalLiesBetween21And201AndIsNeverAMultipleOfFive)
{
    // At 1000 frames a second d is the frames per pixel over 5.
    struct Case
    {
        int64_t framesPerPixel;
        int32_t rate;
        uint32_t interval;
    } cases[] = {
        {100, 1000, 21},  {105, 1000, 21},   {110, 1000, 22},     {125, 1000, 26},    {130, 1000, 26},
        {995, 1000, 199}, {1000, 1000, 201}, {2000, 1000, 201},   {0, 1000, 21},      {500, 0, 21},
        {500, -1, 21},    {2205, 44100, 21}, {44100, 44100, 201}, {13230, 44100, 61},
    };
    for (const Case& c : cases) {
        const uint32_t got = MainDialogNotificationsFacet::PlayCursorTickInterval(c.framesPerPixel, c.rate);
        EXPECT_EQ(got, c.interval) << c.framesPerPixel << " at " << c.rate;
        EXPECT_NE(got % 5, 0u);
    }
    // Frames per pixel: halves away from zero, 0 without a width.
    EXPECT_EQ(MainDialogNotificationsFacet::FramesPerPixel(1050, 100), 11);
    EXPECT_EQ(MainDialogNotificationsFacet::FramesPerPixel(1049, 100), 10);
    // A window that has no width yet gives 0 frames a pixel, which the {0, 1000} case above turns
    // into 21, so no division by zero arises on the way.
    EXPECT_EQ(MainDialogNotificationsFacet::FramesPerPixel(441000, 0), 0);
    // A window: 10 s at 44100 over 1000 pixels is 441 frames, 10 ms a pixel, d = 2.
    NotifyDialog window;
    KRFileWindow* w = window.AddWindow(44100, 2, 441000);
    w->mainView.width = 1000;
    EXPECT_EQ(MainDialogNotificationsFacet::PlayCursorTickInterval(w), 21u);
    // 100 s over 100 pixels: 1 s a pixel, d = 200 -> 201.
    w->Document()->viewEnd = 4410000;
    w->mainView.width = 100;
    EXPECT_EQ(MainDialogNotificationsFacet::PlayCursorTickInterval(w), 201u);
    EXPECT_EQ(MainDialogNotificationsFacet::PlayCursorTickInterval(nullptr), 21u);
}

// The meter holds a signed byte from -127 to 127, with -127 as its bottom. Seen unsigned that
// bottom is 256 - 127 = 129, the value expected for levels at or below -126.5 and for a result
// that is not a number. Levels above the top are held at 127.
TEST_F(MainDialogNotifications, RecorderLevelsBecomeMeterBytes)
{
    struct Case
    {
        float db;
        uint8_t byte;
    } cases[] = {
        {128.0f, 127},
        {300.0f, 127},
        {127.0f, 127},
        {0.0f, 0},
        {-126.0f, uint8_t(-126)},
        {-126.5f, 129},
        {-127.0f, 129},
        {-400.0f, 129},
        {std::nanf(""), 129},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainDialogNotificationsFacet::MeterByte(c.db), c.byte) << c.db;
    NotifyDialog window;
    window.notificationsFacet.OnRecordingLevels(Levels({-200.0f, 130.0f}));
    ASSERT_EQ(window.notificationsFacet.meterLevels.count, 2);
    // The stored value is signed, so it is cast before being compared with 129.
    EXPECT_EQ(uint8_t(window.notificationsFacet.meterLevels.levels[0].value), 129);
    EXPECT_EQ(window.notificationsFacet.meterLevels.levels[1].value, 127);
}

// The count runs over consecutive reports. With 0.5, -1, 0.5 it goes to one, back to none and to
// one again, so nothing shows; a further 0.5 makes two in a row and brings the warning.
TEST_F(MainDialogNotifications, TooLoudShowsOnTheSecondClippedReportInARowOnly)
{
    struct Case
    {
        const char* setting; // "InfoBarWarnRecordingTooLoud"
        std::vector<float> loudest;
        bool shown;
    } cases[] = {
        {nullptr, {1.0f}, false},
        {nullptr, {1.0f, 2.0f}, true},
        {nullptr, {0.5f, -1.0f, 0.5f}, false}, // a quiet report in between takes the count back
        {nullptr, {0.5f, -1.0f, 0.5f, 0.5f}, true},
        {nullptr, {0.0f, 0.0f, 0.0f}, false}, // 0 dB itself is not too loud
        {"0", {3.0f, 3.0f, 3.0f}, false},
    };
    for (const Case& c : cases) {
        // A null setting removes the stored value, so those rows test the default, under which the
        // warning is on. Either way the store is changed before the window is built and the take
        // started.
        if (c.setting)
            WriteSettingString(kSettingsCurrentUser, "Settings", "InfoBarWarnRecordingTooLoud", c.setting);
        else
            DeleteSetting("Settings", "InfoBarWarnRecordingTooLoud");
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        w->recording = true;
        // The target has to be in place before OnRecordingStarted, which does nothing for a take
        // it cannot find.
        window.notificationsFacet.recordingTarget = w;
        window.notificationsFacet.OnRecordingStarted();
        // Kind 27 is what remains when no notice is current. It is set after the start, so a
        // change to 0 can come from the level reports alone.
        window.notificationsFacet.messageBarKind = 27;
        for (float db : c.loudest)
            window.notificationsFacet.OnRecordingLevels(Levels({-40.0f, db}));
        EXPECT_EQ(window.dispatchFacet.lastMessageBarText == kTooLoud, c.shown) << c.loudest.size();
        EXPECT_EQ(window.notificationsFacet.messageBarKind, c.shown ? 0 : 27);
        w->recording = false;
    }
}

// Two thresholds are at work: above -24 dB counts as input, above -12 dB as loud enough. A level
// of -20 lies between them, so it takes the quiet warning, kind 1, down to 27 but leaves the
// suggestion, kind 2, in place; -10 removes that one too. Timer 8 is armed once input has been
// heard, except under a too-loud warning.
TEST_F(MainDialogNotifications, FirstInputAndLoudnessHideTheQuietMessagesAndArmTimerEight)
{
    struct Case
    {
        int32_t kindBefore;
        float level;
        int32_t kindAfter;
        bool timer8;
    } cases[] = {
        {1, -20.0f, 27, true}, // the quiet warning goes, the level suggestion may follow
        {0, -20.0f, 0, false}, // a too-loud warning stays and nothing is armed
        {2, -10.0f, 27, true}, // louder than -12 dB hides the increase-level suggestion
        {2, -20.0f, 2, true},  {1, -30.0f, 1, false}, // not yet input: still waiting
    };
    for (const Case& c : cases) {
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        w->recording = true;
        window.notificationsFacet.recordingTarget = w;
        window.notificationsFacet.OnRecordingStarted();
        window.notificationsFacet.messageBarKind = c.kindBefore;
        window.notificationsFacet.OnRecordingLevels(Levels({c.level}));
        EXPECT_EQ(window.notificationsFacet.messageBarKind, c.kindAfter) << c.kindBefore << " " << c.level;
        EXPECT_EQ(window.notificationsFacet.timers.HasTimer(8), c.timer8) << c.kindBefore << " " << c.level;
        if (c.timer8) {
            // The upper bound is the timer's full 7000 ms, and the second below it leaves room for
            // a slow machine.
            EXPECT_GT(window.TimerMs(8), 6000);
            EXPECT_LE(window.TimerMs(8), 7000);
        }
        EXPECT_EQ(window.notificationsFacet.waitingForFirstInput, c.level <= -24.0f);
        w->recording = false;
    }
}

// Timer 6 takes its interval from flushInterval, 13 runs for 60000 ms, and 9 for 5000 ms if the
// no-input warning is switched on. The odd value 750 shows that timer 6 follows the field and not
// a fixed number.
TEST_F(MainDialogNotifications, StartedTakeArmsTimersSixThirteenAndNineWithTheirIntervals)
{
    for (const char* noInput : {"1", "0"}) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "InfoBarWarnNoInput", noInput);
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        window.notificationsFacet.flushInterval = 750;
        // This first call comes with a window open but no take in it, and the same call is
        // repeated once the take is set.
        window.notificationsFacet.OnRecordingStarted();
        EXPECT_FALSE(window.notificationsFacet.timers.HasTimer(6)) << "no take in the window: nothing armed";
        w->recording = true;
        window.notificationsFacet.recordingTarget = w;
        window.notificationsFacet.OnRecordingStarted();
        EXPECT_GT(window.TimerMs(6), 650);
        EXPECT_LE(window.TimerMs(6), 750);
        EXPECT_GT(window.TimerMs(13), 59000);
        EXPECT_LE(window.TimerMs(13), 60000);
        EXPECT_EQ(window.notificationsFacet.timers.HasTimer(9), noInput[0] == '1');
        if (noInput[0] == '1') {
            EXPECT_GT(window.TimerMs(9), 4900);
            EXPECT_LE(window.TimerMs(9), 5000);
        }
        // A new take starts at the bottom of the scale, so the loudest level of an earlier one
        // cannot hide a silent input.
        EXPECT_FLOAT_EQ(window.notificationsFacet.loudestDb, -127.0f);
        EXPECT_TRUE(window.notificationsFacet.waitingForFirstInput);
        w->recording = false;
    }
}

TEST_F(MainDialogNotifications, TimersFireOnTheMainLoopAndActAsTheirIdsSay)
{
    NotifyDialog window;
    KRFileWindow* w = window.AddWindow(44100, 2, 0);
    w->recording = true;
    window.notificationsFacet.recordingTarget = w;
    // No real recorder runs here, and timers 8 and 9 show nothing in state 0, so a running state
    // is scripted.
    window.recorderState = 2;
    window.notificationsFacet.flushInterval = 30;
    window.notificationsFacet.OnRecordingStarted();
    // 6: the take's audio goes into the document, re-armed with the flush interval.
    ASSERT_TRUE(WaitFor([&] { return window.Count(Call::kUpdateRecordModeUi) >= 2; }));
    // At least two updates were waited for, which a timer that fired once could not have given; it
    // must also stand armed for the next.
    EXPECT_TRUE(window.notificationsFacet.timers.HasTimer(6));
    // 13: the project's auto-save, then 60000 ms again.
    window.frameFacet.autoSave.autoSavePath = folder_ + "/auto.kproj";
    // The minute is not waited out: the timer is made to fire soon, and a remaining time above
    // 59000 ms then shows that it was set again in full.
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(window.notificationsFacet.timers.TimerSource(13)));
    ASSERT_TRUE(WaitFor([&] { return window.TimerMs(13) > 59000; }));
    // 9 and 8 with the loudest level below their thresholds.
    window.notificationsFacet.loudestDb = -30.0f;
    // The loudest level of -30 dB is below the -24 dB limit, so timer 9 has reason to speak.
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(window.notificationsFacet.timers.TimerSource(9)));
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.messageBarKind == 1; }));
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText, kQuiet);
    // Showing the bar takes room from the window, and the new arrangement is marked as pending
    // here, not yet carried out.
    EXPECT_TRUE(window.layoutFacet.arrangePending);
    window.notificationsFacet.loudestDb = -13.0f;
    // FireTimerSoon needs a timer that is already armed, and 8 is not at this point, so it is set
    // with no delay.
    window.notificationsFacet.timers.SetTimer(8, 0);
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.messageBarKind == 2; }));
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText, kIncrease);
    // Not in the silent guided task, not above the threshold, not without a take.
    struct Case
    {
        uint32_t id;
        float loudest;
        int32_t guide, state;
        bool shown;
    } cases[] = {
        {8, -13.0f, 12170, 2, false}, {8, -11.0f, 0, 2, false},     {8, -13.0f, 0, 0, false},
        {8, -13.0f, 0, 1, true},      {9, -25.0f, 12170, 2, false}, {9, -23.0f, 0, 2, false},
        {9, -25.0f, 0, 0, false},     {9, -25.0f, 0, 2, true},
    };
    for (const Case& c : cases) {
        // The kind and the text are wiped before each case, so a message left from the row before
        // cannot pass for a new one. OnTimer is then called directly with the timer's number,
        // without waiting for the loop.
        window.notificationsFacet.messageBarKind = 27;
        window.dispatchFacet.lastMessageBarText.clear();
        window.notificationsFacet.loudestDb = c.loudest;
        window.guide = c.guide;
        window.recorderState = c.state;
        window.notificationsFacet.OnTimer(c.id);
        EXPECT_EQ(!window.dispatchFacet.lastMessageBarText.empty(), c.shown)
            << c.id << " " << c.loudest << " " << c.guide;
    }
    // 11 shows the busy window only when asked for.
    window.notificationsFacet.OnTimer(11);
    EXPECT_EQ(window.answers.busyWindows, 0);
    window.notificationsFacet.busyWindowRequested = true;
    // The same timer is run a second time with the request flag set, so the flag alone makes the
    // difference between no window and one.
    window.notificationsFacet.OnTimer(11);
    EXPECT_EQ(window.answers.busyWindows, 1);
    // 14 hides the bar.
    window.notificationsFacet.ShowMessageBarLinks("x", nullptr, -1, nullptr, -1, nullptr, -1, 0);
    window.notificationsFacet.timers.SetTimer(14, 0);
    ASSERT_TRUE(WaitFor([&] { return window.dispatchFacet.lastMessageBarText.empty(); }));
    EXPECT_EQ(window.offMain, 0);
    w->recording = false;
}

// Each tick shows the seconds left. From 2, the first two ticks give "2" and "1"; the third finds
// nothing left, empties the text, ends the countdown and asks for the take once.
TEST_F(MainDialogNotifications, CountdownShowsEachSecondThenStartsTheTake)
{
    NotifyDialog window;
    window.commandGroupsFacet.countdownRunning = true;
    window.notificationsFacet.countdownSeconds = 2;
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        window.notificationsFacet.OnTimer(10);
        shown.push_back(window.notificationsFacet.countdownText);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", ""}));
    EXPECT_FALSE(window.commandGroupsFacet.countdownRunning);
    EXPECT_EQ(window.Count(Call::kStartRecording), 1);
    EXPECT_GT(window.TimerMs(10), -1) << "armed again after each shown second";
}

TEST_F(MainDialogNotifications, DiskChecksOncePerMinuteOfAudioWarnAtFortyAndStopAtFourMinutes)
{
    // Stereo at 44100: q = 5,292,000 bytes a minute of audio.
    const uint64_t q = 2ull * 44100 * 60;
    // Both limits belong to the worse verdict: exactly 40 q already warns and exactly 4 q already
    // stops, while one byte more gives the milder answer. Verdicts 0, 1 and 2 stand for enough,
    // warn and stop.
    EXPECT_EQ(MainDialogNotificationsFacet::DiskCheckVerdict(40 * q + 1, int64_t(q)), 0);
    EXPECT_EQ(MainDialogNotificationsFacet::DiskCheckVerdict(40 * q, int64_t(q)), 1);
    EXPECT_EQ(MainDialogNotificationsFacet::DiskCheckVerdict(4 * q + 1, int64_t(q)), 1);
    EXPECT_EQ(MainDialogNotificationsFacet::DiskCheckVerdict(4 * q, int64_t(q)), 2);
    EXPECT_EQ(MainDialogNotificationsFacet::DiskCheckVerdict(0, int64_t(q)), 2);
    struct Case
    {
        uint64_t free;
        int64_t ms;
        int checks;
        bool message, stopped;
    } cases[] = {
        {40 * q + 1, 120000, 1, false, false},
        {40 * q, 120000, 1, true, false},
        {4 * q, 120000, 1, true, true},
        {4 * q, 119000, 0, false, false}, // less than q frames since the last check
    };
    // The reported time becomes frames: 120000 ms at 44100 are 5,292,000, exactly q, and reaching
    // q is enough for a check. 119000 ms are 5,247,900, so the disk is not asked, even with as
    // little space as in the row before.
    for (const Case& c : cases) {
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        w->recording = true;
        window.notificationsFacet.recordingTarget = w;
        window.notificationsFacet.recordingEditList.SetFormat(44100, 2);
        window.notificationsFacet.recordingEditList.InsertSilence(0, 44100 * 120);
        window.answers.freeSpace = c.free;
        window.notificationsFacet.OnRecordingProgress(c.ms);
        EXPECT_EQ(window.answers.diskChecks, c.checks) << c.free / q;
        // At the stop limit the warning goes on the bar as well as the box, so the third row
        // expects both.
        EXPECT_EQ(window.dispatchFacet.lastMessageBarText == kLowDisk, c.message) << c.free / q;
        EXPECT_EQ(window.notificationsFacet.messageBarKind == 14, c.message);
        EXPECT_EQ(!window.stops.empty(), c.stopped);
        EXPECT_EQ(window.answers.diskStopBoxes, c.stopped ? 1 : 0);
        if (c.checks) {
            EXPECT_EQ(window.notificationsFacet.measuredLength, 44100 * 120)
                << "the next check a minute of audio later";
        }
        w->recording = false;
    }
}

TEST_F(MainDialogNotifications, FreeSpaceIsWhatAnOrdinaryUserMayFill)
{
    // The oracle: stat's count of blocks available to non-superusers.
    const std::string folder = GetWorkingFolder();
    // In stat's file system format, %a is the blocks open to ordinary users, %f the free blocks
    // with the reserve, and %S the block size that turns both into bytes.
    const std::string command = std::string("stat -f -c '%a %f %S' '") + folder + "'";
    // Available and free bytes, as stat reads them now.
    const auto oracle = [&](double& available, double& free) {
        // The lambda returns nothing and hands its results back through references, because a
        // failing ASSERT leaves with a plain return.
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        unsigned long long blocks = 0, all = 0, size = 0;
        ASSERT_EQ(fscanf(pipe, "%llu %llu %llu", &blocks, &all, &size), 3);
        pclose(pipe);
        available = double(blocks) * double(size);
        free = double(all) * double(size);
    };
    double before = 0, after = 0, freeBefore = 0, freeAfter = 0;
    oracle(before, freeBefore);
    NotifyDialog window;
    // The question goes to the window's real dialogs and not through Answers, whose scripted
    // values play no part here.
    const double got = double(window.shownNotificationsDialogs.WorkingFolderFreeSpace());
    oracle(after, freeAfter);
    // Other tests and programs write and delete meanwhile: the answer lies
    // within what stat read on either side of it, give or take their churn.
    const double churn = 64.0 * 1024.0 * 1024.0;
    EXPECT_GE(got, std::min(before, after) - churn);
    EXPECT_LE(got, std::max(before, after) + churn);
    // Where the file system keeps a reserve for the superuser, it is not
    // counted.
    const double reserve = std::min(freeBefore - before, freeAfter - after);
    // The allowed churn is 64 MB, so the reserve is judged where it is more than four times that;
    // a smaller one could be lost in what other programs write. The answer must then lie below the
    // free total by at least half the reserve. With 100 GB free and 5 GB kept back, it has to be
    // under 97.5 GB.
    if (reserve > 4 * churn) {
        EXPECT_LT(got, std::min(freeBefore, freeAfter) - reserve / 2);
    }
}

// Limits are in frames and reports in milliseconds. A limit of 44100 at 44100 a second is met by
// 1000 ms and missed by 999. While the timed take is paused its limit does not count, and a length
// of 0 means no limit, not an immediate stop.
TEST_F(MainDialogNotifications, TimedRecordingAndPunchOutStopTheTake)
{
    struct Case
    {
        int32_t punchPhase, punchOutMode;
        LSoundTime punchOut, timed;
        bool paused;
        int64_t ms;
        bool stopped;
    } cases[] = {
        {2, 1, 44100, 0, false, 1000, true}, {2, 1, 44100, 0, false, 999, false},
        {0, 0, 0, 44100, false, 1000, true}, {0, 0, 0, 44100, true, 1000, false},
        {0, 0, 0, 0, false, 100000, false},
    };
    for (const Case& c : cases) {
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        w->recording = true;
        window.notificationsFacet.recordingTarget = w;
        // Space is made plentiful so that a disk check cannot be what stops the take. Half the
        // range stays positive even if it is read as a signed number.
        window.answers.freeSpace = UINT64_MAX / 2;
        window.playFacet.punchPhase = c.punchPhase;
        window.notificationsFacet.punchOutMode = c.punchOutMode;
        window.notificationsFacet.punchOutLength = c.punchOut;
        window.notificationsFacet.timedRecordingLength = c.timed;
        window.notificationsFacet.timedRecordingPaused = c.paused;
        window.notificationsFacet.OnRecordingProgress(c.ms);
        EXPECT_EQ(!window.stops.empty(), c.stopped) << c.ms;
        if (c.stopped && c.timed) {
            // The length is used up by the stop, so it cannot cut the next take short.
            EXPECT_EQ(window.notificationsFacet.timedRecordingLength, 0);
        }
        w->recording = false;
    }
}

// The order matters: the audio is placed in the document first, then the take's flag and list are
// cleared. Clearing them first would lose what had been recorded up to the failure.
TEST_F(MainDialogNotifications, FailedTakeKeepsItsAudioThenReportsTheDevice)
{
    for (const char* name : {"USB Mic", ""}) {
        NotifyDialog window;
        KRFileWindow* w = window.AddWindow(44100, 2, 0);
        w->recording = true;
        window.notificationsFacet.recordingTarget = w;
        window.notificationsFacet.recordDeviceName = name;
        window.notificationsFacet.recordingEditList.InsertSilence(0, 4410);
        window.notificationsFacet.OnRecordingFailed();
        // The audio went to the document while the take and its list still held it.
        ASSERT_EQ(window.placedWhileRecording.size(), 1u);
        // This pair was copied inside CallTransport, so it shows the flag still set and the 4410
        // frames still listed when the update was asked for.
        EXPECT_TRUE(window.placedWhileRecording[0].first);
        EXPECT_EQ(window.placedWhileRecording[0].second, 4410);
        EXPECT_FALSE(w->recording);
        EXPECT_EQ(window.notificationsFacet.recordingEditList.GetLength(), 0);
        EXPECT_EQ(window.pauseButtonRefreshes, 1);
        // Without a name the quotation marks go too, so the message does not show an empty pair.
        const std::string d = name[0] ? std::string("\"") + name + "\"" : "";
        ASSERT_EQ(window.answers.errorBoxes.size(), 1u);
        EXPECT_EQ(window.answers.errorBoxes[0],
                  "The recording has failed on device " + d +
                      ". Please check the following:\n\n1. Your device " + d +
                      " is connected and turned on.\n\n2. Try to select another audio "
                      "input device in the Recording tab of Klangor Options.");
    }
}

TEST_F(MainDialogNotifications, LostOutputDeviceNamesItOrLeavesTheNameEmpty)
{
    // The real loss: the default output goes while it plays.
    {
        WriteSettingString(kSettingsCurrentUser, "Player", "Device", "[Default Sound Out]");
        NotifyDialog window;
        window.AddWindow(44100, 2, 44100);
        // Ten seconds of sound give the test time to remove the device before playback could end
        // by itself.
        std::vector<float> samples(size_t(44100) * 2 * 10, 0.1f);
        ASSERT_TRUE(window.notificationsFacet.Player().Play(
            LSoundSource(new TestBufferSource(44100, 2, samples, kPeakBoundPcm)), 0));
        ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.playButtonState == 1; }));
        pa::MarkDeviceGone(30);
        ASSERT_TRUE(WaitFor([&] { return !window.notificationsFacet.Player().output.unit->IsRunning(); }));
        // The device monitor's notice stops the player; the stop reads the reason.
        window.notificationsFacet.Player().Stop();
        ASSERT_EQ(window.notificationsFacet.playButtonState, 0);
        EXPECT_TRUE(window.notificationsFacet.deviceUnpluggedShown);
        // The player was set to the default output, so the quotation marks in the message stay
        // empty although device 30 has a name.
        EXPECT_EQ(window.dispatchFacet.lastMessageBarText, "Your output device \"\" has been unplugged");
        window.notificationsFacet.Player().Stop();
        // The loss of device 30 is wiped out and the table handed over again, because the rows
        // below look the speakers up as a present device.
        pa::testing::ResetAll();
        pa::testing::SetDeviceTable(&table_);
    }
    struct Case
    {
        const char* stored; // "Player"/"Device"
        int32_t reason;
        bool shown;
        const char* text;
    } cases[] = {
        {"[Default Sound Out]", 13, true, "Your output device \"\" has been unplugged"},
        {"Default Playback Device", 13, true, "Your output device \"\" has been unplugged"},
        {"Speakers", 13, true, "Your output device \"speakers-uid\" has been unplugged"},
        {"speakers-uid", 13, true, "Your output device \"speakers-uid\" has been unplugged"},
        {"Desk", 13, true, "Your output device \"\" has been unplugged"},
        {"Gone Headphones", 13, false, ""},
        {"Speakers", 0, false, ""}, // an ordinary stop
    };
    // A stored name or uid is looked up among the devices and the message gives the uid, so both
    // "Speakers" and "speakers-uid" yield "speakers-uid". The default entries yield an empty name,
    // and a device not in the table yields no message.
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Player", "Device", c.stored);
        NotifyDialog window;
        window.AddWindow(44100, 2, 44100);
        window.answers.stopReason = c.reason;
        // In the row for the unknown device the flag starts as true, so the false expected
        // afterwards has to be written by OnPlaybackStopped.
        window.notificationsFacet.deviceUnpluggedShown = c.reason == 13 && !c.shown;
        window.notificationsFacet.OnPlaybackStopped();
        EXPECT_EQ(window.notificationsFacet.deviceUnpluggedShown, c.shown) << c.stored;
        EXPECT_EQ(window.dispatchFacet.lastMessageBarText, c.text) << c.stored;
    }
}

// Real player reports cross from the audio side to the main thread here, and offMain at the end
// shows that the transport calls they led to were made on the main thread.
TEST_F(MainDialogNotifications, RealPlayerReportsDriveTheMeterCursorTimerAndStop)
{
    NotifyDialog window;
    KRFileWindow* w = window.AddWindow(44100, 2, 441000);
    w->mainView.width = 100; // 4410 frames a pixel: d = 20 -> 21 ms
    w->Document()->cursor = 1000;
    std::vector<float> samples(size_t(44100) * 2 * 20, 0.5f);
    ASSERT_TRUE(window.notificationsFacet.Player().Play(
        LSoundSource(new TestBufferSource(44100, 2, samples, kPeakBoundPcm)), 0));
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.playButtonState == 1; }));
    EXPECT_TRUE(w->playing);
    EXPECT_EQ(window.notificationsFacet.tickInterval, 21u);
    // One step is the number of frames played in one tick, cut to a whole number: 21 x 44100 /
    // 1000 = 926.1, so 926.
    EXPECT_EQ(window.notificationsFacet.trackStep, 21 * 44100 / 1000);
    // The total is the length of the document, ten seconds, and not that of the twenty-second
    // source being played.
    EXPECT_EQ(window.notificationsFacet.trackTotal, 441000);
    // Play positions move the start; the tick advances the cursor on the main loop.
    ASSERT_TRUE(WaitFor([&] {
        // Waiting for three advances shows that the tick timer keeps going and did not fire just
        // once.
        return window.notificationsFacet.tracking && window.Count(Call::kAdvancePlayCursor) >= 3;
    })) << window.notificationsFacet.tracking
        << " " << window.Count(Call::kAdvancePlayCursor) << " " << window.notificationsFacet.trackStart << " "
        << window.notificationsFacet.timers.HasTimer(12) << " "
        << window.notificationsFacet.Player().IsPlaying();
    // 0.5 on both channels reaches the meter at the player's sine-referred
    // level: trunc(10 log10(2 x 0.25)) = -3 dB.
    ASSERT_TRUE(WaitFor([&] {
        return window.notificationsFacet.meterLevels.count == 2 &&
               window.notificationsFacet.meterLevels.levels[0].value == -3;
    })) << int(window.notificationsFacet.meterLevels.count)
        << " " << int(window.notificationsFacet.meterLevels.levels[0].value);
    EXPECT_EQ(window.notificationsFacet.meterLevels.levels[1].value, -3);
    // A jump of three seconds or more.
    window.notificationsFacet.OnPlaybackPosition(window.notificationsFacet.trackStart + 3 * 44100);
    // Three seconds at 44100 are 132300 frames, and a position exactly that far from trackStart
    // already counts as a jump.
    EXPECT_TRUE(window.notificationsFacet.jumpSeen);
    window.notificationsFacet.Player().Stop();
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.playButtonState == 0; }));
    EXPECT_FALSE(w->playing);
    EXPECT_FALSE(window.notificationsFacet.timers.HasTimer(12));
    EXPECT_TRUE(window.notificationsFacet.trackStopped);
    EXPECT_GE(window.pauseButtonRefreshes, 1);
    // The meter goes off with the sound instead of keeping its last levels.
    ASSERT_EQ(window.notificationsFacet.meterLevels.count, 2);
    // 129 is the byte for -127, the bottom of the meter.
    EXPECT_EQ(uint8_t(window.notificationsFacet.meterLevels.levels[0].value), 129);
    EXPECT_EQ(uint8_t(window.notificationsFacet.meterLevels.levels[1].value), 129);
    EXPECT_EQ(window.offMain, 0);
}

TEST_F(MainDialogNotifications, RealRecorderWithScriptedInputWarnsWhenQuietAndClearsWhenLoud)
{
    // With the manual clock the input device delivers sound when Pump is called, so the test
    // decides how far the script has run.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // -30 dB for a second, then -10 dB.
    pa::testing::SetInputScript(50, [](int64_t frame, int) {
        const double db = frame < 44100 ? -30.0 : -10.0;
        // A level in dB becomes an amplitude by 10 to the power of dB / 20: -30 gives about 0.032
        // and -10 about 0.32. The sine is computed from the frame number, so it runs on smoothly
        // from one buffer to the next.
        return float(std::pow(10.0, db / 20.0) * std::sin(2 * M_PI * 1000.0 * double(frame) / 44100.0));
    });
    NotifyDialog window;
    KRFileWindow* w = window.AddWindow(44100, 2, 0);
    w->recording = true;
    window.notificationsFacet.recordingTarget = w;
    window.answers.freeSpace = UINT64_MAX / 2;
    // At 100 seconds the flush timer does not come round during the test.
    window.notificationsFacet.flushInterval = 100000;
    LSoundRecorder& r = window.notificationsFacet.Recorder();
    r.input.SetDevice({0, 0, 1});
    LSoundSink sink(new TestVectorSink(44100, 2));
    ASSERT_TRUE(r.Start(sink, 0, -127, 216000000, LSoundRecorder::kFlagRecordNow));
    // Ten buffers of 4410 frames make the quiet second.
    int pumped = 0;
    for (; pumped < 5; ++pumped)
        pa::testing::Pump(4410);
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.timers.HasTimer(9); }))
        << "the take's start reached the window";
    // At most nine buffers are pumped before the level is checked, 39690 frames, so the script is
    // still in its quiet second. If a wait runs out, the loop simply goes on with the next buffer.
    for (; pumped < 9 && window.notificationsFacet.loudestDb <= -40.0f; ++pumped) {
        pa::testing::Pump(4410);
        WaitFor([&] { return window.notificationsFacet.loudestDb > -40.0f; });
    }
    ASSERT_GT(window.notificationsFacet.loudestDb, -40.0f);
    // A sine's mean level lies about 3 dB under its peak, so the range from -36.5 to -29.5 takes
    // in both ways of measuring.
    EXPECT_NEAR(window.notificationsFacet.loudestDb, -33.0f, 3.5f) << "a -30 dB sine measured";
    // A level was measured, but it is below -24 dB and does not count as input, so the quiet
    // warning is still due.
    EXPECT_TRUE(window.notificationsFacet.waitingForFirstInput);
    ASSERT_TRUE(platform::RunLoop::FireTimerSoon(window.notificationsFacet.timers.TimerSource(9)));
    ASSERT_TRUE(WaitFor([&] { return window.notificationsFacet.messageBarKind == 1; }));
    EXPECT_EQ(window.dispatchFacet.lastMessageBarText, kQuiet);
    // With the five or more buffers before, these ten bring the script to at least 66150 frames,
    // well past frame 44100 where the loud part begins.
    for (int i = 0; i < 10; ++i)
        pa::testing::Pump(4410);
    ASSERT_TRUE(WaitFor([&] { return !window.notificationsFacet.waitingForFirstInput; }));
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 27) << "the quiet warning went";
    EXPECT_TRUE(window.notificationsFacet.timers.HasTimer(8));
    EXPECT_GT(window.notificationsFacet.loudestDb, -24.0f);
    r.Stop();
    EXPECT_EQ(window.offMain, 0);
    w->recording = false;
}

TEST_F(MainDialogNotifications, RecorderErrorAndLowDiskBoxesSpeakVerbatimAndOpenOptionsPosts3029)
{
    std::vector<std::vector<std::string>> buttons;
    // This presenter takes the place of the fixture's, since the button captions are wanted too.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts_.push_back(alert.messageText + "|" + alert.informativeText);
        buttons.push_back(alert.buttons);
        alert.Respond(platform::kAlertFirstButton);
    });
    NotifyDialog window;
    alerts_.clear();
    // The return value counts buttons from 1, so the first one, "Open Options", gives 1.
    EXPECT_EQ(window.shownNotificationsDialogs.ShowRecorderErrorBox("text"), 1);
    window.shownNotificationsDialogs.ShowLowDiskStopBox();
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0], "Recorder Error|text");
    EXPECT_EQ(buttons[0], (std::vector<std::string>{"Open Options", "Cancel"}));
    EXPECT_EQ(alerts_[1],
              "Recording stopped|Recording stopped due to low disk space. Please free up some space or "
              "change your working directory in order be able to keep recording.");
    EXPECT_EQ(buttons[1], (std::vector<std::string>{"OK"}));
    // "Open Options" posts the recording options; a second failure while the
    // box is up is not reported twice.
    KRFileWindow* w = window.AddWindow(44100, 2, 0);
    w->recording = true;
    window.notificationsFacet.recordingTarget = w;
    // The real box has been checked above; from here the scripted one answers, with 1 for opening
    // the options.
    window.answers.errorBoxAnswer = 1;
    window.notificationsFacet.OnRecordingFailed();
    EXPECT_TRUE(window.commands.empty()) << "posted, not run inside the report";
    // The command was only posted by the report, so it runs when the waiting events are delivered.
    DispatchPendingEvents();
    EXPECT_EQ(window.commands, std::vector<int>{3029});
    // The flag belongs to the class and not to one window, so it is put back at the end; left set,
    // it would keep a failure in a later test from being reported.
    MainDialogNotificationsFacet::recorderErrorShown = true;
    window.notificationsFacet.OnRecordingFailed();
    // The one box counted is that of the first failure, so the second added none.
    EXPECT_EQ(window.answers.errorBoxes.size(), 1u);
    MainDialogNotificationsFacet::recorderErrorShown = false;
}
