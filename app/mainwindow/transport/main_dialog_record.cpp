// The record command and the life of a take: microphone access, the target
// file window and the sink of the take, the pre-roll countdown, the start of
// the recorder in each record mode, pause and resume, and the stop with its
// clean-up. Everything here runs on the main thread.

#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/frame/window_layout.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/transport/record_aids.h"
#include "app/mainwindow/transport/transport_calls.h"

#include "audio/storage/cache_scan_thread.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/files/file_document_area.h"
#include "editor/files/file_window_list.h"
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

// Timer numbers on the notifications facet. They have to stay distinct, as setting and killing a
// timer goes by number alone; 11 is also set directly by CallTransport.
enum : uint32_t
{
    kTimerMerge = 6,
    kTimerCountdown = 10,
    kTimerBusy = 11,
    kTimerPeriodic = 13,
};

// Button numbers used both as indexes into transportPressed and to find the button view in the
// player panel.
constexpr int32_t kRecordButton = 118;
constexpr int32_t kStopButton = 113;
// Serves twice in StopRecorderEngine: as the delay of the busy timer and as the limit of its
// waiting loop.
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
    // Test results are stored under the device's name, so a device without a name counts as
    // untested.
    return name[0] && SettingOn("RecordingTest", name);
}

// What the microphone request carries back: the window only while it lives.
struct MicrophoneRequest
{
    // A plain pointer that may outlive its object. It may be used only after alive has been found
    // not expired.
    MainDialogRecordFacet* window;
    std::weak_ptr<int> alive;
};

} // namespace

void MainDialogRecordFacet::MicrophoneAccessAnswered(bool granted, void* context)
{
    // Takes back ownership of the request allocated in CheckMicrophoneAccess, so it is freed on
    // each path, including when the facet is already gone.
    std::unique_ptr<MicrophoneRequest> request(static_cast<MicrophoneRequest*>(context));
    if (request && !request->alive.expired())
        request->window->OnMicrophoneAccessAnswer(granted);
}

// Returns at once in either case. Without access it asks for it and answers false; the caller
// gives up, and the answer starts the record command anew.
bool MainDialogRecordFacet::CheckMicrophoneAccess()
{
    if (GetMediaAuthorizationStatus(kMediaTypeAudio) == 3)
        return true;
    // Allows one open request at a time; further record commands before the answer do not ask
    // again.
    if (!microphoneAsked) {
        microphoneAsked = true;
        RequestMediaAccess(kMediaTypeAudio, &MainDialogRecordFacet::MicrophoneAccessAnswered,
                           new MicrophoneRequest{this, alive_});
    }
    return false;
}

void MainDialogRecordFacet::OnMicrophoneAccessAnswer(bool granted)
{
    // Cleared for a refusal too, so that a later record command can ask again.
    microphoneAsked = false;
    if (granted)
        RecordCommand();
}

// The record command ------------------------------------------------------

