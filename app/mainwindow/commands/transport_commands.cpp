// The transport keys, player-panel buttons, playback and recording menu
// commands and the record device and channel choices. The player and the
// recorder are reached through CallTransport and the state words.

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"

#include "core/settings/feature_flags.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_window.h"
#include "editor/furniture/player/player_panel.h"
#include "toolkit/window/frames/main_window.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "platform/audio/device_scan.h"
#include "playback/devices/audio_devices.h"

#include <cstdio>

namespace {

using Call = MainDialogCommandGroupsHost::TransportCall;

// Setting toggles: empty or "0" becomes "1", anything else "0".
void ToggleSetting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    const bool off = value[0] == 0 || (value[0] == '0' && value[1] == 0);
    WriteSettingString(kSettingsCurrentUser, section, name, off ? "1" : "0");
}

void WriteIntSetting(const char* section, const char* name, int32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, name, text);
}

bool IsVariantGonearOn()
{
    static const bool on = ChooseFeatureVariant("KLANGORGonearon", "KLANGORGonearoff");
    return on;
}

} // namespace

uint32_t ShownCommandGroupsDialogs::RecordDeviceCount()
{
    return GetRecordDeviceCount();
}

uint32_t ShownCommandGroupsDialogs::RecordDeviceChannelCount(int32_t device)
{
    return GetRecordDeviceChannelCount(device);
}

void MainDialogCommandGroupsFacet::PlayToggle()
{
    if (!host_.IsPlayerPlaying() || host_.RecorderState() == 2) {
        host_.Play(-1);
    } else if (!host_.IsScrubPlayerRunning()) {
        scrubbing = false;
        windowTabs_.scrubPosition = 0;
        host_.CallTransport(Call::kStopCommand, 0);
    } else if (!scrubbing) {
        host_.CallTransport(Call::kStopCommand, 0);
    } else {
        host_.Play(-1); // normal playback replaces scrubbing
    }
}

void MainDialogCommandGroupsFacet::PauseOrScrub()
{
    const int32_t state = host_.RecorderState();
    if (state == 1 || state == 2) {
        if (ReadSettingInt("Recorder", "Mode", 3) == 1)
            host_.StopPlayback();
        else if (ReadSettingInt("Settings", "MetronomeEnabled", 0) != 0)
            host_.StopPlayback();
        recordingPaused = true;
        host_.CallTransport(Call::kTimer11, 2000);
        host_.CallTransport(Call::kStopRecorder, 0);
        host_.CallTransport(Call::kUpdateRecordModeUi, 0);
        host_.CallTransport(Call::kUpdateRecordButtonForMode, 0);
        files_.UpdateFileDependentViews(true);
        lastStatusText = "Recording Paused";
        if (window_.statusBar.Exists())
            window_.statusBar.SetPartText("Recording Paused", 0);
        host_.CallTransport(Call::kStartRecordStandby, 0);
        IncrementUsageCounter("RcrdPause");
        return;
    }
    if (recordingPaused) {
        host_.CallTransport(Call::kRecordCommand, 0);
        return;
    }
    if (host_.IsScrubPlayerRunning() && scrubbing) {
        host_.CallTransport(Call::kSetScrubbing, 0);
        if (restartAfterScrub && !keepStoppedAfterScrub)
            host_.Play(-1);
        restartAfterScrub = false;
        keepStoppedAfterScrub = false;
        return;
    }
    if (!host_.IsScrubPlayerRunning()) {
        scrubbing = false;
        windowTabs_.scrubPosition = 0;
    }
    restartAfterScrub = restartAfterScrub || host_.IsPlayerPlaying();
    if (!keepStoppedAfterScrub && restartAfterScrub)
        frame_.StopTransport(true);
    host_.CallTransport(Call::kSetScrubbing, 1);
}

void MainDialogCommandGroupsFacet::GoToStartButton()
{
    if (!documents_.HasActiveAudioFile()) {
        dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(114);
        return;
    }
    // The take keeps time with the metronome's clicks: the position holds.
    if (play_.IsMetronomeOn(true))
        return;
    if (!host_.IsPlayerPlaying()) {
        host_.CallTransport(Call::kGoToStart, IsVariantGonearOn() ? 2 : 1);
        return;
    }
    if (!IsVariantGonearOn()) {
        host_.CallTransport(Call::kGoToStart, 1);
        return;
    }
    // A second press within a second goes to the file's start.
    const uint64_t now = MonotonicMilliseconds();
    const bool twice = goToStartPressed && now - lastGoToStartPressMs <= 1000;
    lastGoToStartPressMs = now;
    goToStartPressed = true;
    host_.CallTransport(Call::kGoToStart, twice ? 1 : 2);
}

