#pragma once

// The main window's player and recorder: made on first use, their reports
// on the main thread (meters, the play cursor's tick, the pre-roll countdown,
// the level and disk warnings of a take), the numbered timers, the take's
// state and the message bar's links. The boxes and the disk it asks are the
// dialogs handed in (tests hand stand-ins).

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/events/message_bar_kind.h"
#include "app/mainwindow/events/notifications_dialogs.h"
#include "app/mainwindow/events/notifications_facet_host.h"
#include "app/mainwindow/transport/record_standby.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_sink.h"
#include "playback/player/player.h"
#include "playback/recorder/recorder.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <memory>
#include <string>

class KREditorProjectFile;
class KRFileWindow;
class LDocumentHostMainWindow;
class MainDialogCommandGroupsFacet;
class MainDialogDispatchFacet;
class MainDialogPlayFacet;
class MainDialogRecordFacet;
class MainDialogRefreshFacet;
class MainDialogSelectionStatus;
class MainDialogToolEventsFacet;
class MainDialogTransportCalls;
class MainDialogWindowTabsFacet;
class MainDialogWindowLayout;

class MainDialogNotificationsFacet : public MainDialogMessageBarKind
{
public:
    // The tool events facet owns the fade-selection tip its timer hides; the
    // play facet the punch's phase and the follower's countdown; the record
    // facet the take's cache and overdub sinks and the countdown's tick. The
    // transport calls take the steps the reports and timers trigger.
    MainDialogNotificationsFacet(LDocumentHostMainWindow& window, MainDialogNotificationsHost& host,
                                 MainDialogTransportCalls& transport,
                                 MainDialogDocuments& documents, MainDialogToolEventsFacet& toolEvents,
                                 MainDialogNotificationsDialogs& dialogs, MainDialogPlayFacet& play,
                                 MainDialogRecordFacet& record, MainDialogWindowTabsFacet& windowTabs,
                                 MainDialogCommandGroupsFacet& commandGroups, MainDialogWindowLayout& layout,
                                 MainDialogDispatchFacet& dispatch, KREditorProjectFile& projectFile,
                                 MainDialogRefreshFacet& refresh, MainDialogSelectionStatus& selectionStatus,
                                 std::weak_ptr<int> alive)
        : window_(window), host_(host), transport_(transport), documents_(documents), toolEvents_(toolEvents),
          shownDialogs_(dialogs), dialogs_(&dialogs), play_(play), record_(record), windowTabs_(windowTabs),
          commandGroups_(commandGroups), layout_(layout), dispatch_(dispatch), projectFile_(projectFile),
          refresh_(refresh), selectionStatus_(selectionStatus), alive_(std::move(alive))
    {
    }
    MainDialogNotificationsFacet(const MainDialogNotificationsFacet&) = delete;
    MainDialogNotificationsFacet& operator=(const MainDialogNotificationsFacet&) = delete;

    // The boxes and the disk from now on; null gives back the ones handed to the constructor.
    void SetDialogs(MainDialogNotificationsDialogs* dialogs)
    {
        dialogs_ = dialogs ? dialogs : &shownDialogs_;
    }
    MainDialogNotificationsDialogs& Dialogs() { return *dialogs_; }

    // The message bar's kind of notice.
    int32_t MessageBarKind() override { return messageBarKind; }
    void SetMessageBarKind(int32_t kind) override { messageBarKind = kind; }
    int32_t messageBarKind = 0; // 16 higher-bit-rate notice, 7 share message