void MainDialogRecordFacet::RecordCommand()
{
    // The order below matters: access, mode, a paused take, the target, volume, sample rate, sink
    // and write position are settled in turn, and only then does the recorder or the countdown
    // start.
    if (!CheckMicrophoneAccess())
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    // Punch and roll has its own preparation, including its own handling of a paused take.
    if (mode == 2) {
        StartPunchAndRoll();
        return;
    }
    // A paused take still has its target and sink, so it is continued and nothing is prepared
    // again.
    if (commandGroups_.recordingPaused) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    if (mode == 1 && !documents_.RequireOpenFile(true, 3026))
        return;
    notifications_.HideMessageBar();
    notifications_.SetMessageBarKind(27);
    host_.StopPlayback();
    if (host_.RecorderActive())
        return;
    // Nothing needs undoing if this fails; the giveUp path is for the steps after it.
    if (!PrepareRecordTarget() || !notifications_.recordingTarget)
        return;
    KRFileWindow* target = notifications_.recordingTarget;
    // A refusal from here on leaves no half-prepared take behind.
    auto giveUp = [this] {
        EndRecording(true, false);
        // The locks set by PrepareRecordTarget are released here, before ClearTakeMembers drops
        // the pointer to the window.
        if (notifications_.recordingTarget) {
            notifications_.recordingTarget->mainView.recordingLock = false;
            notifications_.recordingTarget->overviewView.recordingLock = false;
            notifications_.recordingTarget->mainView.Redraw();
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
        // Mode 1 records against existing sound, so an empty target is refused.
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
    // Standby ends before the take starts; StopRecording starts it again afterwards.
    host_.StopRecordStandby();
    notifications_.recordingEditList.Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted)) {
        giveUp();
        return;
    }
    // The rate check may have converted the target, so the local pointer is read again from the
    // facet.
    if (converted)
        target = notifications_.recordingTarget;
    bool prepared;
    if (mode == 1) {
        // In mode 1 the write position is settled before the sink, because CreateRecordingSink
        // builds sources over the window's sound. In the other modes the sink comes first and the
        // write mode follows.
        prepared = ApplyWriteMode();
        if (prepared && clipFlag && overwriteLength >= 1) {
            target->SetCursorPosition(recordPosition, 4);
            // Start and end are equal, which leaves an empty selection at the record position.
            SelectionRange collapsed;
            collapsed.start = collapsed.end = recordPosition;
            target->SetSelection(collapsed, 4);
        }
        prepared = prepared && PrepareRecordingSink();
    } else {
        prepared = PrepareRecordingSink();
        notifications_.recordedLength = notifications_.flushedLength = 0;
        prepared = prepared && ApplyWriteMode();
    }
    if (!prepared) {
        giveUp();
        return;
    }
    notifications_.recordedLength = notifications_.flushedLength = notifications_.measuredLength = 0;
    // The tick interval also becomes the flush interval, so both come from the same view of the
    // target.
    refreshInterval = MainDialogNotificationsFacet::PlayCursorTickInterval(target);
    notifications_.flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    // The countdown takes over from here: its last tick calls StartRecording, which passes mode 1
    // on to StartOverdub, so both ways lead to the same start.
    if (SettingOn("Recorder", "Preroll")) {
        StartRecordCountdown();
        return;
    }
    if (mode == 1)
        StartOverdub();
    else
        StartRecording();
}

// Finds the window that will take the recording, creating a new file if none is open, and puts it
// into the state a take needs. On success the window is locked, and whoever ends or abandons the
// take has to unlock it.
bool MainDialogRecordFacet::PrepareRecordTarget()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document()) {
        save_.NewFile(true);
        window = documents_.GetActiveFileWindow();
        if (!window) {
            // No take will start, so the record button must not stay down: both the stored state
            // and the visible button are released.
            play_.transportPressed[kRecordButton] = false;
            if (refresh_.playerPanel)
                if (LView* b = refresh_.playerPanel->ButtonView(kRecordButton)) {
                    LTypedValue off(viewmsg::kSetToggled, 0, 0);
                    b->HandleEvent(off);
                }
            return false;
        }
    }
    notifications_.recordingTarget = window;
    if (!window->Document()) {
        notifications_.recordingTarget = nullptr;
        return false;
    }
    // Only a window still in state 0 is changed; one that has moved on keeps its state.
    if (window->recordProbeState == 0 && IsRecordDeviceTested(notifications_.recordDevice.deviceIndex))
        window->recordProbeState = 2;
    play_.ShowRecordMenu(window, false, 0, 0);
    window->ClearChannelMutes();
    if (window->sampleEditMode)
        window->LeaveSampleEditMode();
    // Drops the reference to a pressed region, so that none is carried into the take.
    window->mainView.pressedRegion = nullptr;
    window->mainView.recordingLock = true;
    window->overviewView.recordingLock = true;
    window->mainView.Redraw();
    return true;
}