void MainDialogCommandGroupsFacet::OverdubWarning()
{
    const int32_t shown = ReadSettingInt("Settings", "iNumOverdubRecordingWarning", 0);
    if (!refresh_.playerPanel || !IsFeatureVariantOn("BLxa") || shown > 2)
        return;
    frameFacet_.ShowMessageBarNotice(
        "Overdub recording with the speaker on may result in unwanted reverb. Use headphones "
        "during recording or use the Dereverb effect after recording to reduce the reverb.",
        nullptr, 0, 0);
    WriteIntSetting("Settings", "iNumOverdubRecordingWarning", shown + 1);
}

bool MainDialogCommandGroupsFacet::HandleTransportCommand(int command)
{
    const int speed = PlaySpeedIndexOf(command);
    if (speed >= 0) {
        host_.CallTransport(Call::kSetPlaySpeed, speed);
        return true;
    }
    switch (command) {
    case 42:
    case 44:
        host_.CallTransport(Call::kRewindOrForward, 0);
        return true;
    case 43:
    case 116:
        host_.CallTransport(Call::kFastForward, 0);
        return true;
    case 45:
    case 115:
        host_.CallTransport(Call::kRewind, 0);
        return true;
    case 48:
        host_.CallTransport(Call::kResetLoopButton, 117);
        return true;
    case 49:
    case 3012:
        host_.CallTransport(Call::kGoToEnd, 1);
        return true;
    case 111:
    case 3002:
        PlayToggle();
        return true;
    case 112:
        PauseOrScrub();
        return true;
    case 113:
    case 3006:
        host_.CallTransport(Call::kStopCommand, 0);
        return true;
    case 114:
        GoToStartButton();
        return true;
    case 117:
        host_.CallTransport(Call::kGoToEnd, IsVariantGonearOn() ? 2 : 1);
        return true;
    case 118:
        host_.CallTransport(Call::kShowRecordSettingsIfWanted, 0);
        switch (ReadSettingInt("Recorder", "Mode", 3)) {
        case 0:
            host_.CallTransport(Call::kSetRecordMode, 0);
            break;
        case 1:
            host_.CallTransport(Call::kSetRecordMode, 1);
            break;
        case 2:
            host_.CallTransport(Call::kStartPunchAndRoll, 0);
            break;
        default:
            host_.CallTransport(Call::kRecordButtonPressed, 0);
            break;
        }
        return true;
    case 119:
        if (!documents_.HasActiveAudioFile()) {
            dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(119);
            return true;
        }
        frame_.EditorTransport().SetLoopPlay(!frame_.EditorTransport().IsLoopPlay());
        if (host_.IsPlayerPlaying())
            host_.Play(-1);
        IncrementUsageCounter("PlayRepeat");
        return true;
    case 130: {
        if (!documents_.HasActiveAudioFile()) {
            dispatch_.OpenFilePrompt().ShowOpenFileFirstPrompt(-1);
            return true;
        }
        std::vector<std::pair<int32_t, std::string>> rows;
        const int32_t ticked = GetPlaySpeedCommandId();
        for (const PlaySpeedRow& row : kPlaySpeedTable)
            rows.emplace_back(row.command, std::string(row.command == ticked ? "\u2713 " : "") + row.text);
        dispatch_.TrackPopupMenu(rows);
        return true;
    }
    case 150: {
        const int32_t ticked = RecordModeCommand(ReadSettingInt("Recorder", "Mode", 3));
        std::vector<std::pair<int32_t, std::string>> rows;
        auto add = [&](int32_t id, const char* text) {
            rows.emplace_back(id, std::string(id == ticked ? "\u2713 " : "") + text);
        };
        add(3050, "Normal Record");
        add(3051, "Overdub");
        add(3052, "Voice Activated");
        if (IsFeatureVariantOn("BW5j"))
            add(3053, "Punch and Roll");
        dispatch_.TrackPopupMenu(rows);
        return true;
    }
    case 3001:
        host_.CallTransport(Call::kShowRecordSettingsIfWanted, 0);
        host_.CallTransport(Call::kRecordButtonPressed, 0);
        return true;
    case 3007:
        host_.CallTransport(Call::kGoToStart, 1);
        return true;
    case 3008:
        host_.CallTransport(Call::kGoToStart, 0);
        return true;
    case 3009:
        host_.CallTransport(Call::kGoToEnd, 0);
        return true;
    case 3010:
        host_.CallTransport(Call::kPageForward, 0);
        return true;
    case 3011:
        host_.CallTransport(Call::kPageBack, 0);
        return true;
    case 3014:
        host_.CallTransport(Call::kInchForward, 0);
        return true;
    case 3015:
        host_.CallTransport(Call::kInchBack, 0);
        return true;
    case 3016:
        host_.CallTransport(Call::kStepForwardFine, 0);
        return true;
    case 3017:
        host_.CallTransport(Call::kStepBackFine, 0);
        return true;
    case 3018:
        host_.CallTransport(Call::kNextCutPoint, 0);
        return true;
    case 3019:
        host_.CallTransport(Call::kPreviousCutPoint, 0);
        return true;
    case 3020:
        host_.CallTransport(Call::kPlayAgain, 0);
        return true;
    case 3021:
        host_.CallTransport(Call::kSetRecordMode, 0);
        return true;
    case 3022:
        WriteSettingString(kSettingsCurrentUser, "Recorder", "Standby",
                           ReadSettingInt("Recorder", "Standby", 0) != 0 ? "0" : "1");
        host_.CallTransport(Call::kStartRecordStandby, 0);
        return true;
    case 3024:
        host_.CallTransport(Call::kNextBookmark, 0);
        return true;
    case 3025:
        host_.CallTransport(Call::kPreviousBookmark, 0);
        return true;
    case 3026:
        host_.CallTransport(Call::kSetRecordMode, 1);
        return true;
    case 3027:
    case 3060:
        host_.CallTransport(Call::kListenWhileRecording, command);
        return true;
    case 3028: {
        const int32_t state = host_.RecorderState();
        if ((state == 1 || state == 2 || recordingPaused) && !host_.StopRecording(true))
            return true;
        ToggleSetting("Settings", "MetronomeEnabled");
        return true;
    }
    case 3029:
        host_.CallTransport(Call::kShowSettingsDialog, 2);
        return true;
    case 3030:
        if (!frame_.StopTransport(true))
            return true;
        host_.CallTransport(Call::kMetronomeSettings, 0);
        return true;
    case 3031:
        if (!countdownRunning)
            ToggleSetting("Recorder", "Preroll");
        return true;
    case 3032:
    case 3047:
        host_.CallTransport(Call::kShowSettingsDialog, 7);
        return true;
    case 3039:
    case 3040:
        WriteIntSetting("Recorder", "WriteMode", command == 3039 ? 0 : 1);
        host_.CallTransport(Call::kRecordCommand, 0);
        return true;
    case 3041: {
        const int32_t mode = ReadSettingInt("Recorder", "Mode", 3);
        if (mode == 2)
            host_.CallTransport(Call::kStartPunchAndRoll, 0);
        else
            host_.CallTransport(Call::kSetRecordMode, mode);
        return true;
    }
    case 3042:
    case 3043:
        playRecordingFlag = true;
        host_.CallTransport(Call::kSetPlaySpeed, command == 3042 ? 3 : 5);
        return true;
    case 3044:
        host_.CallTransport(Call::kShowSettingsDialog, 1);
        return true;
    case 3045:
        host_.CallTransport(Call::kShowSettingsDialog, 3);
        return true;
    case 3046:
        host_.CallTransport(Call::kShowSettingsDialog, 6);
        return true;
    case 3048:
        host_.CallTransport(Call::kPunchAndRollSettings, 0);
        return true;
    case 3050:
    case 3051:
    case 3052:
    case 3053: {
        static const int32_t kModes[4] = {3, 1, 0, 2};
        WriteIntSetting("Recorder", "Mode", kModes[command - 3050]);
        host_.CallTransport(Call::kUpdateRecordButtonForMode, 0);
        if (command == 3051)
            OverdubWarning();
        return true;
    }
    case 3055:
        host_.CallTransport(Call::kStartPunchAndRoll, 0);
        return true;
    case 3200:
        platform::audio::RescanDevices();
        effectCommands_.CheckPlaybackDevice();
        return true;
    case 3201:
        platform::audio::RescanDevices();
        playbackDeviceFlags[0] = playbackDeviceFlags[1] = false;
        host_.CallTransport(Call::kApplyPlaybackDeviceSetting, 0);
        return true;
    default:
        return false;
    }
}

