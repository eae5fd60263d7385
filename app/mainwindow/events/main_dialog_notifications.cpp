// What the main window does with the player's and the recorder's reports
// (meters, play cursor, countdown, level and disk warnings) and its numbered
// timers.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/frame/window_layout.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/events/selection_status.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/events/shown_notifications_dialogs.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/transport/transport_calls.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "playback/devices/audio_devices.h"
#include "playback/transport/transport_figures.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <strings.h>

namespace {

using TransportCall = MainDialogTransportCalls::TransportCall;

// Ids given to timers.SetTimer, which come back as the id in OnTimer.
enum : uint32_t
{
    kTimerSelection = 2,
    kTimerScrubForward = 4,
    kTimerScrubBack = 5,
    kTimerFlush = 6,
    kTimerIncreaseLevel = 8,
    kTimerQuiet = 9,
    kTimerCountdown = 10,
    kTimerBusy = 11,
    kTimerPlayCursor = 12,
    kTimerAutoSave = 13,
    kTimerHideMessageBar = 14,
};

constexpr uint32_t kAutoSaveMs = 60000;
constexpr int32_t kSilentTask = 12170; // the guided task that records silence on purpose
// As a signed byte 129 is -127, one step below the -126 that MeterByte gives for the quietest
// level it still shows.
constexpr uint8_t kMeterOff = 129;

bool SettingOn(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    // Anything that does not start with '0' is on, an empty text included. PlayRegionOn, for the
    // selection playback, takes an empty text as off.
    return text[0] != '0';
}

} // namespace

// Static, so one failure box stands for all objects of this class; OnRecordingFailed sets it while
// the box is open.
bool MainDialogNotificationsFacet::recorderErrorShown = false;

// Rounded to the nearest whole number: 441000 visible frames over 1000 pixels give 441. A view
// without width gives 0 instead of a division by zero.
int64_t MainDialogNotificationsFacet::FramesPerPixel(int64_t visibleFrames, int32_t widthPixels)
{
    if (widthPixels <= 0)
        return 0;
    return int64_t(std::llround(double(visibleFrames) / double(widthPixels)));
}

uint32_t MainDialogNotificationsFacet::PlayCursorTickInterval(int64_t framesPerPixel, int32_t rate)
{
    return CursorTimerIntervalMs(framesPerPixel, rate);
}

uint32_t MainDialogNotificationsFacet::PlayCursorTickInterval(KRFileWindow* window)
{
    // Without a document there is no zoom or rate to work from, so a fixed 21 ms is used.
    if (!window || !window->Document())
        return 21;
    const KREditDocument& d = *window->Document();
    return PlayCursorTickInterval(FramesPerPixel(d.viewEnd - d.viewStart, window->MainViewWidth()),
                                  d.sound.GetRate());
}

uint8_t MainDialogNotificationsFacet::MeterByte(float db)
{
    // Written as a negated comparison so that NaN, which fails each comparison, also ends up as
    // "off".
    if (!(db >= -126.0f))
        return kMeterOff;
    if (db >= 128.0f)
        return 127;
    // The two checks above keep the value within a signed byte, outside which the cast would be
    // undefined. The fraction is dropped toward zero: -12.7 becomes -12, stored as 244.
    return uint8_t(int8_t(db));
}

// Grades the free space in multiples of q: 2 means stop, 1 means warn, 0 means go on. With q =
// 5292000 (two channels at 44100 for 60 seconds) the answer is 2 up to 21168000 bytes and 1 up to
// 211680000. A q of zero or less gives no verdict.
int MainDialogNotificationsFacet::DiskCheckVerdict(uint64_t freeBytes, int64_t q)
{
    if (q <= 0)
        return 0;
    const uint64_t minute = uint64_t(q);
    if (freeBytes <= 4 * minute)
        return 2;
    if (freeBytes <= 40 * minute)
        return 1;
    return 0;
}

LSoundPlayer& MainDialogNotificationsFacet::Player()
{
    // Made on first use, with the listener attached before anyone gets the player, so no report is
    // missed. Code that just wants to know whether one exists tests the pointer, since calling
    // this would create it.
    if (!player) {
        player = std::make_unique<LSoundPlayer>();
        player->listener = &playerReports;
    }
    return *player;
}