// Builds the chain that receives the recorded audio. False means that no take can start, and the
// caller then has to clean up.
bool MainDialogRecordFacet::PrepareRecordingSink()
{
    if (!notifications_.recordingTarget)
        return false;
    const LCutListAudio& sound = notifications_.recordingTarget->Document()->sound;
    notifications_.recordingEditList.Clear();
    // The format has to be set before the sink is created, because the overdub sink reads rate and
    // channels from this list.
    notifications_.recordingEditList.SetFormat(sound.GetRate(), sound.GetChannels());
    if (!CheckRecordDiskSpace())
        return false;
    LSoundSinkBase* sink = CreateRecordingSink(&notifications_.recordingEditList);
    if (!sink)
        return false;
    // The cast is unchecked, so whatever CreateRecordingSink returns must be an AudioCacheSink.
    // The plain pointer is kept because the spectrum may be wrapped around the sink below, and
    // StopRecorderEngine still has to call Finish on the inner one.
    cutListSink = static_cast<AudioCacheSink*>(sink);
    notifications_.recordingSink = LSoundSink(sink);
    // Shown unless switched off. The same answer decides whether the audio passes through the
    // spectrum and whether its view is visible.
    const bool spectrum = SettingNotOff("FreqSpectrum", "Show");
    if (spectrum && refresh_.spectrumDisplay)
        notifications_.recordingSink = refresh_.spectrumDisplay->CreateSink(notifications_.recordingSink);
    if (refresh_.spectrumDisplay && refresh_.spectrumDisplay->view)
        refresh_.spectrumDisplay->view->SetHidden(!spectrum);
    return true;
}

// Waits for the cache scan if it is running, then returns an overdub sink or an ordinary one. Null
// means that the wait was broken off or that no sink could be made.
LSoundSinkBase* MainDialogRecordFacet::CreateRecordingSink(LCutListAudio* recorded)
{
    if (life_.scanCacheThread.IsRunning()) {
        // The scan is given normal priority while someone waits for it and goes back to low
        // afterwards, whether it finished or the dialog was closed.
        life_.scanCacheThread.SetPriority(kThreadPriorityNormal);
        dialogs_->OpenInitializingRecorder();
        bool closed = false;
        while (life_.scanCacheThread.IsRunning()) {
            if (dialogs_->InitializingRecorderStep()) {
                closed = true;
                break;
            }
        }
        life_.scanCacheThread.SetPriority(kThreadPriorityLow);
        dialogs_->CloseInitializingRecorder();
        if (closed)
            return nullptr;
    }
    // Cleared first, so that it is non-null only for a take that really uses the overdub sink.
    overdubSink = nullptr;
    KRFileWindow* active = documents_.GetActiveFileWindow();
    if (MainDialogFrameFacet::RecordMode() == 1 && active && active->Document() &&
        active->Document()->sound.GetLength() > 0) {
        // Two separate sources over the same window: one for playback, one for mixing.
        LSoundSource playback, mixing;
        MainDialogPlayFacet::CreatePlaybackSource(playback, active);
        MainDialogPlayFacet::CreatePlaybackSource(mixing, active);
        overdubSink =
            new KROverdubSink(recorded, recorded->GetRate(), recorded->GetChannels(), playback, mixing);
        return overdubSink;
    }
    // Also reached in mode 1 when there is no active file with sound to record against.
    return dialogs_->MakeTakeSink(recorded);
}

// Starting a take ----------------------------------------------------------

void MainDialogRecordFacet::ClearTakeMembers()
{
    // Forgets everything about the take. It neither unlocks nor redraws the window, and afterwards
    // nobody here can reach it, so callers do that first. The plain sink pointers are cleared
    // before the handle that holds the sink is reset.
    notifications_.recordingTarget = nullptr;
    cutListSink = nullptr;
    overdubSink = nullptr;
    notifications_.recordingSink.Reset();
    notifications_.recordingEditList = LCutListAudio();
    notifications_.recordedLength = notifications_.flushedLength = notifications_.measuredLength = 0;
    overwriteLength = 0;
    recordPosition = 0;
    clipFlag = false;
    endBookmarkFlag = false;
    commandGroups_.recordingPaused = false;
    frameFacet_.recordingInProgress = false;
    commandGroups_.countdownRunning = false;
    notifications_.countdownSeconds = 0;
}

// Undoes a start that the recorder refused. It must follow a CreateUndoPoint, because it discards
// the last undo state.
void MainDialogRecordFacet::FailedTakeStart(KRFileWindow* target)
{
    frame_.DiscardLastUndoState(target);
    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    ClearTakeMembers();
    // Comes after ClearTakeMembers has cleared the paused flag, so that EndRecording also resets
    // entry 112 of the panel states.
    EndRecording(false, false);
}

