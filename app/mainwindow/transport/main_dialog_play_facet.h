#pragma once

// Play, the play-position follower and the transport around the main player
// (main_dialog_play*.cpp), the undo history window, the effect chain, the edit
// context menu and the file-modified alert (editing/main_dialog_history*.cpp).
// The facet is the scrub player the window tab bar and the gestures meet,
// and answers the transport keys (the record guard, shuttle, Play Again).

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/scrub_player.h"
#include "app/mainwindow/dispatch/transport_key_targets.h"
#include "app/mainwindow/transport/play_facet_host.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "editor/commands/menus/context_menu.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class KRFileWindow;
class KREditorFrame;
class KRHistoryManagerDlg;
class KRSoundProcessMulti;
class LDocumentHostMainWindow;
class LScrubSource;
class MainDialogCommandGroupsFacet;
class MainDialogDispatchFacet;
class MainDialogEventsFacet;
class MainDialogFileCommandsFacet;
class MainDialogActiveFileRefresh;
class MainDialogCreationFacet;
class MainDialogKeysFacet;
class MainDialogLayoutFacet;
class MainDialogNotificationsFacet;
class MainDialogRefreshFacet;
class MainDialogRegionsFacet;
class MainDialogSplitFacet;
class MainDialogStartScreenFacet;
class MainDialogToolCommandsFacet;