LSoundRecorder& MainDialogNotificationsFacet::Recorder()
{
    // Same scheme as Player(): created on demand, listener first.
    if (!recorder) {
        recorder = std::make_unique<LSoundRecorder>();
        recorder->listener = &recorderReports;
    }
    return *recorder;
}

uint64_t ShownNotificationsDialogs::WorkingFolderFreeSpace()
{
    std::string folder = GetWorkingFolder();
    // An unset working folder, or one that can't be read and entered, is measured as the root
    // volume.
    if (folder.empty() || access(folder.c_str(), R_OK | X_OK) != 0)
        folder = "/";
    // Only the space an ordinary user may fill counts: the root reserve
    // would let a take run into a full disk before the stop.
    const uint64_t free = GetFreeDiskSpace(folder.c_str());
    // Unknown free space counts as none, and DiskCheckVerdict answers 2 for zero bytes.
    return free == kFreeSpaceUnknown ? 0 : free;
}

int32_t ShownNotificationsDialogs::PlayerStopReason()
{
    // Without a player there was no failure, so the reason is 0. The value is atomic and read with
    // load().
    return notifications_.player ? notifications_.player->output.error.load() : 0;
}

// Shows text with up to three links, where -1 goes with an unused one. The notice's kind isn't set
// here: callers that want to recognise it later call SetMessageBarKind afterwards.
void MainDialogNotificationsFacet::ShowMessageBarLinks(const char* text, const char* link1, int32_t command1,
                                                       const char* link2, int32_t command2, const char* link3,
                                                       int32_t command3, int32_t style)
{
    dispatch_.lastMessageBarText = text;
    if (!window_.view)
        return;
    if (!window_.messageBar.BarView())
        window_.messageBar.Create(&window_);
    window_.messageBar.Show(text, link1, command1, link2, command2, link3, command3, 11001, style);
}

void MainDialogNotificationsFacet::HideMessageBar()
{
    // The kind is left as it is; OnRecordingLevels sets it to 27 after hiding a notice.
    dispatch_.lastMessageBarText = "";
    if (window_.messageBar.BarView())
        window_.messageBar.Hide();
}

void ShownNotificationsDialogs::ShowRecorderBusyWindow()
{
    // The progress window replaces the busy window; its Cancel stays disabled
    // while the last audio is written.
    auto worker = std::make_unique<LTaskWorker>(&window_, "Recorder is Busy", 0);
    if (window_.view && worker->CreateProgressWindow(window_.view.get())) {
        worker->SetStatusText("Writing final audio data", 0);
        worker->SetStatusText("Please wait...", 1);
        LControl::EnableView(LControl::Find(worker->view.get(), kCmdCancel), false);
    }
    // busyWindow owns the worker from here on, also when there was no view to open a window in. A
    // previous worker is destroyed by the assignment.
    notifications_.busyWindow = std::move(worker);
}

int ShownNotificationsDialogs::ShowRecorderErrorBox(const char* text)
{
    LMessageBox box(window_.view.get(), text, "Recorder Error");
    strcpy(box.button1, "Open Options");
    strcpy(box.button2, "Cancel");
    return box.Show();
}

void ShownNotificationsDialogs::ShowLowDiskStopBox()
{
    ShowCriticalMessage(window_.view.get(),
                        "Recording stopped due to low disk space. Please free up some space or change your "
                        "working directory in order be able to keep recording.",
                        "Recording stopped");
}