// Called only once StartRecorder has succeeded. It brings status bar, buttons and file windows
// into the recording state.
void MainDialogRecordFacet::MarkTakeRunning(KRFileWindow* target)
{
    frameFacet_.recordingInProgress = true;
    notifications_.statusText0 = "Recording...";
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(notifications_.statusText0.c_str(), 0);
    // Locks every file window, not just the target; EndRecording lifts the locks when it stops the
    // recorder.
    SetFileWindowsRecording(true);
    target->recording = true;
    UpdateRecordButtonForMode(true);
    panelButtonStates[112] = 1;
    host_.UpdatePauseScrubButton();
}

void MainDialogRecordFacet::StartRecording()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    // The countdown ends here in each mode, so mode 1 is sent on to its own start.
    if (mode == 1) {
        StartOverdub();
        return;
    }
    // Made before the recorder runs, so that undo leads back to the state without the take.
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, notifications_.recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    // The metronome is heard through the player, so playback is started with the take;
    // StopRecording stops it under the same setting.
    if (SettingOn("Settings", "MetronomeEnabled"))
        host_.Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        frame_.EditorTools().RunSilenceDetection();
    // Mode 1 has already left above, so the last name covers the modes other than 0, 1 and 2.
    IncrementUsageCounter(mode == 2 ? "RecPunch" : mode == 0 ? "RecVoicAct" : "RecNormal");
    if (documents_.IsDocumentAreaHidden())
        documentArea_.ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

// The mode 1 counterpart of StartRecording: it also presses the play and record buttons and always
// starts the player, so that the existing sound is heard during the take.
void MainDialogRecordFacet::StartOverdub()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || MainDialogFrameFacet::RecordMode() != 1)
        return;
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, 1, notifications_.recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    // Stored state and panel are set separately, because the panel may not exist.
    play_.transportPressed[111] = true;
    play_.transportPressed[kRecordButton] = true;
    if (refresh_.playerPanel) {
        refresh_.playerPanel->SetButtonPressed(111, true);
        refresh_.playerPanel->SetButtonPressed(kRecordButton, true);
    }
    host_.Play(-1);
    if (SettingNotOff("Settings", "SilenceDetectionEnable"))
        frame_.EditorTools().RunSilenceDetection();
    IncrementUsageCounter("RecOverdub");
    if (documents_.IsDocumentAreaHidden())
        documentArea_.ShowDocumentArea();
    IncrementUsageCounter("CmRecord");
}

// Readies a paused take to go on with the sink and target it already has. True tells the caller
// that the take is no longer paused.
bool MainDialogRecordFacet::ResumeRecording()
{
    if (!commandGroups_.recordingPaused || !notifications_.recordingTarget)
        return false;
    host_.StopRecordStandby();
    commandGroups_.recordingPaused = false;
    // The counts start again for the new stretch; PauseRecorder has already merged what was
    // recorded before.
    notifications_.recordedLength = notifications_.flushedLength = 0;
    if (!CheckRecordDiskSpace()) {
        // The take stays paused: it can be resumed once there is room.
        commandGroups_.recordingPaused = true;
        return false;
    }
    notifications_.measuredLength = 0;
    refreshInterval = MainDialogNotificationsFacet::PlayCursorTickInterval(notifications_.recordingTarget);
    notifications_.flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    if (SettingOn("Recorder", "Preroll"))
        StartRecordCountdown();
    return true;
}

// Starts the recorder again on the sink kept through the pause. Each stretch gets its own undo
// point, and a failure ends the whole take, not only this stretch.
void MainDialogRecordFacet::ContinueRecording()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target)
        return;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    frame_.CreateUndoPoint(target, "Record", true, true, nullptr);
    if (!StartRecorder(target, mode, notifications_.recordingSink)) {
        FailedTakeStart(target);
        return;
    }
    MarkTakeRunning(target);
    // Playback goes along for the metronome, and in mode 1 also for the sound being recorded
    // against.
    if (SettingOn("Settings", "MetronomeEnabled") || mode == 1)
        host_.Play(-1);
}

