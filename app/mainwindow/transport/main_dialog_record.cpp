// The record command and the life of a take: microphone access, the target
// file window and the sink of the take, the pre-roll countdown, the start of
// the recorder in each record mode, pause and resume, and the stop with its
// clean-up. Everything here runs on the main thread.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/transport/record_aids.h"

#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

enum : uint32_t
{
    kTimerMerge = 6,
    kTimerCountdown = 10,
    kTimerBusy = 11,
    kTimerPeriodic = 13,
};

constexpr int32_t kRecordButton = 118;
constexpr int32_t kStopButton = 113;
constexpr uint32_t kBusyAfterMs = 2000;

// On unless empty or starting with "0".
bool SettingOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != 0 && value[0] != '0';
}

// Anything but a leading "0" (an absent value included).
bool SettingNotOff(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

// The current input device passed its one-time recording test.
bool IsRecordDeviceTested(int32_t device)
{
    uint32_t id = 0;
    char uid[260] = {}, name[260] = {};
    GetRecordDeviceInfo(device, &id, uid, name);
    return name[0] && SettingOn("RecordingTest", name);
}

// What the microphone request carries back: the window only while it lives.
struct MicrophoneRequest
{
    MainDialog* window;
    std::weak_ptr<int> alive;
};

} // namespace

void MainDialog::MicrophoneAccessAnswered(bool granted, void* context)
{
    std::unique_ptr<MicrophoneRequest> request(static_cast<MicrophoneRequest*>(context));
    if (request && !request->alive.expired())
        request->window->OnMicrophoneAccessAnswer(granted);
}

bool MainDialog::CheckMicrophoneAccess()
{
    if (GetMediaAuthorizationStatus(kMediaTypeAudio) == 3)
        return true;
    if (!microphoneAsked) {
        microphoneAsked = true;
        RequestMediaAccess(kMediaTypeAudio, &MainDialog::MicrophoneAccessAnswered,
                           new MicrophoneRequest{this, deletionToken});
    }
    return false;
}

void MainDialog::OnMicrophoneAccessAnswer(bool granted)
{
    microphoneAsked = false;
    if (granted)
        RecordCommand();
}

// The record command ------------------------------------------------------

void MainDialog::RecordCommand()
{
    if (!CheckMicrophoneAccess())
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    if (mode == 2) {
        StartPunchAndRoll();
        return;
    }
    if (commandGroupsFacet.recordingPaused) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    if (mode == 1 && !creationFacet.RequireOpenFile(true, 3026))
        return;
    HideMessageBar();
    messageBarKind = 27;
    StopPlayback();
    if (RecorderActive())
        return;
    if (!PrepareRecordTarget() || !recordingTarget)
        return;
    KRFileWindow* target = recordingTarget;
    // A refusal from here on leaves no half-prepared take behind.
    auto giveUp = [this] {
        EndRecording(true, false);
        if (recordingTarget) {
            recordingTarget->mainView.recordingLock = false;
            recordingTarget->overviewView.recordingLock = false;
            recordingTarget->mainView.Redraw();
        }
        ClearTakeMembers();
    };
    if (mode == 1) {
        if (MainDialogFrameFacet::RecordMode() != 1) {
            giveUp();
            return;
        }
        if (target->Document()->channelEditMode == 2)
            target->SetChannelEditMode(1);
        if (target->Length() <= 0) {
            giveUp();
            return;
        }
    }
    if (!conversionFacet.ApplyRecordVolumeSetting(target)) {
        giveUp();
        HandleRecordStartFailure(mode);
        return;
    }
    StopRecordStandby();
    recordingEditList.Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted)) {
        giveUp();
        return;
    }
    if (converted)
        target = recordingTarget;
    bool prepared;
    if (mode == 1) {
        prepared = ApplyWriteMode();
        if (prepared && clipFlag && overwriteLength >= 1) {
            target->SetCursorPosition(recordPosition, 4);
            SelectionRange collapsed;
            collapsed.start = collapsed.end = recordPosition;
            target->SetSelection(collapsed, 4);
        }
        prepared = prepared && PrepareRecordingSink();
    } else {
        prepared = PrepareRecordingSink();
        recordedLength = flushedLength = 0;
        prepared = prepared && ApplyWriteMode();
    }
    if (!prepared) {
        giveUp();
        return;
    }
    recordedLength = flushedLength = measuredLength = 0;
    refreshInterval = PlayCursorTickInterval(target);
    flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    if (SettingOn("Recorder", "Preroll")) {
        StartRecordCountdown();
        return;
    }
    if (mode == 1)
        StartOverdub();
    else
        StartRecording();
}