// Tells whether the "unplugged" notice applies and which name it gets. False means that the stored
// device is a named one that the device list does not hold at a usable index. True with an empty
// name means that the device has no name of its own to show.
bool MainDialogNotificationsFacet::UnpluggedDeviceName(std::string* name)
{
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Player", "Device", "", stored);
    // An unset device is the default one, as "[Default Sound Out]" is.
    const char* text = stored;
    if (!stored[0] || strcmp(stored, "[Default Sound Out]") == 0)
        text = kDefaultPlaybackDevice;
    const bool isDefault = strcasecmp(text, kDefaultPlaybackDevice) == 0;
    const uint32_t index = FindPlaybackDeviceIndex(text);
    // Index 0 is accepted for the default device alone. For a named device it counts as not found,
    // like an index past the end of the list.
    if (!isDefault && (index == 0 || index >= GetPlaybackDeviceCount()))
        return false;
    name->clear();
    if (index == 0)
        return true;
    char uid[260];
    GetPlaybackDeviceUID(int32_t(index), uid);
    // The placeholder for the default device is not shown to the user as a name; it stays empty.
    if (strcmp(uid, "[MME] Default Playback Device") != 0)
        *name = uid;
    return true;
}

// Player reports ---------------------------------------------------------

void MainDialogNotificationsFacet::OnPlaybackStarted()
{
    uint8_t channels = 1;
    // Each step is checked because a report can come without a player, a source or a channel
    // count; the meter then shows one channel.
    if (player && !player->Source().IsEmpty() && player->Source().Get()->GetChannels() > 0)
        channels = player->Source().Get()->GetChannels();
    meterLevels.count = channels;
    for (int c = 0; c < channels; ++c)
        meterLevels.levels[c] = LdB<signed char>(static_cast<signed char>(kMeterOff));
    if (refresh_.levelMeter)
        refresh_.levelMeter->levels = meterLevels;
    // While scrubbing, the meter is reset but the window isn't marked as playing and the play
    // cursor's timer isn't started.
    if (commandGroups_.scrubbing)
        return;
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (window && window->Document()) {
        trackStopped = false;
        window->playing = true;
        // With a recorder active, as when a take is recorded over playback, the cursor isn't set
        // up to follow the player.
        if (!host_.RecorderActive()) {
            KREditDocument& d = *window->Document();
            tickInterval = PlayCursorTickInterval(window);
            // OnPlaybackPosition compares its reports with trackStart, so tracking begins from the
            // cursor and a first report at the same place changes nothing.
            trackStart = d.cursor;
            trackRate = d.sound.GetRate();
            trackTotal = d.sound.GetLength();
            // Frames that pass in one tick: 21 ms at 44100 are about 926.
            trackStep = MillisecondsToFrames(tickInterval, trackRate);
            accumulated = 0;
            accumulationStart = -1;
            jumpSeen = false;
            timers.SetTimer(kTimerPlayCursor, tickInterval);
            countdownText.clear();
            countdownSeconds = 0;
            // Phases of a punch-in: 1 is the pre-roll playing, 2 the take, which OnPlaybackStopped
            // starts; 3 goes back to 0 when playback stops.
            if (play_.punchPhase == 1) {
                // The follower counts the pre-roll down to the punch-in; the
                // take starts when this playback ends.
                countdownSeconds = int32_t(preRollLength * 1000 / std::max(trackRate, 1) / 1000);
                if (countdownSeconds > 0) {
                    play_.follower.countdown = countdownSeconds;
                    countdownText = std::to_string(countdownSeconds);
                    window->SetCountdownText(countdownSeconds);
                }
            }
        }
    }
    playButtonState = 1; // the panel's button 111
    liveSpectrumState = 1;
}