// Works as a toggle: with the recorder idle it stores the mode and starts, with the recorder
// active it stops the transport and leaves the stored mode as it was.
void MainDialogRecordFacet::SetRecordMode(int32_t mode, bool stopFlag)
{
    if (mode != 1 && mode != 3 && host_.IsPlayerPlaying())
        host_.StopPlayback();
    if (!host_.RecorderActive()) {
        // Written first, because RecordCommand takes no mode and asks RecordMode for it.
        WriteRecordModeSetting(mode);
        UpdateRecordButtonForMode(false);
        RecordCommand();
    } else {
        host_.StopTransport(stopFlag);
    }
}

void MainDialogRecordFacet::StartRecordingCommand()
{
    // Pressing record during playback stops the player and records in mode 1, against the sound
    // just heard.
    if (host_.IsPlayerPlaying()) {
        host_.StopTransport(false);
        SetRecordMode(1, false);
        return;
    }
    const int32_t shown = ReadSettingInt("Record", "Start", 0);
    // The hint appears while the stored count is 0 to 5, that is six times, and each showing
    // raises the count.
    if (shown < 6) {
        host_.ShowMessageBarLinks("Watch our recording and connecting devices tutorials.", "Connect Devices",
                                  13007, "Maybe Later", 11001, nullptr, -1, 0);
        notifications_.SetMessageBarKind(25);
        WriteSettingInt("Record", "Start", shown + 1);
    }
    SetRecordMode(MainDialogFrameFacet::RecordMode(), false);
}

// Punch and roll --------------------------------------------------------------

void MainDialogRecordFacet::StartPunchAndRoll()
{
    if (commandGroups_.recordingPaused) {
        if (ResumeRecording())
            ContinueRecording();
        return;
    }
    // Stored before the microphone check on purpose of order: if access is granted later, the
    // answer runs RecordCommand, which finds mode 2 and comes back here.
    WriteRecordModeSetting(2);
    if (!CheckMicrophoneAccess())
        return;
    notifications_.HideMessageBar();
    notifications_.SetMessageBarKind(27);
    host_.StopPlayback();
    if (host_.RecorderActive())
        return;
    host_.StopRecordStandby();
    if (!PrepareRecordTarget() || !notifications_.recordingTarget)
        return;
    KRFileWindow* target = notifications_.recordingTarget;
    KREditDocument& d = *target->Document();
    // Holds the window itself, so it can unlock it regardless of the member; ClearTakeMembers
    // comes last because it drops that member.
    auto giveUp = [this, target] {
        target->mainView.recordingLock = false;
        target->overviewView.recordingLock = false;
        target->mainView.Redraw();
        ClearTakeMembers();
    };
    // The selection is the stretch to be replaced, so without one there is no punch in or punch
    // out point.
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
    notifications_.recordingEditList.Clear();
    bool converted = false;
    if (!CheckRecordSampleRate(&converted) || !PrepareRecordingSink()) {
        giveUp();
        return;
    }
    // Copied as values, because d refers to the live document and MoveCursorTo below can change
    // its selection while Shift is held.
    const LSoundTime start = d.selectionStart, end = d.selectionEnd;
    const int32_t rate = d.sound.GetRate();
    const int64_t ms = int64_t(ReadSettingInt("PunchAndRoll", "PlaybackBefore", 3)) * 1000;
    const LSoundTime before = MillisecondsToFrames(ms, rate);
    // With 3 seconds at 48000 Hz, before is 144000. A selection at 240000 starts playing at 96000;
    // one at 48000 starts at 0 and has only 48000 frames of pre-roll, because the min stops it at
    // the selection.
    play_.punchPositions[0] = std::max<LSoundTime>(start - before, 0);
    play_.punchPositions[1] = std::min(play_.punchPositions[0] + before, start);
    play_.MoveCursorTo(play_.punchPositions[0], false, false, false);
    play_.punchPositions[2] = start;
    play_.punchPositions[3] = end;
    notifications_.preRollLength = std::max<LSoundTime>(play_.punchPositions[1] - play_.punchPositions[0], 0);
    notifications_.punchOutLength = std::max<LSoundTime>(end - start, 0);
    notifications_.recordedLength = notifications_.flushedLength = notifications_.measuredLength = 0;
    punchOutSpliced = false;
    splicedLength = 0;
    // The cursor was moved by MoveCursorTo above, so this is where the pre-roll begins and not
    // where the selection starts.
    recordPosition = d.cursor;
    refreshInterval = MainDialogNotificationsFacet::PlayCursorTickInterval(target);
    notifications_.flushInterval = uint32_t(refreshInterval);
    AddRecordingBookmarks();
    int32_t punchMode = ReadSettingInt("PunchAndRoll", "RecordMode", 0);
    // 0 means that the mode is chosen from the selection: 2 if it holds only clips of type 1,
    // otherwise 1.
    if (punchMode == 0)
        punchMode = target->SelectionHasOnlyClipType1() ? 2 : 1;
    notifications_.punchOutMode = punchMode;
    // Phase 1 plays the lead-in, phase 2 records. A selection at the very start, or a setting of 0
    // seconds, leaves nothing to play, so recording begins at once. StopRecording tells a punch
    // take by phase 2.
    if (notifications_.preRollLength > 0) {
        play_.punchPhase = 1;
        host_.Play(-1);
    } else {
        play_.punchPhase = 2;
        StartRecording();
    }
    IncrementUsageCounter("PnRRecord");
}

