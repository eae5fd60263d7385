#pragma once

// Recording: the record command, starting, pausing and stopping a take, the
// pre-roll, the record button per mode and the callouts at the player panel
// (main_dialog_record.cpp, main_dialog_record_aids.cpp); the device checks
// before a take and its start failures (main_dialog_record_devices.cpp); the
// record modes and the take's splices into the document, punch and roll
// (main_dialog_record_splice.cpp). The take edits through the editor frame,
// plays through the play facet, keeps the state the recorder's reports share
// in the notifications facet and hands its modal runs to the dialogs handed in.

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/transport/record_dialogs.h"
#include "app/mainwindow/transport/record_facet_host.h"
#include "app/mainwindow/transport/safe_record_guard.h"
#include "audio/analysis/silence_detect.h"
#include "audio/stream/sound_sink.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AudioCacheSink;
class KREditorFrame;
class KRFileWindow;
class KROverdubSink;
class LCutListAudio;
class LDocumentHostMainWindow;
class LFileDocumentArea;
class LFileWindowList;
class LSoundSinkBase;
class MainDialogClipboardFacet;
class MainDialogCommandGroupsFacet;
class MainDialogConversionFacet;
class MainDialogFrameFacet;
class MainDialogLifeFacet;
class MainDialogNotificationsFacet;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogTransportCalls;
class MainDialogWindowLayout;