// Runs for the player's own report and also from the play cursor's timer when it finds the player
// idle, so it must bear being called twice for one playback.
void MainDialogNotificationsFacet::OnPlaybackStopped()
{
    KRFileWindow* window = layout_.ActiveAudioFileWindow();
    if (!window)
        return;
    // A device that went away ends playback like any other stop; the notice is extra, and the
    // clean-up below is done in both cases.
    if (dialogs_->PlayerStopReason() == LSoundPlayerLLCA::kErrorDeviceGone) {
        std::string name;
        if (UnpluggedDeviceName(&name)) {
            char text[600];
            FormatToBuffer(text, sizeof text, "Your output device \"%s\" has been unplugged", name.c_str());
            ShowMessageBarLinks(text, "Select New Device", 9096, nullptr, -1, nullptr, -1, 2);
            deviceUnpluggedShown = true;
        } else {
            deviceUnpluggedShown = false;
        }
    }
    window->playing = false;
    commandGroups_.scrubbing = false;
    windowTabs_.scrubActive = false;
    ++meterPeakResets;
    // The player's last report carries the sound's last levels: left as
    // they are, the meter would stay lit after the sound ended.
    for (int c = 0; c < meterLevels.count; ++c)
        meterLevels.levels[c] = LdB<signed char>(static_cast<signed char>(kMeterOff));
    if (refresh_.levelMeter) {
        refresh_.levelMeter->levels = meterLevels;
        refresh_.levelMeter->overallPeak = LdB<signed char>(LdB<signed char>::kSilence);
        refresh_.levelMeter->Redraw();
    }
    liveSpectrumState = 0;
    timers.KillTimer(kTimerPlayCursor);
    // Set before the follower's last advance, so that this call already finds the playback marked
    // as stopped.
    trackStopped = true;
    tracking = false;
    transport_.CallTransport(TransportCall::kAdvancePlayCursor, 0);
    host_.UpdatePauseScrubButton();
    if (play_.punchPhase == 1) {
        commandGroups_.countdownRunning = false;
        countdownText.clear();
        window->mainView.countdownShown = false;
        transport_.CallTransport(TransportCall::kMoveCursorTo, 0); // to the punch-in
        // The phase moves on before recording starts. A second call for the same stop then finds 2
        // and does not start another take.
        play_.punchPhase = 2;
        transport_.CallTransport(TransportCall::kStartRecording, 0);
    } else if (play_.punchPhase == 3) {
        play_.punchPhase = 0;
    }
    playButtonState = 0;
}

void MainDialogNotificationsFacet::OnPlaybackPosition(LSoundTime position)
{
    // The recorder and both kinds of scrubbing keep the player's reports from moving the play
    // cursor.
    if (host_.RecorderActive() || windowTabs_.scrubActive || commandGroups_.scrubbing)
        return;
    // A repeated position is no progress and doesn't switch tracking on.
    if (position == trackStart)
        return;
    // A move of three seconds or more at once is a jump (a seek, a loop):
    // the cursor restarts from there on the next report.
    if (punchOutMode != 3 && trackRate > 0 && position - trackStart >= 3 * LSoundTime(trackRate)) {
        // At 44100 the limit is 132300 frames: from 10000, a report of 142300 counts as a jump and
        // one of 142299 as normal progress. The stored progress is dropped, because it was
        // measured from the old place.
        jumpSeen = true;
        accumulated = 0;
        accumulationStart = -1;
        trackStart = position;
        return;
    }
    trackStart = position;
    tracking = true;
}

void MainDialogNotificationsFacet::OnPlaybackLevels(const LPlayerLevels& levels)
{
    meterLevels = levels;
    if (refresh_.levelMeter) {
        refresh_.levelMeter->levels = levels;
        refresh_.levelMeter->Redraw();
    }
}

// Recorder reports -------------------------------------------------------

void MainDialogNotificationsFacet::OnRecordingStarted()
{
    uint32_t id = kNoAudioDeviceId;
    char uid[260], name[260];
    // Read before the check of the target, so that OnRecordingFailed can name the device even when
    // the rest is skipped.
    GetRecordDeviceInfo(recordDevice.deviceIndex, &id, uid, name);
    recordDeviceName = name;
    if (!recordingTarget || !recordingTarget->recording)
        return;
    timers.SetTimer(kTimerFlush, flushInterval);
    timers.SetTimer(kTimerAutoSave, kAutoSaveMs);
    tooLoudWarning = SettingOn("Settings", "InfoBarWarnRecordingTooLoud");
    clippedReports = 0;
    // Below each threshold it is compared with, so the first real level raises it. The timers for
    // "very quiet" and "increase level" judge the take by this value.
    loudestDb = -127.0f;
    waitingForFirstInput = true;
    // Five seconds for a signal to arrive; OnTimer then warns if the loudest level is still below
    // -24 dB.
    if (SettingOn("Settings", "InfoBarWarnNoInput"))
        timers.SetTimer(kTimerQuiet, 5000);
}