// The pre-roll countdown ------------------------------------------------------

void MainDialogRecordFacet::ShowRecordCountdown(int32_t n)
{
    // The text is kept on the facet as well as shown in the target, so HideRecordCountdown has to
    // clear both.
    notifications_.countdownText = std::to_string(n);
    if (notifications_.recordingTarget)
        notifications_.recordingTarget->SetCountdownText(n);
}

void MainDialogRecordFacet::HideRecordCountdown()
{
    notifications_.countdownText.clear();
    if (notifications_.recordingTarget) {
        notifications_.recordingTarget->mainView.countdownShown = false;
        notifications_.recordingTarget->mainView.countdownText.clear();
        notifications_.recordingTarget->mainView.Redraw();
    }
}

void MainDialogRecordFacet::StartRecordCountdown()
{
    commandGroups_.countdownRunning = true;
    const int32_t count = ReadSettingInt("Recorder", "PrerollCount", 3);
    // One less than the count, because the full count is shown right away. With 3, the display
    // reads 3, then 2 and 1 at the next two ticks, and the third tick starts the take, three
    // seconds after the command.
    notifications_.countdownSeconds = count - 1;
    ShowRecordCountdown(count);
    notifications_.timers.SetTimer(kTimerCountdown, 1000);
}

void MainDialogRecordFacet::OnRecordCountdownTick()
{
    if (notifications_.countdownSeconds < 1) {
        HideRecordCountdown();
        commandGroups_.countdownRunning = false;
        // Hidden and marked as ended before the start, so nothing that follows treats the
        // countdown as still running.
        transport_.CallTransport(MainDialogTransportCalls::TransportCall::kStartRecording, 0);
        return;
    }
    ShowRecordCountdown(notifications_.countdownSeconds);
    --notifications_.countdownSeconds;
    notifications_.timers.SetTimer(kTimerCountdown, 1000);
}

// Pause and stop ---------------------------------------------------------------

void MainDialogRecordFacet::StopRecorderEngine()
{
    // Stops the recorder thread and completes the take's sink. The wait blocks the main thread;
    // callers merge the audio only after this returns.
    LSoundRecorder* recorder = notifications_.recorder.get();
    stoppingRecorder = true;
    notifications_.busyWindowRequested = true;
    notifications_.timers.SetTimer(kTimerBusy, kBusyAfterMs);
    if (recorder && recorder->IsRunning()) {
        // The last buffers are still being written: after two seconds the
        // user sees why the stop takes long.
        recorder->LThread::Stop();
        const uint64_t begun = MonotonicMilliseconds();
        // Polls every 2 ms for at most two seconds. Sleeping keeps the event loop from running, so
        // the busy window is opened by the code below and not left to the timer.
        while (recorder->IsRunning() && MonotonicMilliseconds() - begun < kBusyAfterMs)
            usleep(2000);
        if (recorder->IsRunning() && notifications_.busyWindowRequested) {
            // Taken back before the window opens, so the same request cannot open a second one.
            notifications_.busyWindowRequested = false;
            notifications_.Dialogs().ShowRecorderBusyWindow();
        }
    }
    if (recorder)
        recorder->Stop();
    // The recorder thread is gone: the take's last peak record and side file
    // go out before the last splice reads it.
    if (cutListSink)
        cutListSink->Finish(std::numeric_limits<LSoundTime>::max());
    stoppingRecorder = false;
    notifications_.busyWindowRequested = false;
    // Closed only now, when the sink is finished too, as that can also take time.
    if (notifications_.busyWindow) {
        notifications_.busyWindow->Close();
        notifications_.busyWindow.reset();
    }
    notifications_.timers.KillTimer(kTimerBusy);
    notifications_.timers.KillTimer(kTimerMerge);
    notifications_.timers.KillTimer(kTimerPeriodic);
}

