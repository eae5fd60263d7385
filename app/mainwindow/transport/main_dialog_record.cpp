// The record command and the life of a take: microphone access, the target
// file window and the sink of the take, the pre-roll countdown, the start of
// the recorder in each record mode, pause and resume, and the stop with its
// clean-up. Everything here runs on the main thread.

#include "app/mainwindow/transport/main_dialog_record_facet.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/record_aids.h"

#include "audio/storage/cache_scan_thread.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/record_device_setting.h"
#include "playback/recorder/overdub_sink.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/frames/main_window.h"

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
    MainDialogRecordFacet* window;
    std::weak_ptr<int> alive;
};

} // namespace

void MainDialogRecordFacet::MicrophoneAccessAnswered(bool granted, void* context)
{
    std::unique_ptr<MicrophoneRequest> request(static_cast<MicrophoneRequest*>(context));
    if (request && !request->alive.expired())
        request->window->OnMicrophoneAccessAnswer(granted);
}

bool MainDialogRecordFacet::CheckMicrophoneAccess()
{
    if (GetMediaAuthorizationStatus(kMediaTypeAudio) == 3)
        return true;
    if (!microphoneAsked) {
        microphoneAsked = true;
        RequestMediaAccess(kMediaTypeAudio, &MainDialogRecordFacet::MicrophoneAccessAnswered,
                           new MicrophoneRequest{this, host_.DeletionToken()});
    }
    return false;
}

void MainDialogRecordFacet::OnMicrophoneAccessAnswer(bool granted)
{
    microphoneAsked = false;
    if (granted)
        RecordCommand();
}

// The record command ------------------------------------------------------

void MainDialogRecordFacet::RecordCommand()
{
    if (!CheckMicrophoneAccess())
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    if (mode == 2) {
        StartPunchAndRoll();
        return;
    }
    if (host_.RecordingPaused()) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    if (mode == 1 && !documents_.RequireOpenFile(true, 3026))
        return;
    host_.HideMessageBar();
    host_.SetMessageBarKind(27);
    host_.StopPlayback();
    if (host_.RecorderActive())
        return;
    if (!PrepareRecordTarget() || !host_.RecordingTarget())
        return;
    KRFileWindow* target = host_.RecordingTarget();
    // A refusal from here on leaves no half-prepared take behind.
    auto giveUp = [this] {
        EndRecording(true, false);
        if (host_.RecordingTarget()) {
            host_.RecordingTarget()->mainView.recordingLock = false;
            host_.RecordingTarget()->overviewView.recordingLock = false;
            host_.RecordingTarget()->mainView.Redraw();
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
    if (!conversion_.ApplyRecordVolumeSetting(target)) {
        giveUp();
        HandleRecordStartFailure(mode);
        return;
    }
    host_.StopRecordStandby();
    host_.RecordingEditList().Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted)) {
        giveUp();
        return;
    }
    if (converted)
        target = host_.RecordingTarget();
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
        host_.RecordedLength() = host_.FlushedLength() = 0;
        prepared = prepared && ApplyWriteMode();
    }
    if (!prepared) {
        giveUp();
        return;
    }
    host_.RecordedLength() = host_.FlushedLength() = host_.MeasuredLength() = 0;
    refreshInterval = host_.TakeTickInterval(target);
    host_.FlushInterval() = uint32_t(refreshInterval);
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

bool MainDialogRecordFacet::PrepareRecordTarget()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document()) {
        host_.NewFile(true);
        window = documents_.GetActiveFileWindow();
        if (!window) {
            host_.TransportPressed(kRecordButton) = false;
            if (refresh_.playerPanel)
                if (LView* b = refresh_.playerPanel->ButtonView(kRecordButton)) {
                    LTypedValue off(viewmsg::kSetToggled, 0, 0);
                    b->HandleEvent(off);
                }
            return false;
        }
    }
    host_.RecordingTarget() = window;
    if (!window->Document()) {
        host_.RecordingTarget() = nullptr;
        return false;
    }
    if (window->recordProbeState == 0 && IsRecordDeviceTested(host_.RecordDevice().deviceIndex))
        window->recordProbeState = 2;
    host_.ShowRecordMenu(window, false, 0, 0);
    window->ClearChannelMutes();
    if (window->sampleEditMode)
        window->LeaveSampleEditMode();
    window->mainView.pressedRegion = nullptr;
    window->mainView.recordingLock = true;
    window->overviewView.recordingLock = true;
    window->mainView.Redraw();
    return true;
}