class MainDialogRecordFacet : public MainDialogSafeRecordGuard
{
public:
    // The frame facet keeps the take's running flag; the refresh facet the
    // player panel, the level meter and the spectrum; the clipboard facet
    // moves bookmarks; the conversion facet sets the device up for the
    // target and converts the document to what the device records. The
    // notifications facet owns the recorder, the main timers and the take's
    // state its reports share; the play facet the punch's phase and positions;
    // the life facet the cache scan a take waits for. The countdown starts
    // the take through the transport calls.
    MainDialogRecordFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogRecordHost& host,
                          MainDialogTransportCalls& transport,
                          MainDialogDocuments& documents, LFileWindowList& files, LFileDocumentArea& documentArea,
                          MainDialogRecordDialogs& dialogs,
                          MainDialogFrameFacet& frameFacet, MainDialogRefreshFacet& refresh,
                          MainDialogClipboardFacet& clipboard, MainDialogConversionFacet& conversion,
                          MainDialogNotificationsFacet& notifications, MainDialogPlayFacet& play,
                          MainDialogLifeFacet& life, MainDialogCommandGroupsFacet& commandGroups,
                          MainDialogWindowLayout& layout, MainDialogSaveFacet& save, std::weak_ptr<int> alive)
        : window_(window), frame_(frame), host_(host), transport_(transport), documents_(documents), files_(files),
          documentArea_(documentArea), shownDialogs_(dialogs),
          dialogs_(&dialogs), frameFacet_(frameFacet), refresh_(refresh), clipboard_(clipboard),
          conversion_(conversion), notifications_(notifications), play_(play), life_(life),
          commandGroups_(commandGroups), layout_(layout), save_(save), alive_(std::move(alive))
    {
    }
    MainDialogRecordFacet(const MainDialogRecordFacet&) = delete;
    MainDialogRecordFacet& operator=(const MainDialogRecordFacet&) = delete;

    // The modal runs from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogRecordDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &shownDialogs_; }
    MainDialogRecordDialogs& Dialogs() { return *dialogs_; }

    // Recording: the record command, starting, pausing and stopping a take,
    // the pre-roll, the record button per mode and the spectrum of the input
    // (main_dialog_record.cpp, main_dialog_record_aids.cpp) -----------------
    void RecordCommand();
    bool CheckMicrophoneAccess();
    void OnMicrophoneAccessAnswer(bool granted);
    bool PrepareRecordTarget();
    bool PrepareRecordingSink();
    // The sink of a take over recorded; null when the user closed the wait
    // for the cache scan.
    LSoundSinkBase* CreateRecordingSink(LCutListAudio* recorded);
    void StartRecording();
    void StartOverdub();
    bool ResumeRecording();
    void ContinueRecording();
    void EndRecording(bool clearSink, bool wasPaused);
    // The take ends: the last splice, the record menu or the punch's end, the
    // take's members cleared; false when nothing records or safe record mode
    // answers a user's stop with its callout.
    bool StopRecording(bool byUser);
    void SetFileWindowsRecording(bool on);
    void SetRecordMode(int32_t mode, bool stopFlag);
    void StartRecordingCommand();
    void StartPunchAndRoll();
    void UpdateRecordButtonForMode(bool recording);
    // The pause of a running take: the recorder and its timers stop, the
    // target and the recorded audio stay.
    void PauseRecorder();
    // Step 13's countdown on the target, count shown now.
    void StartRecordCountdown();
    void ShowRecordCountdown(int32_t n);
    void HideRecordCountdown();
    // The recorder stopped; "Recorder is Busy" when that takes over 2000 ms.
    void StopRecorderEngine();
    // A start the recorder refused: its undo point and every take member go.
    void FailedTakeStart(KRFileWindow* target);
    void ClearTakeMembers();
    void MarkTakeRunning(KRFileWindow* target);
    // Timer 10's tick.
    void OnRecordCountdownTick();
    // Where the take goes: after the selection or over it; false without a target.
    bool ApplyWriteMode();
    // One splice of the take into the target document.
    void MergeRecordedAudio();
    void AddRecordingBookmarks();
    // The "Opening Playlist Files" silence pass of "AutoRecSplit": true with
    // the silences of the recorded stretch [start, end).
    bool DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                SilenceRangeList* out);
    // Tests: the microphone request's answer arrives here.
    static void MicrophoneAccessAnswered(bool granted, void* context);
    // The callout at a player-panel button (tests read it).
    void ShowPlayerButtonCallout(int32_t button, const char* title, const char* text);
    // The tip over the waveform at the cursor (style 4).
    void ShowTipAtCursor(KRFileWindow* window, const char* text, int32_t style);
    // Destructive edits wait while a safe take runs or is paused (the callout says so).
    bool IsBlockedBySafeRecordMode() override;

    // Recording: the take's state (main_dialog_record*.cpp).
    int64_t refreshInterval = 21; // the merge timer's ms
    bool microphoneAsked = false;
    float inputPeak = -127.0f;
    bool stoppingRecorder = false;
    bool beatMarksRequested = false;
    std::vector<std::string> playerCallouts; // "button|title|text"
    BubbleTip playerCalloutTip;
    std::vector<std::string> cursorTips;
    std::map<int32_t, int32_t> panelButtonStates; // player-panel button id -> state
    int32_t recordButtonImage = 0;                // last sent to button 118
    std::string recordButtonTip;

    // Record device checks and start failures (main_dialog_record_devices.cpp) --
    // Starts the recorder into the sink for a take on the target; a window
    // whose format the device is not known to record is probed first, and a
    // format change may be offered. False when no take started.
    bool StartRecorder(KRFileWindow* target, int32_t mode, const LSoundSink& sink);
    // The format the device records for the target (the stored one unless
    // forced, else searched under a progress window); the same as the
    // document's sets started, another is offered as a conversion.
    bool CheckRecordFormat(int32_t mode, KRFileWindow* target, bool force, bool* started);
    // The device's rate for the target's document; a document holding audio
    // is converted only when the user agrees.
    bool CheckRecordSampleRate(bool* converted = nullptr);
    // Room for 100 seconds of the take's format in the working folder.
    bool CheckRecordDiskSpace();
    // The usage record, the offer of another device or the no-input dialog.
    void HandleRecordStartFailure(int32_t mode);
    // The main window's record device as the settings choose it.
    const LSoundRecordDevice& CurrentRecordDevice();
    // The "Recorder Error" choice of another device; false when not offered.
    bool OfferOtherRecordDevice(int32_t mode, const char* failingUid, const char* failingName);
    // The command reaches the dispatcher from the event loop, not at once.
    void PostRecordCommand(int32_t command);

    // Record device checks: state. Whether another device may be suggested
    // after a failure: -1 until decided (once per process).
    static int8_t suggestOtherRecordDevice;

    // Record modes, splicing the take into the document, punch and roll
    // (main_dialog_record_splice.cpp) ----------------------------------------
    // The take stopped in punch phase 2: the fill to the punch-out, then the
    // post-roll (phase 3) or phase 0.
    void EndPunchTake();
    void AddBookmarkAtSelectionEdge(bool atStart);
    static void WriteRecordModeSetting(int32_t mode);
    static void WriteRecordWriteModeSetting(int32_t mode);

    // Record modes and splicing: the take's state.
    int64_t overwriteLength = 0;           // frames of the selection the take may overwrite; 0 inserts
    LSoundTime recordPosition = 0;         // where the take starts
    uint8_t clipFlag = 0;                  // the selection lies on clips of type 1 only
    uint8_t endBookmarkFlag = 0;           // a bookmark at the take's end when it stops
    AudioCacheSink* cutListSink = nullptr; // owns the take's cache file; the record sink holds it
    KROverdubSink* overdubSink = nullptr;
    bool punchOutSpliced = false; // punch mode 1: the take reached the punch-out
    LSoundTime splicedLength = 0; // frames of the take in the document after the last splice

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogRecordHost& host_;
    MainDialogTransportCalls& transport_;
    MainDialogDocuments& documents_;
    LFileWindowList& files_;
    LFileDocumentArea& documentArea_;
    MainDialogRecordDialogs& shownDialogs_;
    MainDialogRecordDialogs* dialogs_;
    MainDialogFrameFacet& frameFacet_;
    MainDialogRefreshFacet& refresh_;
    MainDialogClipboardFacet& clipboard_;
    MainDialogConversionFacet& conversion_;
    MainDialogNotificationsFacet& notifications_;
    MainDialogPlayFacet& play_;
    MainDialogLifeFacet& life_;
    MainDialogCommandGroupsFacet& commandGroups_;
    MainDialogWindowLayout& layout_;
    // The new file a take goes into without an open one.
    MainDialogSaveFacet& save_;
    // Expires with the window: the microphone's answer may come later.
    std::weak_ptr<int> alive_;
};