// Stops the engine and merges what was recorded, but keeps target, sink and locks, which
// ResumeRecording and ContinueRecording rely on.
void MainDialogRecordFacet::PauseRecorder()
{
    if (commandGroups_.countdownRunning) {
        notifications_.timers.KillTimer(kTimerCountdown);
        HideRecordCountdown();
        commandGroups_.countdownRunning = false;
    }
    StopRecorderEngine();
    // Must follow StopRecorderEngine, because the merge needs the sink's last data to be written.
    MergeRecordedAudio();
    if (notifications_.recordingTarget)
        notifications_.recordingTarget->recording = false;
}

// Ends the recorder side of a take. The pointers and counts of the take itself are left to
// ClearTakeMembers.
void MainDialogRecordFacet::EndRecording(bool clearSink, bool wasPaused)
{
    if (commandGroups_.countdownRunning) {
        notifications_.timers.KillTimer(kTimerCountdown);
        HideRecordCountdown();
        commandGroups_.countdownRunning = false;
    }
    const int32_t state = host_.RecorderState();
    LSoundRecorder* recorder = notifications_.recorder.get();
    // A device error ends the take as well, even if the recorder no longer reports state 1 or 2.
    const bool deviceStatus = recorder && recorder->input.error.load() != 0;
    if (state == 1 || state == 2 || deviceStatus) {
        StopRecorderEngine();
        MergeRecordedAudio();
        // Released only after the merge, and the plain pointer into it goes at the same time.
        notifications_.recordingSink.Reset();
        cutListSink = nullptr;
        notifications_.meterLevels.count = 1;
        // 129 as a signed char is -127, so the meter drops to the bottom instead of holding the
        // last level.
        notifications_.meterLevels.levels[0] = LdB<signed char>(static_cast<signed char>(129));
        if (refresh_.levelMeter)
            refresh_.levelMeter->levels = notifications_.meterLevels;
        if (refresh_.spectrumDisplay)
            refresh_.spectrumDisplay->Reset();
        SetFileWindowsRecording(false);
    } else if (clearSink && wasPaused) {
        // For a paused take the recorder has already stopped and its audio is merged, so only the
        // sink is left to release.
        notifications_.recordingSink.Reset();
        cutListSink = nullptr;
        if (refresh_.spectrumDisplay)
            refresh_.spectrumDisplay->Reset();
    }
    UpdateRecordButtonForMode(false);
    // A take that is still marked as paused keeps its state; StopRecording therefore clears that
    // flag before it calls this.
    if (!commandGroups_.recordingPaused)
        panelButtonStates[112] = 0;
}