bool MainDialogRecordFacet::PrepareRecordingSink()
{
    if (!host_.RecordingTarget())
        return false;
    const LCutListAudio& sound = host_.RecordingTarget()->Document()->sound;
    host_.RecordingEditList().Clear();
    host_.RecordingEditList().SetFormat(sound.GetRate(), sound.GetChannels());
    if (!CheckRecordDiskSpace())
        return false;
    LSoundSinkBase* sink = CreateRecordingSink(&host_.RecordingEditList());
    if (!sink)
        return false;
    cutListSink = static_cast<AudioCacheSink*>(sink);
    host_.RecordingSink() = LSoundSink(sink);
    const bool spectrum = SettingNotOff("FreqSpectrum", "Show");
    if (spectrum && refresh_.spectrumDisplay)
        host_.RecordingSink() = refresh_.spectrumDisplay->CreateSink(host_.RecordingSink());
    if (refresh_.spectrumDisplay && refresh_.spectrumDisplay->view)
        refresh_.spectrumDisplay->view->SetHidden(!spectrum);
    return true;
}

LSoundSinkBase* MainDialogRecordFacet::CreateRecordingSink(LCutListAudio* recorded)
{
    if (host_.CacheScanThread().IsRunning()) {
        host_.CacheScanThread().SetPriority(kThreadPriorityNormal);
        dialogs_->OpenInitializingRecorder();
        bool closed = false;
        while (host_.CacheScanThread().IsRunning()) {
            if (dialogs_->InitializingRecorderStep()) {
                closed = true;
                break;
            }
        }
        host_.CacheScanThread().SetPriority(kThreadPriorityLow);
        dialogs_->CloseInitializingRecorder();
        if (closed)
            return nullptr;
    }
    overdubSink = nullptr;
    KRFileWindow* active = documents_.GetActiveFileWindow();
    if (MainDialogFrameFacet::RecordMode() == 1 && active && active->Document() &&
        active->Document()->sound.GetLength() > 0) {
        LSoundSource playback, mixing;
        host_.PlaybackSourceOf(playback, active);
        host_.PlaybackSourceOf(mixing, active);
        overdubSink =
            new KROverdubSink(recorded, recorded->GetRate(), recorded->GetChannels(), playback, mixing);
        return overdubSink;
    }
    return dialogs_->MakeTakeSink(recorded);
}

// Starting a take ----------------------------------------------------------

void MainDialogRecordFacet::ClearTakeMembers()
{
    host_.RecordingTarget() = nullptr;
    cutListSink = nullptr;
    overdubSink = nullptr;
    host_.RecordingSink().Reset();
    host_.RecordingEditList() = LCutListAudio();
    host_.RecordedLength() = host_.FlushedLength() = host_.MeasuredLength() = 0;
    overwriteLength = 0;
    recordPosition = 0;
    clipFlag = false;
    endBookmarkFlag = false;
    host_.RecordingPaused() = false;
    frameFacet_.recordingInProgress = false;
    host_.CountdownRunning() = false;
    host_.CountdownSeconds() = 0;
}

void MainDialogRecordFacet::FailedTakeStart(KRFileWindow* target)
{
    frame_.DiscardLastUndoState(target);
    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    ClearTakeMembers();
    EndRecording(false, false);
}

void MainDialogRecordFacet::MarkTakeRunning(KRFileWindow* target)
{
    frameFacet_.recordingInProgress = true;
    host_.StatusText0() = "Recording...";
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(host_.StatusText0().c_str(), 0);
    SetFileWindowsRecording(true);
    target->recording = true;
    UpdateRecordButtonForMode(true);
    panelButtonStates[112] = 1;
    host_.UpdatePauseScrubButton();
}

void MainDialogRecordFacet::StartRecording()
{
    KRFileWindow* target = host_.RecordingTarget();
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    if (mode == 1) {
        StartOverdub();
        return;
    }
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, host_.RecordingSink())) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    if (SettingOn("Settings", "MetronomeEnabled"))
        host_.Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        frame_.RunSilenceDetection();
    IncrementUsageCounter(mode == 2 ? "RecPunch" : mode == 0 ? "RecVoicAct" : "RecNormal");
    if (documents_.IsDocumentAreaHidden())
        host_.ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

void MainDialogRecordFacet::StartOverdub()
{
    KRFileWindow* target = host_.RecordingTarget();
    if (!target || MainDialogFrameFacet::RecordMode() != 1)
        return;
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, 1, host_.RecordingSink())) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    host_.TransportPressed(111) = true;
    host_.TransportPressed(kRecordButton) = true;
    if (refresh_.playerPanel) {
        refresh_.playerPanel->SetButtonPressed(111, true);
        refresh_.playerPanel->SetButtonPressed(kRecordButton, true);
    }
    host_.Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        frame_.RunSilenceDetection();
    IncrementUsageCounter("RecOverdub");
    if (documents_.IsDocumentAreaHidden())
        host_.ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