bool MainDialog::PrepareRecordTarget()
{
    KRFileWindow* window = GetActiveFileWindow();
    if (!window || !window->Document()) {
        NewFile(true);
        window = GetActiveFileWindow();
        if (!window) {
            playFacet.transportPressed[kRecordButton] = false;
            if (refreshFacet.playerPanel)
                if (LView* b = refreshFacet.playerPanel->ButtonView(kRecordButton)) {
                    LTypedValue off(viewmsg::kSetToggled, 0, 0);
                    b->HandleEvent(off);
                }
            return false;
        }
    }
    recordingTarget = window;
    if (!window->Document()) {
        recordingTarget = nullptr;
        return false;
    }
    if (window->recordProbeState == 0 && IsRecordDeviceTested(recordDevice.deviceIndex))
        window->recordProbeState = 2;
    playFacet.ShowRecordMenu(window, false, 0, 0);
    window->ClearChannelMutes();
    if (window->sampleEditMode)
        window->LeaveSampleEditMode();
    window->mainView.pressedRegion = nullptr;
    window->mainView.recordingLock = true;
    window->overviewView.recordingLock = true;
    window->mainView.Redraw();
    return true;
}

bool MainDialog::PrepareRecordingSink()
{
    if (!recordingTarget)
        return false;
    const LCutListAudio& sound = recordingTarget->Document()->sound;
    recordingEditList.Clear();
    recordingEditList.SetFormat(sound.GetRate(), sound.GetChannels());
    if (!CheckRecordDiskSpace())
        return false;
    LSoundSinkBase* sink = CreateRecordingSink(&recordingEditList);
    if (!sink)
        return false;
    cutListSink = static_cast<AudioCacheSink*>(sink);
    recordingSink = LSoundSink(sink);
    const bool spectrum = SettingNotOff("FreqSpectrum", "Show");
    if (spectrum && refreshFacet.spectrumDisplay)
        recordingSink = refreshFacet.spectrumDisplay->CreateSink(recordingSink);
    if (refreshFacet.spectrumDisplay && refreshFacet.spectrumDisplay->view)
        refreshFacet.spectrumDisplay->view->SetHidden(!spectrum);
    return true;
}

LSoundSinkBase* MainDialog::CreateRecordingSink(LCutListAudio* recorded)
{
    if (lifeFacet.scanCacheThread.IsRunning()) {
        lifeFacet.scanCacheThread.SetPriority(kThreadPriorityNormal);
        OpenInitializingRecorder();
        bool closed = false;
        while (lifeFacet.scanCacheThread.IsRunning()) {
            if (InitializingRecorderStep()) {
                closed = true;
                break;
            }
        }
        lifeFacet.scanCacheThread.SetPriority(kThreadPriorityLow);
        CloseInitializingRecorder();
        if (closed)
            return nullptr;
    }
    overdubSink = nullptr;
    KRFileWindow* active = GetActiveFileWindow();
    if (MainDialogFrameFacet::RecordMode() == 1 && active && active->Document() && active->Document()->sound.GetLength() > 0) {
        LSoundSource playback, mixing;
        MainDialogPlayFacet::CreatePlaybackSource(playback, active);
        MainDialogPlayFacet::CreatePlaybackSource(mixing, active);
        overdubSink = new KROverdubSink(recorded, recorded->GetRate(), recorded->GetChannels(), playback, mixing);
        return overdubSink;
    }
    return new AudioCacheSink(recorded, recorded->GetRate(), recorded->GetChannels());
}