void MainDialogNotificationsFacet::OnWaitingForVoice()
{
    statusText0 = "Waiting for voice activation...";
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(statusText0.c_str(), 0);
}

void MainDialogNotificationsFacet::OnRecordingStopped()
{
    if (window_.statusBar.Exists()) {
        statusText0 = MainDialogFrameFacet::IdleCaption();
        window_.statusBar.SetPartText(statusText0.c_str(), 0);
    }
    // For modes below 3 the time of last use is stored, as decimal seconds since 1970.
    if (ReadSettingInt("Recorder", "Mode", 3) < 3) {
        char now[32];
        FormatToBuffer(now, sizeof now, "%lld", (long long)time(nullptr));
        WriteSettingString(kSettingsCurrentUser, "Record", "SpecialRecLastUsed", now);
    }
    WriteSettingInt("Recorder", "WriteMode", 2);
}

void MainDialogNotificationsFacet::OnRecordingProgress(int64_t milliseconds)
{
    // Reports that arrive during the countdown don't belong to the take yet.
    if (commandGroups_.countdownRunning)
        return;
    KRFileWindow* target = recordingTarget;
    // Without a set target the active window stands in, unless it is closing.
    if (!target) {
        target = documents_.GetActiveFileWindow();
        if (target && target->closing)
            target = nullptr;
    }
    if (!target || !target->recording || !target->Document())
        return;
    const int64_t rate = target->Document()->sound.GetRate();
    const LSoundTime r = MillisecondsToFrames(milliseconds, int32_t(rate));
    recordedLength = r;
    const LSoundTime d = r - measuredLength;
    // For two channels at 44100 this is 5292000. It serves twice: as the growth in frames after
    // which the disk is looked at again, and as the unit in which DiskCheckVerdict measures the
    // free bytes.
    const int64_t q = int64_t(recordingEditList.GetChannels()) * recordingEditList.GetRate() * 60;
    bool stopForDisk = false;
    if (q > 0 && d >= q) {
        switch (DiskCheckVerdict(dialogs_->WorkingFolderFreeSpace(), q)) {
        case 2:
            // Just noted here. The stop comes at the end of the method, after the lengths are
            // brought up to date, and the fall-through shows the warning on the bar as well.
            stopForDisk = true;
            [[fallthrough]];
        case 1:
            ShowMessageBarLinks(
                "You are running out of disk space. You can change your working folder to a different "
                "drive in order to be able to keep recording.",
                "Audio Options", 9096, nullptr, -1, nullptr, -1, 0);
            SetMessageBarKind(14);
            break;
        default:
            break;
        }
        // The recorder thread grows the list: its length is read under the sink's lock.
        measuredLength =
            record_.cutListSink ? record_.cutListSink->TargetLength() : recordingEditList.GetLength();
    }
    // The frames since the last flush are turned into milliseconds: 44100 frames at 44100 make
    // 1000. The check of rate comes first, as it is the divisor.
    if (rate > 0 && (r - flushedLength) * 1000 / rate >= LSoundTime(flushInterval) && recordingSink.Get()) {
        flushedLength = r;
        if (refresh_.spectrumDisplay)
            refresh_.spectrumDisplay->Redraw();
    }
    if (play_.punchPhase == 2 && punchOutMode == 1) {
        if (d >= punchOutLength)
            host_.StopRecording(false);
    } else if (timedRecordingLength > 0 && d >= timedRecordingLength && !timedRecordingPaused) {
        host_.StopRecording(false);
        // Cleared so that later reports of the same take don't ask for the stop again.
        timedRecordingLength = 0;
    }
    if (stopForDisk) {
        // The recording ends before the box opens, so nothing more is written while the user reads
        // it.
        host_.StopRecording(false);
        dialogs_->ShowLowDiskStopBox();
    }
}