bool MainDialogRecordFacet::ResumeRecording()
{
    if (!host_.RecordingPaused() || !host_.RecordingTarget())
        return false;
    host_.StopRecordStandby();
    host_.RecordingPaused() = false;
    host_.RecordedLength() = host_.FlushedLength() = 0;
    if (!CheckRecordDiskSpace()) {
        // The take stays paused: it can be resumed once there is room.
        host_.RecordingPaused() = true;
        return false;
    }
    host_.MeasuredLength() = 0;
    refreshInterval = host_.TakeTickInterval(host_.RecordingTarget());
    host_.FlushInterval() = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    if (SettingOn("Recorder", "Preroll"))
        StartRecordCountdown();
    return true;
}

void MainDialogRecordFacet::ContinueRecording()
{
    KRFileWindow* target = host_.RecordingTarget();
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, host_.RecordingSink())) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    if (SettingOn("Settings", "MetronomeEnabled") || mode == 1)
        host_.Play(-1);
}

void MainDialogRecordFacet::SetRecordMode(int32_t mode, bool stopFlag)
{
    if (mode != 1 && mode != 3 && host_.IsPlayerPlaying())
        host_.StopPlayback();
    if (!host_.RecorderActive()) {
        WriteRecordModeSetting(mode);
        UpdateRecordButtonForMode(false);
        RecordCommand();
    } else {
        host_.StopTransport(stopFlag);
    }
}

void MainDialogRecordFacet::StartRecordingCommand()
{
    if (host_.IsPlayerPlaying()) {
        host_.StopTransport(false);
        SetRecordMode(1, false);
        return;
    }
    const int32_t shown = ReadSettingInt("Record", "Start", 0);
    if (shown < 6) {
        host_.ShowMessageBarLinks("Watch our recording and connecting devices tutorials.", "Connect Devices",
                                  13007, "Maybe Later", 11001, nullptr, -1, 0);
        host_.SetMessageBarKind(25);
        WriteSettingInt("Record", "Start", shown + 1);
    }
    SetRecordMode(MainDialogFrameFacet::RecordMode(), false);
}

// Punch and roll --------------------------------------------------------------

void MainDialogRecordFacet::StartPunchAndRoll()
{
    if (host_.RecordingPaused()) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    WriteRecordModeSetting(2);
    if (!CheckMicrophoneAccess())
        return;
    host_.HideMessageBar();
    host_.SetMessageBarKind(27);
    host_.StopPlayback();
    if (host_.RecorderActive())
        return;
    host_.StopRecordStandby();
    if (!PrepareRecordTarget() || !host_.RecordingTarget())
        return;
    KRFileWindow* target = host_.RecordingTarget();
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
    if (!conversion_.ApplyRecordVolumeSetting(target)) {
        giveUp();
        HandleRecordStartFailure(2);
        return;
    }
    host_.RecordingEditList().Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted) || !PrepareRecordingSink()) {
        giveUp();
        return;
    }
    const LSoundTime start = d.selectionStart, end = d.selectionEnd;
    const int32_t rate = d.sound.GetRate();
    const int64_t ms = int64_t(ReadSettingInt("PunchAndRoll", "PlaybackBefore", 3)) * 1000;
    const LSoundTime before = MillisecondsToFrames(ms, rate);
    host_.PunchPositions()[0] = std::max<LSoundTime>(start - before, 0);
    host_.PunchPositions()[1] = std::min(host_.PunchPositions()[0] + before, start);
    host_.MoveCursorTo(host_.PunchPositions()[0], false, false, false);
    host_.PunchPositions()[2] = start;
    host_.PunchPositions()[3] = end;
    host_.PreRollLength() = std::max<LSoundTime>(host_.PunchPositions()[1] - host_.PunchPositions()[0], 0);
    host_.PunchOutLength() = std::max<LSoundTime>(end - start, 0);
    host_.RecordedLength() = host_.FlushedLength() = host_.MeasuredLength() = 0;
    punchOutSpliced = false;
    splicedLength = 0;
    recordPosition = d.cursor;
    refreshInterval = host_.TakeTickInterval(target);
    host_.FlushInterval() = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    int32_t punchMode = ReadSettingInt("PunchAndRoll", "RecordMode", 0);
    if (punchMode == 0)
        punchMode = target->SelectionHasOnlyClipType1() ? 2 : 1;
    host_.PunchOutMode() = punchMode;
    if (host_.PreRollLength() > 0) {
        host_.PunchPhase() = 1;
        host_.Play(-1);
    } else {
        host_.PunchPhase() = 2;
        StartRecording();
    }
    IncrementUsageCounter("PnRRecord");
}