    // Player and recorder reports, the numbered timers and the disk checks
    // of a take (main_dialog_notifications.cpp) ------------------------------
    // The play-cursor tick in ms for the frames one pixel shows: 21..201,
    // never a multiple of 5.
    static uint32_t PlayCursorTickInterval(int64_t framesPerPixel, int32_t rate);
    // Visible frames over the view's width, halves away from zero; 0 without width.
    static int64_t FramesPerPixel(int64_t visibleFrames, int32_t widthPixels);
    static uint32_t PlayCursorTickInterval(KRFileWindow* window);
    // A recorder level in dB as the meter's byte (129 is off).
    static uint8_t MeterByte(float db);
    // Free bytes against one minute of audio q: 0 fine, 1 the low-space
    // message, 2 the take must stop.
    static int DiskCheckVerdict(uint64_t freeBytes, int64_t q);
    // The player's and the recorder's reports, on the main thread.
    void OnPlaybackStarted();
    void OnPlaybackStopped();
    void OnPlaybackPosition(LSoundTime position);
    void OnPlaybackLevels(const LPlayerLevels& levels);
    void OnRecordingStarted();
    void OnWaitingForVoice();
    void OnRecordingStopped();
    void OnRecordingProgress(int64_t milliseconds);
    void OnRecordingLevels(const LRecorderLevels& levels);
    void OnRecordingFailed();
    void OnTimer(uint32_t id);
    // The player and the recorder on the chosen devices, made on first use.
    LSoundPlayer& Player();
    LSoundRecorder& Recorder();
    // The name of the output device for the unplugged message; false when
    // the stored device is not among the outputs.
    bool UnpluggedDeviceName(std::string* name);
    void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                             int32_t command2, const char* link3, int32_t command3, int32_t style);
    void HideMessageBar();

    // Reports, timers and take state (main_dialog_notifications.cpp) -------
    struct MainTimers : LEventTimerOwner
    {
        explicit MainTimers(MainDialogNotificationsFacet* o) : owner(o) {}
        void OnTimer(uint32_t id) override { owner->OnTimer(id); }
        MainDialogNotificationsFacet* owner;
    };
    struct PlayerReports : LSoundPlayerNotify
    {
        explicit PlayerReports(MainDialogNotificationsFacet* o) : owner(o) {}
        void OnPlayStarted(int64_t) override { owner->OnPlaybackStarted(); }
        void OnPlayStopped(int64_t) override { owner->OnPlaybackStopped(); }
        void OnPlayPosition(int64_t frames, int64_t) override { owner->OnPlaybackPosition(frames); }
        void OnPlayLevels(const LPlayerLevels* levels, int64_t) override { owner->OnPlaybackLevels(*levels); }
        MainDialogNotificationsFacet* owner;
    };
    struct RecorderReports : LSoundRecorderNotify
    {
        explicit RecorderReports(MainDialogNotificationsFacet* o) : owner(o) {}
        void OnRecordActive(int64_t) override { owner->OnRecordingStarted(); }
        void OnRecordWaiting(int64_t) override { owner->OnWaitingForVoice(); }
        void OnRecordStopped(int64_t) override { owner->OnRecordingStopped(); }
        void OnRecordTime(const int64_t* ms, int64_t) override { owner->OnRecordingProgress(*ms); }
        void OnRecordLevels(const LRecorderLevels* levels, int64_t) override
        {
            owner->OnRecordingLevels(*levels);
        }
        void OnRecordFailed(int32_t, int64_t) override { owner->OnRecordingFailed(); }
        MainDialogNotificationsFacet* owner;
    };
    MainTimers timers{this};
    PlayerReports playerReports{this};
    RecorderReports recorderReports{this};
    std::unique_ptr<LSoundPlayer> player;
    std::unique_ptr<LSoundRecorder> recorder;
    // Input monitoring between takes (transport/record_standby.cpp): the
    // standby recorder feeds the level meter, the spectrum display and the
    // live analysis pane while nothing records or plays.
    std::unique_ptr<KRRecordingStandByHandler> standby;
    int32_t standbyRate = 44100;
    uint8_t standbyChannels = 2;
    bool liveFftBusy = false, liveFftSkip = false;
    // The standby levels on the meter: whole dB, 127 at most, off below -126.
    void ShowStandbyLevels(const LRecorderLevels& levels);
    LSoundSink recordingSink;
    KRFileWindow* recordingTarget = nullptr;
    LCutListAudio recordingEditList;
    LSoundTime recordedLength = 0, flushedLength = 0, measuredLength = 0;
    uint32_t flushInterval = 1000;
    bool tooLoudWarning = false;
    int32_t clippedReports = 0;
    bool waitingForFirstInput = false;
    float loudestDb = -127.0f;
    LSoundTime timedRecordingLength = 0;
    bool timedRecordingPaused = false;
    LSoundTime preRollLength = 0, punchOutLength = 0; // punch length: punch-out - punch-in
    int32_t punchOutMode = 0;                         // punch record mode, 1 or 2
    int32_t countdownSeconds = 0;
    uint32_t tickInterval = 0;
    LSoundTime trackStart = 0, trackStep = 0, trackTotal = 0;
    int32_t trackRate = 0;
    bool tracking = false, jumpSeen = false, trackStopped = true;
    LSoundTime accumulated = 0, accumulationStart = -1;
    bool deviceUnpluggedShown = false;
    LSoundRecordDevice recordDevice;
    std::string recordDeviceName;
    bool busyWindowRequested = false;
    std::unique_ptr<LWindow> busyWindow;
    LPlayerLevels meterLevels; // what the level meter shows
    int32_t meterPeakResets = 0;
    int32_t liveSpectrumState = 0; // 0 reset, 1 running
    int32_t playButtonState = 0;   // the player panel's button 111
    std::string statusText0;       // status bar part 0 as last set here
    std::string countdownText;     // the target window's countdown, empty when off
    static bool recorderErrorShown;

private:
    LDocumentHostMainWindow& window_;
    MainDialogNotificationsHost& host_;
    MainDialogTransportCalls& transport_;
    MainDialogDocuments& documents_;
    MainDialogToolEventsFacet& toolEvents_;
    MainDialogNotificationsDialogs& shownDialogs_;
    MainDialogNotificationsDialogs* dialogs_;
    MainDialogPlayFacet& play_;
    MainDialogRecordFacet& record_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogCommandGroupsFacet& commandGroups_;
    MainDialogWindowLayout& layout_;
    MainDialogDispatchFacet& dispatch_;
    KREditorProjectFile& projectFile_; // the take's auto-save
    MainDialogRefreshFacet& refresh_; // the level meter, the spectrum display
    MainDialogSelectionStatus& selectionStatus_; // the time displays a timer refreshes
    // Expires with the window: what a post or a timer left checks it first.
    std::weak_ptr<int> alive_;
};