void MainDialogNotificationsFacet::OnRecordingLevels(const LRecorderLevels& levels)
{
    meterLevels.count = levels.count;
    float loudest = -127.0f;
    for (int c = 0; c < levels.count; ++c) {
        meterLevels.levels[c] = LdB<signed char>(static_cast<signed char>(MeterByte(levels.levels[c])));
        // A NaN level leaves loudest unchanged, since std::max keeps its first argument when the
        // comparison fails.
        loudest = std::max(loudest, levels.levels[c]);
    }
    if (refresh_.levelMeter) {
        refresh_.levelMeter->levels = meterLevels;
        refresh_.levelMeter->Redraw();
    }
    if (tooLoudWarning) {
        if (loudest > 0.0f) {
            // One clipped report may be a click; the second in a row is not.
            if (clippedReports++ > 0) {
                ShowMessageBarLinks(
                    "Warning: The recording was too loud with samples above 0dB. It may be distorted "
                    "when saved to file. To fix this, adjust the input volume.",
                    "Record Options", 9095, "Don't Show Again", 11021, nullptr, -1, 0);
                // Kind 0 also keeps the code below from arming the "increase level" timer. The
                // return skips the peak tracking for this report.
                SetMessageBarKind(0);
                return;
            }
        } else if (clippedReports > 0) {
            // A report without clipping takes one back: loud, quiet, loud counts 1, 0, 1 and stays
            // silent, while loud, loud warns at the second.
            --clippedReports;
        }
    }
    if (loudest > loudestDb) {
        loudestDb = loudest;
        // Kind 2 is the suggestion to raise the level. Once a peak passes -12 dB, the limit its
        // timer uses, the advice is out of date and is removed.
        if (MessageBarKind() == 2 && loudestDb > -12.0f) {
            HideMessageBar();
            SetMessageBarKind(27);
        }
    }
    // The first level above -24 dB proves that input arrives, so the "very quiet" warning, kind 1,
    // is taken down. Seven seconds later the timer judges whether the level is high enough, unless
    // the "too loud" warning is showing.
    if (waitingForFirstInput && loudestDb > -24.0f) {
        waitingForFirstInput = false;
        if (MessageBarKind() == 1) {
            HideMessageBar();
            SetMessageBarKind(27);
        }
        if (MessageBarKind() != 0)
            timers.SetTimer(kTimerIncreaseLevel, 7000);
    }
}

void MainDialogNotificationsFacet::OnRecordingFailed()
{
    // The box below can let further reports in while it is open; these are dropped.
    if (recorderErrorShown)
        return;
    recorderErrorShown = true;
    // Nothing may append to the take's list below: the recorder reports a
    // failure once its thread has ended, and is waited for all the same.
    if (recorder)
        recorder->StopAndWait();
    if (record_.cutListSink)
        record_.cutListSink->Finish(std::numeric_limits<LSoundTime>::max());
    // The audio recorded so far goes into the document before the take's
    // list is cleared: a failing device must not cost the take.
    if (recordingTarget && recordingTarget->recording)
        transport_.CallTransport(TransportCall::kUpdateRecordModeUi, 0);
    // Cleared after the update above, which is run for a target still marked as recording.
    if (recordingTarget)
        recordingTarget->recording = false;
    // The sink goes first: released later, it would name its file in the
    // list again, and a next take would find the old one there.
    recordingSink.Reset();
    // Cleared together with the sink. OnRecordingProgress tests this one before use and otherwise
    // reads the list's own length.
    record_.cutListSink = nullptr;
    record_.overdubSink = nullptr;
    recordingEditList = LCutListAudio();
    if (recorder)
        recorder->Stop();
    statusText0 = MainDialogFrameFacet::IdleCaption();
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(statusText0.c_str(), 0);
    host_.UpdatePauseScrubButton();
    // The quotes are part of the name here, so an unknown device doesn't leave an empty pair in
    // the text.
    const std::string quoted = recordDeviceName.empty() ? std::string() : "\"" + recordDeviceName + "\"";
    char text[1400];
    FormatToBuffer(
        text, sizeof text,
        "The recording has failed on device %s. Please check the following:\n\n1. Your device %s is "
        "connected and turned on.\n\n2. Try to select another audio input device in the Recording tab "
        "of Klangor Options.",
        quoted.c_str(), quoted.c_str());
    if (dialogs_->ShowRecorderErrorBox(text) == 1) {
        // Opening the options is posted to the run loop, so this method can finish first. The weak
        // pointer lets the posted call see that this object has been destroyed in the meantime and
        // do nothing.
        std::weak_ptr<int> alive = alive_;
        platform::RunLoop::Post([this, alive] {
            if (!alive.expired())
                window_.OnCommand(3029, 0);
        });
    }
    // Released after the box is closed, so the failure of a later take is shown again.
    recorderErrorShown = false;
}

