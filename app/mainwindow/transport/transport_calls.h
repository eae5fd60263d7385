#pragma once

// The player and the recorder as the commands, the keys, the reports and the
// timers ask for them: one call per step, with its value. The main window
// answers it (transport/main_dialog_play_transport.cpp); a test that watches
// the transport stands in for it there.

class MainDialogTransportCalls
{
public:
    virtual ~MainDialogTransportCalls() = default;

    // Until playback and recording land each does nothing: the command is
    // refused.
    enum class TransportCall
    {
        kStopCommand,
        kRewind,
        kFastForward,
        kRewindOrForward,
        kPageForward,
        kPageBack,
        kInchForward,
        kInchBack,
        kStepForwardFine,
        kStepBackFine,
        kNextCutPoint,
        kPreviousCutPoint,
        kNextBookmark,
        kPreviousBookmark,
        kGoToStart,
        kGoToEnd,
        kPlayAgain,
        kRecordCommand,
        kSetRecordMode,
        kRecordButtonPressed,
        kShowRecordSettingsIfWanted,
        kSetPlaySpeed,
        kStartPunchAndRoll,
        kUpdateRecordButtonForMode,
        kUpdateRecordModeUi,
        kSetScrubbing,
        kStopRecorder,
        kStartRecordStandby,
        kApplyPlaybackDeviceSetting,
        kApplyRecordDeviceChange,
        kShowSettingsDialog,
        kListenWhileRecording,
        kPunchAndRollSettings,
        kMetronomeSettings,
        kTimer11,
        kResetLoopButton,
        // Reached from the player and recorder reports and the timers
        // (kMoveCursorTo: to the punch-in, punchPositions[2]).
        kStartRecording,
        kAdvancePlayCursor,
        kScrubForward,
        kScrubBack,
        kMoveCursorTo
    };
    virtual void CallTransport(TransportCall call, int value) = 0;
};
