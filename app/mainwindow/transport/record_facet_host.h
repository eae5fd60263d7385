#pragma once

// What a take needs of the rest of the main window: the recorder and the
// player, the take's state the recorder's reports share (its target, sink and
// lengths, the pause, the punch lengths and the countdown), play's side of a
// take, the main timers, the input monitoring between takes, the message
// bar, and the new file a take may open.

#include "audio/stream/sound_sink.h"
#include "playback/player/player.h"
#include "playback/recorder/recorder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KRFileWindow;
class KRInitScanCacheThread;
class LCutListAudio;
class LSoundSource;
class LTaskContext;
class LWindow;

class MainDialogRecordHost
{
public:
    virtual ~MainDialogRecordHost() = default;

    // The recorder (made on first use), the player and the transport.
    virtual LSoundRecorder& Recorder() = 0;
    virtual LSoundRecorder* RecorderIfMade() = 0;
    // 1 waiting, 2 recording.
    virtual int32_t RecorderState() = 0;
    virtual bool RecorderActive() = 0;
    virtual bool IsPlayerPlaying() = 0;
    virtual void Play(LSoundTime position) = 0;
    virtual void StopPlayback() = 0;
    virtual bool StopTransport(bool userRequest) = 0;

    // The take's state the recorder's reports read and write as well.
    virtual KRFileWindow*& RecordingTarget() = 0;
    virtual LSoundSink& RecordingSink() = 0;
    virtual LCutListAudio& RecordingEditList() = 0;
    virtual LSoundTime& RecordedLength() = 0;
    virtual LSoundTime& FlushedLength() = 0;
    virtual LSoundTime& MeasuredLength() = 0;
    virtual uint32_t& FlushInterval() = 0;
    virtual bool& RecordingPaused() = 0;
    virtual LSoundTime& PreRollLength() = 0;
    virtual LSoundTime& PunchOutLength() = 0;
    virtual int32_t& PunchOutMode() = 0;
    virtual bool& CountdownRunning() = 0;
    virtual int32_t& CountdownSeconds() = 0;
    virtual std::string& CountdownText() = 0;
    virtual LSoundRecordDevice& RecordDevice() = 0;
    // The merge timer's interval for the target's view (the play cursor's tick).
    virtual uint32_t TakeTickInterval(KRFileWindow* target) = 0;
    // Status bar part 0 as the reports last set it.
    virtual std::string& StatusText0() = 0;

    // The stop's "Recorder is Busy" window and the disk the take goes to.
    virtual bool& BusyWindowRequested() = 0;
    virtual std::unique_ptr<LWindow>& BusyWindow() = 0;
    virtual void ShowRecorderBusyWindow() = 0;
    virtual uint64_t WorkingFolderFreeSpace() = 0;
    // The cache scan a take waits for.
    virtual KRInitScanCacheThread& CacheScanThread() = 0;

    // What the level meter shows, and the pause button.
    virtual LPlayerLevels& MeterLevels() = 0;
    virtual void UpdatePauseScrubButton() = 0;

    // Play's side of a take: punch and roll's phase (0 none, 1 pre-roll, 2
    // recording, 3 post-roll) and positions (pre-roll start and end, punch
    // in and out), the transport buttons held down, the record menu on the
    // waveform, the cursor and the stream a file window plays.
    virtual int32_t& PunchPhase() = 0;
    virtual LSoundTime* PunchPositions() = 0;
    virtual bool& TransportPressed(int32_t button) = 0;
    virtual void ShowRecordMenu(KRFileWindow* window, bool show, LSoundTime position, uint32_t keep) = 0;
    virtual void MoveCursorTo(LSoundTime position, bool back, bool forward, bool snap) = 0;
    virtual void PlaybackSourceOf(LSoundSource& out, KRFileWindow* window) = 0;

    // The main window's numbered timers.
    virtual void StartMainTimer(uint32_t id, uint32_t delayMs) = 0;
    virtual void KillMainTimer(uint32_t id) = 0;
    // The take's start when the countdown ends, through the transport's calls.
    virtual void CallStartRecording() = 0;

    // Input monitoring between takes.
    virtual void StopRecordStandby() = 0;
    virtual bool StartRecordStandby(bool force) = 0;

    // The message bar.
    virtual void HideMessageBar() = 0;
    virtual void SetMessageBarKind(int32_t kind) = 0;
    virtual void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                                     int32_t command2, const char* link3, int32_t command3,
                                     int32_t style) = 0;

    // Files and views.
    virtual bool NewFile(bool quiet) = 0;
    virtual void ShowDocumentArea() = 0;
    virtual void BeginWindowWalk() = 0;
    virtual void EndWindowWalk() = 0;
    virtual void SetBeatMarks(bool on) = 0;
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run) = 0;
    // Expires when the window goes (the microphone's answer may come later).
    virtual std::weak_ptr<int> DeletionToken() = 0;
};