void MainDialog::OpenInitializingRecorder()
{
    auto worker = std::make_unique<LTaskWorker>(this, "Klangor Audio Editor", 0);
    if (view && worker->CreateProgressWindow(view.get())) {
        worker->SetStatusText("Initializing Recorder", 0);
        worker->SetStatusText("Please wait...", 1);
    }
    initializingRecorder = std::move(worker);
}

bool MainDialog::InitializingRecorderStep()
{
    if (initializingRecorder && initializingRecorder->IsCancelled())
        return true;
    usleep(5000);
    return false;
}

void MainDialog::CloseInitializingRecorder()
{
    if (initializingRecorder)
        initializingRecorder->Close();
    initializingRecorder.reset();
}

// Starting a take ----------------------------------------------------------

void MainDialog::ClearTakeMembers()
{
    recordingTarget = nullptr;
    cutListSink = nullptr;
    overdubSink = nullptr;
    recordingSink.Reset();
    recordingEditList = LCutListAudio();
    recordedLength = flushedLength = measuredLength = 0;
    overwriteLength = 0;
    recordPosition = 0;
    clipFlag = false;
    endBookmarkFlag = false;
    commandGroupsFacet.recordingPaused = false;
    frameFacet.recordingInProgress = false;
    commandGroupsFacet.countdownRunning = false;
    countdownSeconds = 0;
}

void MainDialog::FailedTakeStart(KRFileWindow* target)
{
    DiscardLastUndoState(target);
    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    ClearTakeMembers();
    EndRecording(false, false);
}

void MainDialog::MarkTakeRunning(KRFileWindow* target)
{
    frameFacet.recordingInProgress = true;
    statusText0 = "Recording...";
    if (statusBar.Exists())
        statusBar.SetPartText(statusText0.c_str(), 0);
    SetFileWindowsRecording(true);
    target->recording = true;
    UpdateRecordButtonForMode(true);
    panelButtonStates[112] = 1;
    UpdatePauseScrubButton();
}