// The pre-roll countdown ------------------------------------------------------

void MainDialogRecordFacet::ShowRecordCountdown(int32_t n)
{
    host_.CountdownText() = std::to_string(n);
    if (host_.RecordingTarget())
        host_.RecordingTarget()->SetCountdownText(n);
}

void MainDialogRecordFacet::HideRecordCountdown()
{
    host_.CountdownText().clear();
    if (host_.RecordingTarget()) {
        host_.RecordingTarget()->mainView.countdownShown = false;
        host_.RecordingTarget()->mainView.countdownText.clear();
        host_.RecordingTarget()->mainView.Redraw();
    }
}

void MainDialogRecordFacet::StartRecordCountdown()
{
    host_.CountdownRunning() = true;
    const int32_t count = ReadSettingInt("Recorder", "PrerollCount", 3);
    host_.CountdownSeconds() = count - 1;
    ShowRecordCountdown(count);
    host_.StartMainTimer(kTimerCountdown, 1000);
}

void MainDialogRecordFacet::OnRecordCountdownTick()
{
    if (host_.CountdownSeconds() < 1) {
        HideRecordCountdown();
        host_.CountdownRunning() = false;
        host_.CallStartRecording();
        return;
    }
    ShowRecordCountdown(host_.CountdownSeconds());
    --host_.CountdownSeconds();
    host_.StartMainTimer(kTimerCountdown, 1000);
}

// Pause and stop ---------------------------------------------------------------

void MainDialogRecordFacet::StopRecorderEngine()
{
    LSoundRecorder* recorder = host_.RecorderIfMade();
    stoppingRecorder = true;
    host_.BusyWindowRequested() = true;
    host_.StartMainTimer(kTimerBusy, kBusyAfterMs);
    if (recorder && recorder->IsRunning()) {
        // The last buffers are still being written: after two seconds the
        // user sees why the stop takes long.
        recorder->LThread::Stop();
        const uint64_t begun = MonotonicMilliseconds();
        while (recorder->IsRunning() && MonotonicMilliseconds() - begun < kBusyAfterMs)
            usleep(2000);
        if (recorder->IsRunning() && host_.BusyWindowRequested()) {
            host_.BusyWindowRequested() = false;
            host_.ShowRecorderBusyWindow();
        }
    }
    if (recorder)
        recorder->Stop();
    // The recorder thread is gone: the take's last peak record and side file
    // go out before the last splice reads it.
    if (cutListSink)
        cutListSink->Finish(std::numeric_limits<LSoundTime>::max());
    stoppingRecorder = false;
    host_.BusyWindowRequested() = false;
    if (host_.BusyWindow()) {
        host_.BusyWindow()->Close();
        host_.BusyWindow().reset();
    }
    host_.KillMainTimer(kTimerBusy);
    host_.KillMainTimer(kTimerMerge);
    host_.KillMainTimer(kTimerPeriodic);
}

void MainDialogRecordFacet::PauseRecorder()
{
    if (host_.CountdownRunning()) {
        host_.KillMainTimer(kTimerCountdown);
        HideRecordCountdown();
        host_.CountdownRunning() = false;
    }
    StopRecorderEngine();
    MergeRecordedAudio();
    if (host_.RecordingTarget())
        host_.RecordingTarget()->recording = false;
}

void MainDialogRecordFacet::EndRecording(bool clearSink, bool wasPaused)
{
    if (host_.CountdownRunning()) {
        host_.KillMainTimer(kTimerCountdown);
        HideRecordCountdown();
        host_.CountdownRunning() = false;
    }
    const int32_t state = host_.RecorderState();
    LSoundRecorder* recorder = host_.RecorderIfMade();
    const bool deviceStatus = recorder && recorder->input.error.load() != 0;
    if (state == 1 || state == 2 || deviceStatus) {
        StopRecorderEngine();
        MergeRecordedAudio();
        host_.RecordingSink().Reset();
        cutListSink = nullptr;
        host_.MeterLevels().count = 1;
        host_.MeterLevels().levels[0] = LdB<signed char>(static_cast<signed char>(129));
        if (refresh_.levelMeter)
            refresh_.levelMeter->levels = host_.MeterLevels();
        if (refresh_.spectrumDisplay)
            refresh_.spectrumDisplay->Reset();
        SetFileWindowsRecording(false);
    } else if (clearSink && wasPaused) {
        host_.RecordingSink().Reset();
        cutListSink = nullptr;
        if (refresh_.spectrumDisplay)
            refresh_.spectrumDisplay->Reset();
    }
    UpdateRecordButtonForMode(false);
    if (!host_.RecordingPaused())
        panelButtonStates[112] = 0;
}