// Timers -------------------------------------------------------------------

void MainDialogNotificationsFacet::OnTimer(uint32_t id)
{
    // States 1 and 2 count as a take in progress. Timers left over from a take that has ended find
    // this false and do nothing.
    const bool taking = host_.RecorderState() == 1 || host_.RecorderState() == 2;
    switch (id) {
    case kTimerSelection:
        selectionStatus_.UpdateSelectionStatus(true);
        break;
    case kTimerScrubForward:
    case kTimerScrubBack:
        if (commandGroups_.scrubbing && host_.IsScrubPlayerRunning()) {
            transport_.CallTransport(
                id == kTimerScrubForward ? TransportCall::kScrubForward : TransportCall::kScrubBack, 0);
            // Each step asks for the next one 20 ms later. When scrubbing ends no new tick is
            // asked for, and the chain stops by itself.
            timers.SetTimer(id, 20);
        }
        break;
    case kTimerFlush:
        if (taking) {
            // Updates first and asks for the next tick afterwards. After an input error the timer
            // isn't set again, as OnRecordingFailed deals with the take.
            transport_.CallTransport(TransportCall::kUpdateRecordModeUi, 0);
            if (!recorder || recorder->input.error.load() == 0)
                timers.SetTimer(kTimerFlush, flushInterval);
        }
        break;
    case kTimerIncreaseLevel:
        // Left out for the guided task that records silence, where a low level is right.
        if (taking && host_.GuideStep() != kSilentTask && loudestDb < -12.0f) {
            ShowMessageBarLinks("Suggestion: Try increasing the recording level to have better quality.",
                                "Record Options", 9095, "Help", 11007, nullptr, -1, 0);
            SetMessageBarKind(2);
        }
        break;
    case kTimerQuiet:
        if (taking && host_.GuideStep() != kSilentTask && loudestDb < -24.0f) {
            ShowMessageBarLinks(
                "Recording was very quiet. If recording is not working, try changing the device or "
                "recording volume in Options",
                "Recording Options", 9095, "Don't Show Again", 11020, "Help", 11007, 0);
            layout_.RequestArrange();
            SetMessageBarKind(1);
        }
        break;
    case kTimerCountdown:
        record_.OnRecordCountdownTick();
        break;
    case kTimerBusy:
        // The request may have been withdrawn before the timer fires; then no window opens.
        // Clearing the flag gives one window per request.
        if (busyWindowRequested) {
            busyWindowRequested = false;
            dialogs_->ShowRecorderBusyWindow();
        }
        break;
    case kTimerPlayCursor:
        if (player && player->IsPlaying()) {
            // Armed before the follower runs, which sets its own next tick.
            timers.SetTimer(kTimerPlayCursor, tickInterval);
            transport_.CallTransport(TransportCall::kAdvancePlayCursor, 0);
        } else {
            // The player went idle while this timer was still set, so the end of playback is
            // handled here.
            OnPlaybackStopped();
        }
        break;
    case kTimerAutoSave:
        if (taking) {
            // The next save is timed from this one, 60 seconds on, and as with the flush an input
            // error ends the series.
            projectFile_.AutoSaveProject();
            if (!recorder || recorder->input.error.load() == 0)
                timers.SetTimer(kTimerAutoSave, kAutoSaveMs);
        }
        break;
    case kTimerHideMessageBar:
        HideMessageBar();
        break;
    case MainDialogToolEventsFacet::kFadeSelectionTipTimer:
        // Hiding the tip is a single event, so its timer is removed before it can fire again.
        timers.KillTimer(MainDialogToolEventsFacet::kFadeSelectionTipTimer);
        toolEvents_.HideFadeSelectionTip();
        break;
    default:
        break;
    }
}