void MainDialog::StartRecording()
{
    KRFileWindow* target = recordingTarget;
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    if (mode == 1) {
        StartOverdub();
        return;
    }
    CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    if (SettingOn("Settings", "MetronomeEnabled"))
        Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        RunSilenceDetection();
    IncrementUsageCounter(mode == 2 ? "RecPunch" : mode == 0 ? "RecVoicAct" : "RecNormal");
    if (IsDocumentAreaHidden())
        ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

void MainDialog::StartOverdub()
{
    KRFileWindow* target = recordingTarget;
    if (!target || MainDialogFrameFacet::RecordMode() != 1)
        return;
    CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, 1, recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    playFacet.transportPressed[111] = true;
    playFacet.transportPressed[kRecordButton] = true;
    if (refreshFacet.playerPanel) {
        refreshFacet.playerPanel->SetButtonPressed(111, true);
        refreshFacet.playerPanel->SetButtonPressed(kRecordButton, true);
    }
    Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        RunSilenceDetection();
    IncrementUsageCounter("RecOverdub");
    if (IsDocumentAreaHidden())
        ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

bool MainDialog::ResumeRecording()
{
    if (!commandGroupsFacet.recordingPaused || !recordingTarget)
        return false;
    StopRecordStandby();
    commandGroupsFacet.recordingPaused = false;
    recordedLength = flushedLength = 0;
    if (!CheckRecordDiskSpace()) {
        // The take stays paused: it can be resumed once there is room.
        commandGroupsFacet.recordingPaused = true;
        return false;
    }
    measuredLength = 0;
    refreshInterval = PlayCursorTickInterval(recordingTarget);
    flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    if (SettingOn("Recorder", "Preroll"))
        StartRecordCountdown();
    return true;
}

void MainDialog::ContinueRecording()
{
    KRFileWindow* target = recordingTarget;
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    if (SettingOn("Settings", "MetronomeEnabled") || mode == 1)
        Play(-1);
}

void MainDialog::SetRecordMode(int32_t mode, bool stopFlag)
{
    if (mode != 1 && mode != 3 && IsPlayerPlaying())
        StopPlayback();
    if (!RecorderActive()) {
        WriteRecordModeSetting(mode);
        UpdateRecordButtonForMode(false);
        RecordCommand();
    } else {
        StopTransport(stopFlag);
    }
}

void MainDialog::StartRecordingCommand()
{
    if (IsPlayerPlaying()) {
        StopTransport(false);
        SetRecordMode(1, false);
        return;
    }
    const int32_t shown = ReadSettingInt("Record", "Start", 0);
    if (shown < 6) {
        ShowMessageBarLinks("Watch our recording and connecting devices tutorials.", "Connect Devices", 13007,
                            "Maybe Later", 11001, nullptr, -1, 0);
        messageBarKind = 25;
        WriteSettingInt("Record", "Start", shown + 1);
    }
    SetRecordMode(MainDialogFrameFacet::RecordMode(), false);
}

// Punch and roll --------------------------------------------------------------

void MainDialog::StartPunchAndRoll()
{
    if (commandGroupsFacet.recordingPaused) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    WriteRecordModeSetting(2);
    if (!CheckMicrophoneAccess())
        return;
    HideMessageBar();
    messageBarKind = 27;
    StopPlayback();
    if (RecorderActive())
        return;
    StopRecordStandby();
    if (!PrepareRecordTarget() || !recordingTarget)
        return;
    KRFileWindow* target = recordingTarget;
    KREditDocument& d = *target->Document();
    auto giveUp = [this, target] {
        target->mainView.recordingLock = false;
        target->overviewView.recordingLock = false;
        target->mainView.Redraw();
        ClearTakeMembers();
    };
    if (!d.IsSelectionEffective()) {
        giveUp();
        ShowTipAtCursor(
            target, "Please select the audio region that you would like to record over to use Punch and Roll",
            4);
        return;
    }
    if (!conversionFacet.ApplyRecordVolumeSetting(target)) {
        giveUp();
        HandleRecordStartFailure(2);
        return;
    }
    recordingEditList.Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted) || !PrepareRecordingSink()) {
        giveUp();
        return;
    }
    const LSoundTime start = d.selectionStart, end = d.selectionEnd;
    const int32_t rate = d.sound.GetRate();
    const int64_t ms = int64_t(ReadSettingInt("PunchAndRoll", "PlaybackBefore", 3)) * 1000;
    const LSoundTime before = MillisecondsToFrames(ms, rate);
    playFacet.punchPositions[0] = std::max<LSoundTime>(start - before, 0);
    playFacet.punchPositions[1] = std::min(playFacet.punchPositions[0] + before, start);
    MoveCursorTo(playFacet.punchPositions[0], false, false, false);
    playFacet.punchPositions[2] = start;
    playFacet.punchPositions[3] = end;
    preRollLength = std::max<LSoundTime>(playFacet.punchPositions[1] - playFacet.punchPositions[0], 0);
    punchOutLength = std::max<LSoundTime>(end - start, 0);
    recordedLength = flushedLength = measuredLength = 0;
    punchOutSpliced = false;
    splicedLength = 0;
    recordPosition = d.cursor;
    refreshInterval = PlayCursorTickInterval(target);
    flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    int32_t punchMode = ReadSettingInt("PunchAndRoll", "RecordMode", 0);
    if (punchMode == 0)
        punchMode = target->SelectionHasOnlyClipType1() ? 2 : 1;
    punchOutMode = punchMode;
    if (preRollLength > 0) {
        playFacet.punchPhase = 1;
        Play(-1);
    } else {
        playFacet.punchPhase = 2;
        StartRecording();
    }
    IncrementUsageCounter("PnRRecord");
}

// The pre-roll countdown ------------------------------------------------------

void MainDialog::ShowRecordCountdown(int32_t n)
{
    countdownText = std::to_string(n);
    if (recordingTarget)
        recordingTarget->SetCountdownText(n);
}