bool MainDialogRecordFacet::StopRecording(bool byUser)
{
    KRFileWindow* target = host_.RecordingTarget();
    if (!target)
        return false;
    if (byUser && IsSafeRecordModeOn()) {
        ShowPlayerButtonCallout(kStopButton, "Safe Record Mode Enabled", "Press To Stop Recording");
        RecordUsageChoice("CfmRrdStop", 1);
        return false;
    }
    if (MainDialogFrameFacet::RecordMode() == 1)
        host_.StopPlayback();
    if (SettingOn("Settings", "MetronomeEnabled"))
        host_.StopPlayback();
    const bool wasPaused = host_.RecordingPaused();
    host_.RecordingPaused() = false;
    EndRecording(true, wasPaused);
    if (endBookmarkFlag)
        AddBookmarkAtSelectionEdge(false);

    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    target->mainView.Redraw();
    const KREditDocument& d = *target->Document();
    const bool showMenu = SettingNotOff("Record", "ShowMenu");
    if (host_.PunchPhase() != 2) {
        if (d.IsSelectionEffective())
            host_.ShowRecordMenu(target, showMenu, d.selectionEnd, 0);
        else
            host_.ShowRecordMenu(target, false, 0, 0);
    } else {
        EndPunchTake();
    }

    const LSoundTime takeStart = recordPosition, takeEnd = d.selectionEnd;
    recordPosition = 0;
    frame_.FinishEditAction(target, nullptr);
    ClearTakeMembers();
    // Once the window is no longer the take's, it takes the marks.
    if (beatMarksRequested) {
        beatMarksRequested = false;
        host_.SetBeatMarks(true);
    }
    frame_.UpdateFileDependentViews(true);
    host_.StartRecordStandby(0);

    if (AutoActionSetting("AutoRecSplit", true, true).IsEnabled()) {
        SilenceRangeList silences;
        if (takeEnd > takeStart && DetectRecordedSilences(target, takeStart, takeEnd, &silences))
            target->UpdateAutoSplitMarkers(takeStart, silences);
        else
            target->UpdateAutoSplitMarkers(0, SilenceRangeList());
    }
    IncrementUsageCounter("RecordStop");
    host_.UpdatePauseScrubButton();
    return true;
}

bool MainDialogRecordFacet::DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                                   SilenceRangeList* out)
{
    LCutListAudio stretch(window->Document()->sound);
    stretch.Crop(start, end);
    SilenceDetectRequest request{};
    request.mode = kSilenceMiddleMode;
    request.sound = &stretch;
    request.hop = std::max<int64_t>(stretch.GetRate() / 25, 1);
    int status = kSilenceFailed;
    host_.RunEffectTask("Opening Playlist Files", [&](LTaskContext* task) {
        status = DetectSilence(&request, task);
        return status;
    });
    if (status != kSilenceDone)
        return false;
    *out = std::move(request.ranges);
    return true;
}

void MainDialogRecordFacet::SetFileWindowsRecording(bool on)
{
    host_.BeginWindowWalk();
    for (const std::vector<KRFileWindow*>& container : frame_.FileWindowsByContainer())
        for (KRFileWindow* window : container) {
            window->mainView.recordingLock = on;
            window->overviewView.recordingLock = on;
        }
    host_.EndWindowWalk();
}

// Callouts and tips -------------------------------------------------------------

void MainDialogRecordFacet::ShowPlayerButtonCallout(int32_t button, const char* title, const char* text)
{
    char line[600];
    FormatToBuffer(line, sizeof line, "%d|%s|%s", button, title, text);
    playerCallouts.push_back(line);
    // The buttons are views of the panel: the bubble points at the button's top middle.
    if (refresh_.playerPanel)
        if (LView* b = refresh_.playerPanel->ButtonView(button))
            refresh_.playerPanel->ShowBubbleTip(text, int32_t((b->bounds.x1 + b->bounds.x2) / 2),
                                                int32_t(b->bounds.y1));
}

void MainDialogRecordFacet::ShowTipAtCursor(KRFileWindow* window, const char* text, int32_t style)
{
    (void)style;
    cursorTips.push_back(text);
    if (window)
        window->mainView.toolTip = text;
}