// Ends the take and hands its result to the document. False means that nothing was stopped: either
// there is no take, or safe record mode refused the user's request.
bool MainDialogRecordFacet::StopRecording(bool byUser)
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target)
        return false;
    // Only a stop by the user is held back; a stop from the program goes through.
    if (byUser && IsSafeRecordModeOn()) {
        ShowPlayerButtonCallout(kStopButton, "Safe Record Mode Enabled", "Press To Stop Recording");
        RecordUsageChoice("CfmRrdStop", 1);
        return false;
    }
    if (MainDialogFrameFacet::RecordMode() == 1)
        host_.StopPlayback();
    if (SettingOn("Settings", "MetronomeEnabled"))
        host_.StopPlayback();
    // Remembered before it is cleared: EndRecording needs to know about the pause to release the
    // sink, yet must see the flag down to reset the panel state.
    const bool wasPaused = commandGroups_.recordingPaused;
    commandGroups_.recordingPaused = false;
    EndRecording(true, wasPaused);
    if (endBookmarkFlag)
        AddBookmarkAtSelectionEdge(false);

    // Unlocked here again because a paused take passes through EndRecording without
    // SetFileWindowsRecording.
    target->recording = false;
    target->mainView.recordingLock = false;
    target->overviewView.recordingLock = false;
    target->mainView.Redraw();
    const KREditDocument& d = *target->Document();
    const bool showMenu = SettingNotOff("Record", "ShowMenu");
    // A punch take has its own ending; for the others the menu is placed at the end of the
    // selection, or hidden if there is none.
    if (play_.punchPhase != 2) {
        if (d.IsSelectionEffective())
            play_.ShowRecordMenu(target, showMenu, d.selectionEnd, 0);
        else
            play_.ShowRecordMenu(target, false, 0, 0);
    } else {
        EndPunchTake();
    }

    // Saved because ClearTakeMembers resets the record position, while the silence search below
    // still needs the bounds.
    const LSoundTime takeStart = recordPosition, takeEnd = d.selectionEnd;
    recordPosition = 0;
    frame_.FinishEditAction(target, nullptr);
    ClearTakeMembers();
    // Once the window is no longer the take's, it takes the marks.
    if (beatMarksRequested) {
        beatMarksRequested = false;
        layout_.SetBeatMarks(true);
    }
    frame_.EditorViews().UpdateFileDependentViews(true);
    // The counterpart of the StopRecordStandby call made before the take.
    host_.StartRecordStandby(0);

    if (AutoActionSetting("AutoRecSplit", true, true).IsEnabled()) {
        SilenceRangeList silences;
        // Without a usable take or result, the markers are updated with an empty list, so none
        // from an earlier take remain.
        if (takeEnd > takeStart && DetectRecordedSilences(target, takeStart, takeEnd, &silences))
            target->UpdateAutoSplitMarkers(takeStart, silences);
        else
            target->UpdateAutoSplitMarkers(0, SilenceRangeList());
    }
    IncrementUsageCounter("RecordStop");
    host_.UpdatePauseScrubButton();
    return true;
}

// Looks for silences within start to end only. The ranges are measured in the cropped copy, which
// is why StopRecording passes the take's start along with them.
bool MainDialogRecordFacet::DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                                   SilenceRangeList* out)
{
    // A copy, so that the crop leaves the document's own sound untouched.
    LCutListAudio stretch(window->Document()->sound);
    stretch.Crop(start, end);
    SilenceDetectRequest request{};
    request.mode = kSilenceMiddleMode;
    request.sound = &stretch;
    // A twenty-fifth of a second, or 40 ms: 1920 frames at 48000 Hz. The lower limit keeps the hop
    // from becoming 0 at very low rates.
    request.hop = std::max<int64_t>(stretch.GetRate() / 25, 1);
    // Starts as failed, so a task that never runs counts as no result. The task writes to this
    // local by reference, so it has to end before the function returns.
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

// Sets or lifts the lock in every window of every container. The walk has to be closed with
// EndWindowWalk once the loop is done.
void MainDialogRecordFacet::SetFileWindowsRecording(bool on)
{
    files_.BeginWindowWalk();
    for (const std::vector<KRFileWindow*>& container : frame_.EditorDocuments().FileWindowsByContainer())
        for (KRFileWindow* window : container) {
            window->mainView.recordingLock = on;
            window->overviewView.recordingLock = on;
        }
    files_.EndWindowWalk();
}

// Callouts and tips -------------------------------------------------------------

void MainDialogRecordFacet::ShowPlayerButtonCallout(int32_t button, const char* title, const char* text)
{
    // The entry joins button, title and text with bars, as in "113|Safe Record Mode Enabled|Press
    // To Stop Recording". The bubble itself shows only the text, and without a panel just the
    // entry is kept.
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
    // The tip is added to the list even without a window; with one it also becomes the tool tip of
    // the main view.
    cursorTips.push_back(text);
    if (window)
        window->mainView.toolTip = text;
}