void MainDialog::HideRecordCountdown()
{
    countdownText.clear();
    if (recordingTarget) {
        recordingTarget->mainView.countdownShown = false;
        recordingTarget->mainView.countdownText.clear();
        recordingTarget->mainView.Redraw();
    }
}

void MainDialog::StartRecordCountdown()
{
    commandGroupsFacet.countdownRunning = true;
    const int32_t count = ReadSettingInt("Recorder", "PrerollCount", 3);
    countdownSeconds = count - 1;
    ShowRecordCountdown(count);
    timers.SetTimer(kTimerCountdown, 1000);
}

void MainDialog::OnRecordCountdownTick()
{
    if (countdownSeconds < 1) {
        HideRecordCountdown();
        commandGroupsFacet.countdownRunning = false;
        CallTransport(TransportCall::kStartRecording, 0);
        return;
    }
    ShowRecordCountdown(countdownSeconds);
    --countdownSeconds;
    timers.SetTimer(kTimerCountdown, 1000);
}

// Pause and stop ---------------------------------------------------------------

void MainDialog::StopRecorderEngine()
{
    stoppingRecorder = true;
    busyWindowRequested = true;
    timers.SetTimer(kTimerBusy, kBusyAfterMs);
    if (recorder && recorder->IsRunning()) {
        // The last buffers are still being written: after two seconds the
        // user sees why the stop takes long.
        recorder->LThread::Stop();
        const uint64_t begun = MonotonicMilliseconds();
        while (recorder->IsRunning() && MonotonicMilliseconds() - begun < kBusyAfterMs)
            usleep(2000);
        if (recorder->IsRunning() && busyWindowRequested) {
            busyWindowRequested = false;
            ShowRecorderBusyWindow();
        }
    }
    if (recorder)
        recorder->Stop();
    // The recorder thread is gone: the take's last peak record and side file
    // go out before the last splice reads it.
    if (cutListSink)
        cutListSink->Finish(std::numeric_limits<LSoundTime>::max());
    stoppingRecorder = false;
    busyWindowRequested = false;
    if (busyWindow) {
        busyWindow->Close();
        busyWindow.reset();
    }
    timers.KillTimer(kTimerBusy);
    timers.KillTimer(kTimerMerge);
    timers.KillTimer(kTimerPeriodic);
}

void MainDialog::PauseRecorder()
{
    if (commandGroupsFacet.countdownRunning) {
        timers.KillTimer(kTimerCountdown);
        HideRecordCountdown();
        commandGroupsFacet.countdownRunning = false;
    }
    StopRecorderEngine();
    MergeRecordedAudio();
    if (recordingTarget)
        recordingTarget->recording = false;
}

void MainDialog::EndRecording(bool clearSink, bool wasPaused)
{
    if (commandGroupsFacet.countdownRunning) {
        timers.KillTimer(kTimerCountdown);
        HideRecordCountdown();
        commandGroupsFacet.countdownRunning = false;
    }
    const int32_t state = RecorderState();
    const bool deviceStatus = recorder && recorder->input.error.load() != 0;
    if (state == 1 || state == 2 || deviceStatus) {
        StopRecorderEngine();
        MergeRecordedAudio();
        recordingSink.Reset();
        cutListSink = nullptr;
        meterLevels.count = 1;
        meterLevels.levels[0] = LdB<signed char>(static_cast<signed char>(129));
        if (refreshFacet.levelMeter)
            refreshFacet.levelMeter->levels = meterLevels;
        if (refreshFacet.spectrumDisplay)
            refreshFacet.spectrumDisplay->Reset();
        SetFileWindowsRecording(false);
    } else if (clearSink && wasPaused) {
        recordingSink.Reset();
        cutListSink = nullptr;
        if (refreshFacet.spectrumDisplay)
            refreshFacet.spectrumDisplay->Reset();
    }
    UpdateRecordButtonForMode(false);
    if (!commandGroupsFacet.recordingPaused)
        panelButtonStates[112] = 0;
}