bool MainDialogCommandGroupsFacet::HandleRecordDeviceChoice(int command)
{
    // Devices are 3100-3129 only: from 3130 on the ids are channels.
    if (command >= kFirstRecordDeviceCommand && command < kFirstRecordChannelCommand) {
        const int32_t n = command - kFirstRecordDeviceCommand;
        if (uint32_t(n) >= dialogs_->RecordDeviceCount())
            return false;
        KRRecordDeviceChoice choice;
        ReadRecordDeviceSetting(&choice);
        if (choice.deviceIndex == n)
            return true;
        choice.deviceIndex = n;
        choice.channel = 0;
        choice.stereo = dialogs_->RecordDeviceChannelCount(n) > 1 ? 1 : 0;
        WriteRecordDeviceSetting(choice);
        host_.CallTransport(Call::kApplyRecordDeviceChange, 0);
        return true;
    }
    if (command >= kFirstRecordChannelCommand) {
        KRRecordDeviceChoice choice;
        ReadRecordDeviceSetting(&choice);
        const int32_t c = command - kFirstRecordChannelCommand;
        if (choice.deviceIndex < 0 || uint32_t(c) >= dialogs_->RecordDeviceChannelCount(choice.deviceIndex))
            return false;
        if (choice.channel == c)
            return true;
        choice.channel = c;
        WriteRecordDeviceSetting(choice);
        host_.CallTransport(Call::kApplyRecordDeviceChange, 0);
        return true;
    }
    return false;
}