class MainDialogPlayFacet : public MainDialogScrubPlayer, public MainDialogTransportKeyTargets
{
public:
    // What play reaches beside the player: the audio window the shuttle plays
    // (layout), the Stop that Play Again starts with (regions), where a
    // Shift-selection started (keys), the frequency analysis a move
    // refreshes (tool commands) and the take's pause and the scrub's flag
    // (command groups).
    struct Neighbours
    {
        MainDialogLayoutFacet& layout;
        MainDialogRegionsFacet& regions;
        MainDialogKeysFacet& keys;
        MainDialogToolCommandsFacet& toolCommands;
        MainDialogCommandGroupsFacet& commandGroups;
        MainDialogFileCommandsFacet& fileCommands; // the modified-on-disk check on activation
        MainDialogDispatchFacet& dispatch;         // the chain's target menu
        // The history window's slot, the files it shows, the length display.
        MainDialogEventsFacet& events;
        MainDialogCreationFacet& creation;         // the voice presets
        MainDialogSplitFacet& split;               // the edit context menu's Split
        MainDialogStartScreenFacet& startScreen;   // and Join sub-menus
    };
    // The window tab facet holds the scrub's toggle state and the history window;
    // the notifications facet the player, the main timers and the follower's tick;
    // the active-file refresh the format item and the arrangement; the refresh
    // facet the player's volume and what the edit context menu is built from.
    MainDialogPlayFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogPlayHost& host,
                        MainDialogDocuments& documents, MainDialogWindowTabsFacet& windowTabs,
                        MainDialogNotificationsFacet& notifications, Neighbours neighbours,
                        MainDialogActiveFileRefresh& activeFile, MainDialogRefreshFacet& refresh)
        : window_(window), frame_(frame), host_(host), documents_(documents), windowTabs_(windowTabs),
          notifications_(notifications), facets_(neighbours), activeFile_(activeFile), refresh_(refresh)
    {
    }
    MainDialogPlayFacet(const MainDialogPlayFacet&) = delete;
    MainDialogPlayFacet& operator=(const MainDialogPlayFacet&) = delete;

    // The scrub on the main player.
    // Whether a scrub plays; a stopped player clears the scrub state here.
    bool UpdateScrubState();
    bool ScrubSourceCanDeliver() override;
    bool IsScrubPlayerActive() override;
    void StartScrub() override;
    void StopScrubPlayer() override;
    void SetScrubPosition(LSoundTime position) override;

    // Play, the play-position follower and the transport around the player
    // (main_dialog_play*.cpp) ------------------------------------------------
    // The active file window unless there is none or its document is empty of
    // a window (every transport operation does nothing without one).
    KRFileWindow* TransportWindow();
    // False when a take must stop first and would not.
    bool PrepareRecorderForPlay(bool byUser);
    // The metronome plays: "Settings"/"MetronomeEnabled" on and the record
    // mode not 1; whileRecording: and a take runs (recorder states 1 and 2).
    bool IsMetronomeOn(bool whileRecording);
    // The stream that plays a file window: selection, muted channels, offset.
    static void CreatePlaybackSource(LSoundSource& out, KRFileWindow* window);
    // The document stretch [start, end) in document positions, sought to start.
    static void CreateStretchSource(LSoundSource& out, KRFileWindow* window, LSoundTime start,
                                    LSoundTime end);
    // The play-position follower holds still, or a live re-render holds the
    // main player's feeder.
    bool IsPlayerHeld();
    // Timer 12's tick of the play-position follower.
    void OnPlayPositionTimer();
    // Arms main-window timer 12, the follower's tick.
    void ArmPlayPositionTimer(uint32_t ms);
    // Timer 12 fired (through kAdvancePlayCursor): the follower while playing.
    virtual void OnPlayPositionTimerFired();
    static int64_t SamplesPerPixel(KRFileWindow* window);
    void MoveCursorTo(LSoundTime position, bool back, bool forward, bool snap);
    void SetPlayPosition(LSoundTime position, bool back, bool forward, bool snap);
    void HeldMovementStart();
    void Rewind();
    void FastForward();
    void Shuttle(bool back);
    void RewindOrForward(bool step);
    // Where the running rewind or fast forward is heard.
    LSoundTime ShuttlePosition();
    void ChangePlayVolume(int32_t db);
    void StepFine(bool back);
    void GoToBookmark(bool next);
    void PageOrInch(bool forward, int64_t divisor, bool held);
    void GoToCutPoint(bool next);
    void ScrubStep(bool back);
    void ZoomKeepingPlayPosition(KRFileWindow* window);
    // Halves (in) or doubles (out) the transport window's view around its cursor.
    void ZoomIn() override;
    void ZoomOut() override;
    // Centres the scrub window on position through the live re-render.
    void SetScrubWindowPosition(LSoundTime position);
    // The scrub at position on the main player (window null: the active one).
    void StartScrubAt(LSoundTime position, KRFileWindow* window);
    void WritePlaySpeedSetting(int32_t index);
    // Restarts playing through the effect chain when that runs (mode 2).
    void PlayWithEffects();
    // The selection stream through the chain on the main player; false when
    // building or rendering was cancelled or failed (nothing plays then).
    bool PlayThroughEffectChain(const KRSoundProcessMulti& chain, const LSoundSource& selection);
    // The "Record"/"ShowMenu" answer shown on the waveform at position.
    void ShowRecordMenu(KRFileWindow* window, bool show, LSoundTime position, uint32_t keep);
    // The snap flag the cursor steps pass on. Nothing in the program turns
    // it on (no command, setting or key writes it), so it is off for good.
    static constexpr bool SnapFlag() { return false; }
    // Whether Shift is held with the main window key (the selection grows).
    virtual bool ShiftHeldInMainWindow();
    // The transport keys (main_dialog_play.cpp).
    bool MayStartRecordingFromKey() override;
    void PlayFromCursorAtRate(double rate) override;
    void ReplayFromLastStart() override;

    // Undo history window, effect chain, edit context menu, file-modified alert
    // (main_dialog_history*.cpp).
    void UpdateHistoryDialog();
    void FillHistoryFileNames();
    KRHistoryManagerDlg* HistoryDialog();
    void ShowHistoryManager();
    void OnHistoryEvent(int32_t code, int64_t p1);
    void ApplyEffectChain(KRFileWindow* window);
    void ShowChainTargetMenu();
    void PreviewEffectChain(KRFileWindow* window);
    // Runs the chain over the selection; 0 when done (tests replace it).
    virtual int RunChainOverSelection(KRFileWindow* window);
    void RefreshAfterActivation();
    void ShowFileModifiedAlert();
    // What the edit context menu is built from for the window.
    KREditContextState EditContextState(KRFileWindow* window);
    void ShowEditContextMenu();
    // Shows the built menu at the mouse (tests replace it); state rules the
    // sub-menus the main window fills itself.
    virtual void TrackEditContextMenu(const std::vector<KRMenuNode>& items, const KREditContextState& state);
    bool HandleHistoryCommand(int command);

    // Play and the transport's state (main_dialog_play*.cpp).
    LSoundSource playedSource; // what the player was handed last
    LScrubSource* scrubSource = nullptr;
    LSoundSource scrubStream;
    int32_t punchPhase = 0;            // 0 none, 1 pre-roll, 2 recording, 3 post-roll
    LSoundTime punchPositions[4] = {}; // pre-roll start, pre-roll end, punch in, punch out
    LSoundTime playStart = 0;
    LSoundTime playFrom = 0; // where the last Play's stream started
    bool wasPlaying = false, wasScrubbing = false;
    bool rewinding = false, forwarding = false;
    bool scrubRewindKey = false, scrubForwardKey = false;
    int32_t effectPlayMode = 0;
    const KRSoundProcessMulti* effectChain = nullptr; // the chain window's, while it is open
    LCutListAudio effectRendered;                     // what an offline effect rendered for playing
    double lastShuttleSpeed = 0.0;                    // the speed the last rewind or fast forward started at
    LSoundTime shuttleStart = 0;                      // where it started
    uint64_t shuttleStartMs = 0;                      // and when
    struct PlayFollower
    {
        bool skipOnce = false;
        bool hold = false;
        bool restart = false;
        uint32_t baseMs = 21;
        LSoundTime position = 0;
        int64_t step = 0;
        LSoundTime end = 0;
        int32_t rate = 0;
        int32_t countdown = 0;
        uint32_t lastIntervalMs = 0;
    } follower;
    std::map<int32_t, bool> transportPressed; // button id -> pressed
    std::string pauseScrubTip;
    std::vector<std::string> shownMessages; // information boxes of the transport
    // The history window's file names, the chain target menu and the last edit context menu.
    std::vector<std::string> historyFileNames;
    std::vector<std::pair<int32_t, std::string>> chainTargetMenu;
    std::vector<KRMenuNode> lastEditContextMenu;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogPlayHost& host_;
    MainDialogDocuments& documents_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogNotificationsFacet& notifications_;
    Neighbours facets_;
    MainDialogActiveFileRefresh& activeFile_;
    MainDialogRefreshFacet& refresh_;
};