bool MainDialog::StopRecording(bool byUser)
{
    KRFileWindow* target = recordingTarget;
    if (!target)
        return false;
    if (byUser && IsSafeRecordModeOn()) {
        ShowPlayerButtonCallout(kStopButton, "Safe Record Mode Enabled", "Press To Stop Recording");
        RecordUsageChoice("CfmRrdStop", 1);
        return false;
    }
    if (MainDialogFrameFacet::RecordMode() == 1)
        StopPlayback();
    if (SettingOn("Settings", "MetronomeEnabled"))
        StopPlayback();
    const bool wasPaused = commandGroupsFacet.recordingPaused;
    commandGroupsFacet.recordingPaused = false;
    EndRecording(true, wasPaused);
    if (endBookmarkFlag)
        AddBookmarkAtSelectionEdge(false);

    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    target->mainView.Redraw();
    const KREditDocument& d = *target->Document();
    const bool showMenu = SettingNotOff("Record", "ShowMenu");
    if (playFacet.punchPhase != 2) {
        if (d.IsSelectionEffective())
            playFacet.ShowRecordMenu(target, showMenu, d.selectionEnd, 0);
        else
            playFacet.ShowRecordMenu(target, false, 0, 0);
    } else {
        EndPunchTake();
    }

    const LSoundTime takeStart = recordPosition, takeEnd = d.selectionEnd;
    recordPosition = 0;
    FinishEditAction(target, nullptr);
    ClearTakeMembers();
    // Once the window is no longer the take's, it takes the marks.
    if (beatMarksRequested) {
        beatMarksRequested = false;
        SetBeatMarks(true);
    }
    UpdateFileDependentViews(true);
    StartRecordStandby(0);

    if (AutoActionSetting("AutoRecSplit", true, true).IsEnabled()) {
        SilenceRangeList silences;
        if (takeEnd > takeStart && DetectRecordedSilences(target, takeStart, takeEnd, &silences))
            target->UpdateAutoSplitMarkers(takeStart, silences);
        else
            target->UpdateAutoSplitMarkers(0, SilenceRangeList());
    }
    IncrementUsageCounter("RecordStop");
    UpdatePauseScrubButton();
    return true;
}

bool MainDialog::DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                        SilenceRangeList* out)
{
    LCutListAudio stretch(window->Document()->sound);
    stretch.Crop(start, end);
    SilenceDetectRequest request{};
    request.mode = kSilenceMiddleMode;
    request.sound = &stretch;
    request.hop = std::max<int64_t>(stretch.GetRate() / 25, 1);
    int status = kSilenceFailed;
    RunEffectTask("Opening Playlist Files", [&](LTaskContext* task) {
        status = DetectSilence(&request, task);
        return status;
    });
    if (status != kSilenceDone)
        return false;
    *out = std::move(request.ranges);
    return true;
}

void MainDialog::SetFileWindowsRecording(bool on)
{
    BeginWindowWalk();
    for (const std::vector<KRFileWindow*>& container : FileWindowsByContainer())
        for (KRFileWindow* window : container) {
            window->mainView.recordingLock = on;
            window->overviewView.recordingLock = on;
        }
    EndWindowWalk();
}

// Callouts and tips -------------------------------------------------------------

void MainDialog::ShowPlayerButtonCallout(int32_t button, const char* title, const char* text)
{
    char line[600];
    FormatToBuffer(line, sizeof line, "%d|%s|%s", button, title, text);
    playerCallouts.push_back(line);
    // The buttons are views of the panel: the bubble points at the button's top middle.
    if (refreshFacet.playerPanel)
        if (LView* b = refreshFacet.playerPanel->ButtonView(button))
            refreshFacet.playerPanel->ShowBubbleTip(text, int32_t((b->bounds.x1 + b->bounds.x2) / 2),
                                                    int32_t(b->bounds.y1));
}

void MainDialog::ShowTipAtCursor(KRFileWindow* window, const char* text, int32_t style)
{
    (void)style;
    cursorTips.push_back(text);
    if (window)
        window->mainView.toolTip = text;
}
