#pragma once

// The single main window object of the editor. The application delegate
// constructs it before launching finishes (no native window yet), creates and
// shows it afterwards, hands it the command lines of the start and of later
// starts (the single-instance hand-over), and deletes it at termination.
// Until the file windows exist it keeps the documents it was asked to open
// as the recent-files list.

#include "app/mainwindow/commands/effect_commands.h"
#include "app/mainwindow/commands/effect_commands_editor.h"
#include "app/mainwindow/commands/fade_commands.h"
#include "app/mainwindow/commands/file_window_commands_b.h"
#include "app/mainwindow/commands/insert_repeat_trim.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_transcript.h"
#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/furniture/help_overlay.h"
#include "app/mainwindow/guide/start_screen_launch.h"
#include "app/mainwindow/owned_window_holder.h"
#include "app/shell/recent_files.h"
#include "audio/analysis/silence_detect.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/cache_scan_thread.h"
#include "audio/stream/audio_mixer.h"
#include "core/threads/single_instance.h"
#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/menus/context_menu.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/files/close_files.h"
#include "editor/files/file_command_host.h"
#include "editor/files/file_level_commands.h"
#include "editor/files/file_names.h"
#include "editor/files/open_file.h"
#include "editor/furniture/assistant/assistant_bar.h"
#include "editor/furniture/menus/macro_keys.h"
#include "editor/furniture/menus/main_menu_table.h"
#include "editor/furniture/player/player_panel.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/system/device_monitor.h"
#include "platform/ui/menu.h"
#include "playback/metronome/metronome.h"
#include "playback/player/player.h"
#include "playback/recorder/overdub_sink.h"
#include "playback/recorder/recorder.h"
#include "toolkit/controls/caption/caption_toolbar.h"
#include "toolkit/controls/disc_media_observer.h"
#include "toolkit/controls/explorer_bar.h"
#include "toolkit/controls/styledtext/styled_text_editor.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/magnifier_tool.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/paint/meters/time_display.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/transfer/clipboard.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;
class KRRecordingStandByHandler;
class LImageBuffer;
class QuickMenuCommandSource;
struct AppSearchItem;
class KRProjectSaveTask;
class KRCloudService;
struct CloudFileEntry;
struct KRProjectSaveRequest;
class KRProjectLoadTask;
struct ProjectLoadRequest;
class RegionDlg;
class KRSpeechToTextDlg;
struct WaveformRegion;
class LPaintContext;
struct KRSplitRequest;
struct KRSplitPointSearch;
class LOrvoLogoBackgroundControl;
class LOrvoLogoQRBackgroundControl;
class LScrubSource;
class KRSoundProcessMulti;
class LSoundProcess;
class KRHistoryManagerDlg;

class KRVSTWindow;
class KROptionsSheet;
class KRKeysOptionsPage;

class KREffectOperation;
class EffectChainPreviewDialog;
struct SurroundSourcePlan;
class LWizard; // the running batch converter
struct ExportVideoOptions;

// Commands the shell sends to the main window.
constexpr int kStartupCommand = 3332;

// The recent-files list: "RecentFileList"/"File0".."File9", newest first
// (the places the main window's creation reads).
constexpr int kRecentFileCount = 10;
void AddToRecentFileList(const char* path);

// The most files open at once.
constexpr int kMaxOpenFiles = 45;
// The analysis listener's target id.
constexpr uint32_t kAnalysisResultCommand = 450;

// The project's auto-save: the file written while working (A) and the
// backup of what an earlier run left (B), whole paths.
struct KRAutoSave
{
    std::string name;
    std::string backupPath;
    std::string autoSavePath;
    bool overwriteAllowed = false;
    bool flag = false;
};

// The command of the stored play speed ("Settings"/"PlaySpeed", 0-8, default 3).
int32_t GetPlaySpeedCommandId();

// The title of a command as the separate-channel question names it (first
// row with the id), or null.
const char* CommandTitleFor(int command);

// Where the window tab bar's buttons go: x from the bar's left edge.
struct WindowTabPlan
{
    struct Button
    {
        int32_t id;
        int x;
        int width;
    };
    bool shown = false;
    bool overflow = false;
    int width = 0;
    int height = 0;
    std::vector<Button> buttons;
    int32_t firstHiddenDocument = -1; // the document button after the last shown
};
// Tool tabs 200-207 in their fixed order, then document tabs from 400, then
// the overflow button 210; sizes in points times scale, truncated.
WindowTabPlan PlanWindowTabs(int available, double scale, int containers,
                             const std::vector<int32_t>& openTools, bool singleEmptyWindow);

// The main window's logo: with the variant "FSwb" the vector logo drawn at
// 350 x 350, else the bitmap logo tinted into the dark two-tone palette.
// Empty when neither can be loaded.
void MakeLogoBackgroundImage(LImageBuffer* image);

class MainDialog : public LDocumentHostMainWindow,
                   public LClipboardDataProvider,
                   public LWindowEventHandler,
                   public LFileCommandHost,
                   public KRTabContainerOwner,
                   public KREditorFrame,
                   public LRecentFilesHost
{
public:
    MainDialog();
    // Stops the member threads, saves the placement and, at a clean end,
    // deletes the run marker.
    ~MainDialog() override;

    // Creates the native main window's contents: menus, command tables and
    // the background analyzers. The native window exists already.
    void Create() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnDestroy() override;
    void OnMinimize() override;

    // The main window's command line: file names to open and its options.
    void ProcessCommandLine(const char* const* words, int count) override;
    // Opens one document; failures are reported by the window.
    void OpenDocument(const char* path) override;
    // A file of the command line; an unattended run tells when it failed.
    void OpenCommandLineFile(const char* path);
    void ShowPreferences() override;

    // A later start's command line, on the main thread.
    void OnSingleInstanceMessage(const SingleInstanceMessage& message) override;
    // Open-document requests: stored until the window is ready (a second
    // list before the first was handled is dropped), opened at once after.
    void QueueOpenDocuments(std::vector<std::string> paths);
    // What the start-up command does: the pending documents, else the
    // launch-property text, else the program's own arguments.
    void RunStartupCommand();
    // Builds the main menu (application menu first) and shows it.
    void CreateApplicationMenus();

    // Shell state (the ready flag, the pending documents, the launch property,
    // the deferred start-up flag; the system-quit flag is the frame's).
    bool ready = false;
    bool hasPendingDocuments = false;
    std::vector<std::string> pendingDocuments;
    bool hasLaunchProperty = false;
    std::string launchProperty;
    bool deferredStartup = false;
    bool minimizedMark = false;
    std::vector<std::string> openedDocuments;
    plat::Ref<plat::Menu> mainMenu;

    // Creation -----------------------------------------------------------
    // The steps of Create in their order; each names what it builds.
    struct CreationStep
    {
        int number;
        const char* name;
        void (MainDialog::*run)();
    };
    static const CreationStep kCreationSteps[44];
    // Numbers of the steps run, in the order they ran.
    std::vector<int> creationTrace;
    // Later groups hook the steps they own (tool bar, status bar, player
    // panel, logo backgrounds ...); called with the step number.
    static void (*creationStepHook)(MainDialog* window, int step);
    // Step 7's folder; empty takes the shared folder's "en/presets".
    std::string presetFolder;

    // The command table and voice presets.
    std::vector<KRContextMenuItem> commandTable;
    std::vector<bool> selectionMenuFlags;
    VoicePresetLists voicePresets;
    int32_t infoBarSuggestion = 0;
    bool speechFeature = false;
    std::vector<std::string> recentFiles;
    std::vector<int32_t> removedMenuItems;
    uint64_t menuItemCount = 0; // the menu bar's items
    bool assistantBarAttached = false;
    plat::Ref<LMainMenuDelegate> menuDelegate;
    // Help links: {title, page}; count 0 until a help menu lists them.
    std::vector<std::pair<std::string, std::string>> helpLinks;
    int helpLinkCount = 0;
    bool audioDeviceNotices = false; // from step 35 on
    int32_t activationCommand = 0;   // 220 from step 41 on
    void OnActivate() override;
    // Another window takes the keyboard: the waveform's quick menu goes.
    void OnDeactivate() override;
    // What the bars leave is the document area; docked containers fill it.
    void OnLayout(int x, int y, int width, int height) override;
    // Ids of the tabbed tool bar's tab tables (the epilogue counts their use).
    std::vector<int32_t> toolBarCommandIds;

    // The document containers and the list lock ---------------------------
    KRFileWindow* GetActiveFileWindow() override;
    KRFileWindow* GetCurrentFileWindow() override;
    // The walk bracket: raises the use count; the release lowers it and, at
    // 0 with a deferred removal, takes closed windows out.
    std::vector<KRTabbedFileWindow*>& LockFileWindowList() override;
    void UnlockFileWindowList() override;
    int32_t GetCloseState() const override { return closeState; }
    int GetOpenFileCount() const;
    bool CheckOpenFileLimit();
    bool IsDocumentAreaHidden() override;
    bool HasActiveAudioFile();
    bool RequireOpenFile(bool needAudio, int command);
    // Takes the window over into the active container (a new one when none).
    void AttachFileWindow(std::unique_ptr<KRFileWindow> window);
    // Makes the window current in its container and that container active.
    void ActivateFileWindow(KRFileWindow* window);
    // Marks the window closing; it leaves its container now or, inside a
    // locked walk, when the list is released.
    void CloseFileWindow(KRFileWindow* window);
    // 200-207 tool windows, 400 + n the n-th open file window.
    virtual void ActivateDocumentAreaWindow(int id, int flag);

    std::vector<std::unique_ptr<KRTabbedFileWindow>> containers;
    std::vector<KRTabbedFileWindow*> containerList; // what the walk sees
    KRTabbedFileWindow* activeContainer = nullptr;
    uint64_t listUseCount = 0;
    int32_t closeState = 0; // 0 none, 1 closing, 2 deferred
    bool activeWindowAlive = false;
    int32_t activeWindowLookup = 0;

    // The dispatcher's neighbours ----------------------------------------
    int32_t effectChainTargetMode = 0;
    int32_t tabMenuWindowId = 0;
    // The entries of the last pop-up menu shown by the dispatcher.
    std::vector<std::pair<int32_t, std::string>> lastPopupMenu;
    // The user's answer when a command would leave separate-channel mode:
    // true for "Default Mode" (the window has left the mode).
    virtual bool ConfirmLeaveSeparateChannelMode(KRFileWindow* window, const char* title);
    virtual void ShowOpenFileFirstPrompt(int command);
    virtual void ApplyEffectChainToFile(KRFileWindow* window);
    // Region-list actions (8011-8021 but 8019 and 8020).
    virtual void RegionListCommand(int action);
    std::string lastMessageBarText;
    virtual void PreviewEffectChainOnFile(KRFileWindow* window);
    virtual void ReloadRecentEffectItems();
    virtual void RefreshSelectionMenus();
    virtual bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name);
    virtual void SetToolBarButtonChecked(int command, bool checked);
    virtual void TrackPopupMenu(const std::vector<std::pair<int32_t, std::string>>& entries);
    // Application activated (220), a disc came or went (222, 223): counted
    // here until their handlers land.
    std::vector<int> noticesReceived;

    // Devices and the clipboard ------------------------------------------
    std::unique_ptr<platform::DeviceMonitor> deviceMonitor;
    // Disc media presence on the monitor's drive reports: commands 222 and 223.
    LDiscMediaObserver discObserver;
    std::unique_ptr<LCocoaPasteBoard> clipboardWatcher;
    int clipboardChanges = 0;
    // Device notices, from the monitor, on the main thread.
    void OnDeviceNotice(const platform::DeviceNotice& notice);
    // LMainWindow's spare operation: the clipboard changed.
    void ReservedE() override;
    // LClipboardDataProvider: data promised to other programs.
    void ProvideClipboardData(int index, const char* text) override;
    std::vector<int> clipboardRequests;
    // Posted events: analysis results (450) and the rest.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;

    // File commands: opening files, file windows and tab containers --------
    bool OpenFile(const char* path, bool promptSettings = false, bool newTabContainer = false,
                  bool readOnly = false);
    bool OpenPlaylist(const char* path, bool promptSettings, bool separately);
    bool LoadAudioFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly);
    // A new active container in the document area (event 73).
    KRTabbedFileWindow* CreateTabContainer();
    // Puts the document into the active window when that is empty and untouched.
    bool ReuseEmptyActiveWindow(const KREditDocumentPtr& document);
    bool MakeUniqueFileName(std::string* out, const char* name, bool wholeName);
    // A window for a sound without a file (new file, paste to new ...).
    void NewFileWindowForSound(const LCutListAudio& sound);
    KRFileWindow* FindWindowByFileName(const char* name) override;
    void OnFilesDropped(const std::vector<std::string>& files) override;
    // Files dropped on the window open through OpenFile.
    void InstallFileDrop();
    // Commands and events of the containers (72 and the events they report).
    bool HandleContainerCommand(int command, int64_t value);
    void OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window) override;
    void OnContainerCommand(int32_t command) override;
    // The commands' view of the main window.
    plat::View* CommandView() override;
    LWindow* CommandWindow() override;
    bool CanLoadFiles() override;
    bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly) override;
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override;
    void BeginWindowWalk() override;
    void EndWindowWalk() override;
    KRFileWindow* ActiveFileWindow() override;
    void BringFileWindowForward(KRFileWindow* window) override;
    void RefreshTabTitle(KRFileWindow* window) override;
    int CountOpenFiles() override;
    bool AllowAnotherFile() override;
    void AddRecentFile(const char* path) override;
    void ShowWrongExtensionNotice(const char* fileName, const char* brand) override;
    void ShowOpenNotice(const char* text) override { ShowPlainMessageBar(text, 0); }
    LOpenFileCommand openCommand;
    KRProject project;
    std::unique_ptr<LDragDropHandler> fileDropHandler;

    // Command-state refresh ------------------------------------------------
    // What UpdateControls asks of its neighbours. Each answers "nothing
    // there" until the part of the window it stands for lands.
    virtual bool HasStartScreenWindow();
    // Hides the start screen the first time; false when already hidden.
    virtual bool HideStartScreenOnce();
    // A document container, a tool window or a side panel is open.
    virtual bool HasOpenContent();
    virtual int32_t RecorderState() { return recorder ? recorder->State() : 0; } // 1 waiting, 2 recording
    virtual void UpdatePauseScrubButton();
    virtual void ShowEffectsMenu(LMenu* menu);
    void UpdateUndoRedoLabels() override {}
    virtual void UpdateCommandBar() { UpdateCommandBarStates(); }
    virtual void SetSideBarTopicHidden(int, bool) {}
    virtual void RefreshAssistantBar();
    virtual bool IsBookmarkListOpen();
    // Some open document holds a bookmark.
    virtual bool ProjectHasBookmarks();
    virtual bool ProjectHasRegions();
    virtual bool HasCurrentRegion(KRFileWindow* window);
    virtual bool HasCapturedNoiseSample();
    // Whether scrubbing is on; a stopped player clears the scrub state here.
    virtual bool UpdateScrubState();
    // The tabbed tool bar's visible tab, -1 without one.
    virtual int VisibleToolBarTab();
    // The install theme "transcript" with the variant "Q9vi".
    virtual bool IsTranscriptThemeVariant();
    // The analysis class of the segment under the cursor (4 when none).
    virtual uint32_t ClipTypeAtCursor(KRFileWindow* window);
    // "Unmute All" (4401), then one item per channel (4402 + n), ticked when muted.
    virtual void BuildMuteChannelMenu(LMenu* menu, KRFileWindow* window);
    // The Navigate Speech window is open; the speech overlay's own answer.
    virtual bool IsSpeechNavigationOpen();
    virtual bool IsSpeechAnalysisShown();
    // The window's speech strip shows at least two phrases with words while
    // the voice overlay is on and the window is not yet treated as voice.
    virtual bool SpeechPhrasesSuggestVoice(KRFileWindow* window);
    virtual void ShowFileWindowTip(KRFileWindow* window, int32_t control, const char* text);
    bool AnyFileHasAudio();
    std::vector<LKeyToCommandMap> menuShortcutKeys; // what fresh submenus show

    // Furniture: tool bar contents, status bar, window controls, player panel.
    void BuildTabbedToolBar();      // creation step 16
    void BuildStatusBarAndPanel();  // 17
    void BuildPlayerPanelButtons(); // 19
    void BuildTabButtons();         // 23
    void ApplyStoredVolume();       // 24
    void FinishToolBarTabs();       // 42: tab order, starting tab, Join image
    // The sound settings button (11101); false for other commands.
    bool HandleFurnitureCommand(int command);
    // Places the bottom band's controls and sets the status bar's part edges.
    void PlaceBottomBand(const MainLayoutResult& layout);
    // The slider level 0..100 of a volume: (dB - minimum) x 100 / span.
    static int VolumeSliderLevel(int db, int minimum, int maximum);
    // The player's volume in dB; the audio engine installs it.
    static void (*playerVolumeSeam)(MainDialog* window, int8_t db);
    std::unique_ptr<LTabbedToolBarModel> toolBarModel;
    std::unique_ptr<LSndSpectrumDisplay> spectrumDisplay;
    std::unique_ptr<LDBDisplayHorizontal> levelMeter;
    std::unique_ptr<KRPlayerPanel> playerPanel;
    int8_t volumeMinimumDb = -48, volumeMaximumDb = 0;
    int8_t playerVolumeDb = 0;

    // Logo backgrounds of the empty document area (main_dialog_logo.cpp) ---
    // The run shows the QR background: at most one run in five, from the third.
    static bool ShowsQRBackgroundOnRun(int32_t run);
    // Creates view 11000 and binds it to the plain or the QR background.
    void CreateLogoBackgrounds();
    // Puts view 11000 over the document area, shown while no file is open.
    void LayoutLogoBackground();
    std::unique_ptr<LOrvoLogoBackgroundControl> logoBackground;
    std::unique_ptr<LOrvoLogoQRBackgroundControl> qrBackground;

    // Menu bar (main_dialog_menubar.cpp), creation step 6 -----------------
    // Fills the menu description from the feature tests and builds every
    // menu of the bar from it, then Window, Help and the recent files; a
    // second build leaves one copy of each menu.
    void BuildMenuBar();
    // The answers of the feature tests the description depends on.
    static MainMenuFlags AskMainMenuFlags();
    // A fresh Window menu (Maximize, Minimize, Minimize All, then the
    // arrangement items of the one built from the description).
    void BuildWindowMenu();
    // What the menu bar was built from; the feature search walks it.
    std::unique_ptr<LMenuDescription> menuDescription;

    // Saving and closing files (main_dialog_save.cpp) ---------------------
    // Save (1004): the active file to its own file, else Save As.
    bool SaveCommand();
    // Save As (1005); a saved file is opened again in place of its window.
    bool SaveAsCommand(const char* folder);
    // One file window with its questions; false when the user cancelled.
    bool CloseFileWindow(KRTabbedFileWindow* container, KRFileWindow* window, CloseAnswers* answers);
    // Every file window of the container; false when one refused.
    bool CloseTabbedWindow(KRTabbedFileWindow* container);
    bool CloseAll();
    // Removes the container's windows without questions, then the container.
    void RemoveAllFileWindows(KRTabbedFileWindow* container);
    // False when the user cancelled.
    bool PromptSaveProject(bool onlyWithFile);
    void ShowPostSaveMessage();
    // 1004; false for other commands.
    bool HandleSaveCloseCommand(int command);
    // Saves one file window (the tab menu's Save File, event 143).
    bool SaveFileWindow(KRFileWindow* window);
    // Puts a window object on the deferred-deletion list, emptied by a post.
    void DeferDeletion(LWindowDeleteChildSafeListItemBase* item);
    // Neighbours that answer "nothing to do" until their parts land.
    virtual bool StopTransportForSave() { return StopTransport(true); }
    // The Save Project command: the project's own file, else Save Project As.
    virtual bool SaveOpenProject();
    // Writes the project to path in a progress window; false when the write
    // failed or was cancelled (the project then keeps its former file).
    virtual bool SaveOpenProjectToPath(const char* path);
    // The progress task of a full save (a test hands one that cancels).
    virtual std::unique_ptr<KRProjectSaveTask> MakeProjectSaveTask(const KRProjectSaveRequest& request);
    // The folder Save Project As opens in, made when the variant asks for a
    // sub-folder; name is the default file name.
    std::string ProjectSaveFolder(const std::string& name);
    // Load Project (main_dialog_project_load.cpp): closes the open project,
    // reads or imports the file by its extension and opens its windows; false
    // when nothing was loaded.
    bool LoadProject(const char* path) override;
    // The progress task of a load (a test hands one that cancels).
    virtual std::unique_ptr<KRProjectLoadTask> MakeProjectLoadTask(const ProjectLoadRequest& request);
    // The two imports: 0 imported, 1 cancelled, 2 failed; -1 when the
    // import-type dialog was cancelled.
    virtual int RunAudacityImport(const char* path);
    virtual int RunLayronImport(const char* path);
    bool projectLoading = false; // a second load meanwhile is refused
    KRSaveState saveState;
    int32_t messageBarKind = 0; // 16 higher-bit-rate notice, 7 share message
    std::unique_ptr<LSaveCommandHost> saveHost;
    std::shared_ptr<int> deletionToken = std::make_shared<int>(0);

    // New File and the Open File dialog (main_dialog_newfile.cpp) ----------
    bool NewFile(bool quiet);
    bool AskNewFileFormat();
    void NewFileInNewContainer();
    bool ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer);
    void ShowDocumentArea() override;
    bool HasActiveContainer() override;
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer) override;
    void UpdateFileDependentViews(bool newFile) override;
    bool IsClosing() override;
    // The files the last use of the Open File dialog opened.
    std::vector<std::string> dialogOpenedFiles;

    // The editor frame (main_dialog_frame.cpp, main_dialog_undo.cpp,
    // main_dialog_transport.cpp) ---------------------------------------------
    void ShowHelp() override;
    // Which wizard or dialog runs; the help topic follows them.
    virtual bool IsBatchConverterRunning() { return runningBatchConverter != nullptr; }
    virtual bool IsNoiseRemovalWizardRunning() { return noiseWizardWindow != nullptr; }
    virtual bool IsRingtoneDialogRunning() { return ringtoneWizardRunning; }
    virtual bool IsVideoExportWizardRunning() { return videoExportRunning; }
    // The player panel's band at the window's bottom and its top line.
    void PaintBackground(LPaintContext& context);
    // The painter behind every other view of the window, made on the first
    // layout and kept as large as the window's content.
    void LayoutBackgroundPainter();
    void AutoTrim() override;
    void DisableAutoTrimRegions() override;
    void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) override;
    bool IsAllFilesSelected() override { return allFilesSelected; }
    bool ConformToSaveFormat(const char* path, LCutListAudio* sound) override;
    // The conversions ConformToSaveFormat makes, one undo step each.
    int MatchActiveToSaveFormat(const char* path, LCutListAudio* sound);
    int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                               LMP3LosslessContext* context) override;
    // The editor shows the window's transcript anew.
    void NotifyTranscriptEditor(KRFileWindow* window) override;
    void RenameProjectFile(const char* newPath, const char* oldPath) override;
    // Regions of the file oldName (letter case ignored) move to newName.
    void RenameFileInRegions(const char* newName, const char* oldName);
    // Refills the region list window when it is open (it comes with its window).
    virtual void RefreshRegionListDialog();
    int AutoSaveProject() override;
    KRProject* GetProject() override { return &project; }
    const KRProject* GetProject() const override { return &project; }
    bool StopTransport(bool userRequest) override;
    bool StopTransport() override { return StopTransport(true); }
    void PlayFromCursor() override { Play(-1); }
    bool IsPlaying() override;
    bool IsLoopPlay() override { return loopPlay; }
    void SetLoopPlay(bool on) override;
    bool IsRecording() override;
    void RefreshActiveFileState(KRFileWindow* window) override;
    void UpdateSelectionStatus() override { UpdateSelectionStatus(true); }
    void UpdatePlaySpeedChecks() override;
    void RefreshRegions() override {}
    bool SaveProject() override { return SaveOpenProject(); }
    bool SaveProjectToPath(const char* path) override { return SaveOpenProjectToPath(path); }
    bool SaveProjectAs() override;
    void ExportToVideo() override { ExportToVideo("", "", false); }
    // Empty texts mean "not given"; a given path only pre-fills the folder.
    void ExportToVideo(const char* fileName, const char* outputPath, bool fixedOutput);
    // The two-page wizard; false when it was cancelled.
    virtual bool RunVideoExportWizard(ExportVideoOptions* options, const char* folder);
    // While the wizard or the export's progress window runs.
    bool videoExportRunning = false;
    bool ShowNewFileWindow(std::unique_ptr<KRFileWindow> window) override;
    void NoteAction(uint32_t action) override { assistantActions.NoteAction(action); }
    void ShowLowDiskSpaceMessage() override;
    RegionList* ProjectRegions() override { return &project.regions; }
    // Shows a new file window: the open-file limit, the arrangement settings,
    // the file-dependent views and the silence suggestions.
    bool AddFileWindow(std::unique_ptr<KRFileWindow> window);
    virtual void CascadeFileWindows() { CascadeMDIChildren(); }
    // Undo (9401) and Redo (9402); false for other commands.
    bool HandleUndoRedoCommand(int command);
    void UndoCommand();
    void RedoCommand();
    // The message bar with one link, close command 11001, style 0.
    void ShowMessageBarNotice(const char* text, const char* link, int32_t command, int32_t kind);
    // The transport and the tool bar as the audio engine and the recorder
    // will answer them; until they land nothing plays or records.
    virtual bool IsPlayerPlaying();
    virtual bool RecorderActive() { return RecorderState() == 1 || RecorderState() == 2; }
    virtual bool StopRecording(bool userRequest);
    virtual void StopPlayback();
    virtual void Play(LSoundTime position);
    // "Recorder"/"Mode" (default 3: playback goes on when a take stops).
    virtual int32_t RecordMode();
    // The running guided tutorial's step, 0 when none runs.
    virtual int32_t GuideStep();
    virtual void ShowToolbarButtonCallout(int command, int tab, const char* text);
    // The auto-save's writer (edit lists of this machine's caches): 0 on
    // success, else an error number.
    virtual int WriteProjectFile(const char* path);
    // The idle caption of status-bar part 0.
    const char* IdleCaption() const { return "Klangor"; }

    // The editor frame's state.
    bool allFilesSelected = false;
    bool loopPlay = false;
    bool recordingInProgress = false;
    LAssistantBarActions assistantActions;
    KRAutoSave autoSave;
    std::vector<std::pair<int, std::string>> toolbarCallouts;
    std::unique_ptr<LPaintControlPrePaint> backgroundPainter;

    // Clipboard edits: Copy, Cut, Paste, Delete, Split at Cursor, region
    // upkeep (main_dialog_clipboard.cpp) ---------------------------------
    void CopyCommand();
    void CutCommand();
    void PasteCommand();
    void DeleteCommand();
    // A valid selection, or the select-region dialog for the action; a
    // dismissed dialog leaves an empty selection at the cursor.
    bool EnsureSelectionForEdit(const char* actionName);
    void SplitAtCursor(bool twoNewFiles);
    void SplitAtPosition(LSoundTime position);
    // A copy of source as a new window of the active container; the suffix
    // goes between the file title and its extension.
    KRFileWindow* CreateFileWindowFrom(KRFileWindow* source, const char* suffix);
    // 2008: a copy of source as a new file "<title>_1<ext>" (none past the
    // open-file limit), with beat marks on when source shows them.
    void DuplicateFileWindow(KRFileWindow* source);
    void DeleteRegion(uint32_t id, bool recordUndo);
    // With no file window left: a quiet New File, its container hidden.
    void NewFileIfNoneOpen();
    void DeleteRegionsInRange(LSoundTime start, LSoundTime end) override;
    void ShiftProjectRegions(LSoundTime at, int64_t delta) override;
    void ShiftBookmarksOfActiveFile(LSoundTime at, int64_t delta);
    void CloseFFTWindow(plat::View* host);
    // The commands above; false for other commands.
    bool HandleClipboardCommand(int command);
    plat::View* ProgressOwnerView() override { return view.get(); }
    LWindow* ProgressOwnerWindow() override { return this; }
    bool IsAssistantBarActive() override { return assistantBarAttached; }
    // Text to speech (app/mainwindow/speech/main_dialog_text_to_speech.cpp):
    // the file a Synthesize Speech dialog made for this text, else the
    // dialog over the text, as 16-bit WAV at path.
    bool SynthesizeSpeechToFile(const char* text, const char* path) override;
    // Re-synchronises the window's overlays with the project's regions.
    virtual void SyncRegionOverlays(KRFileWindow* window);
    // The message bar with plain text, no links, close command 11001.
    virtual void ShowPlainMessageBar(const char* text, int32_t style);
    // The position command 2082 splits at.
    LSoundTime storedSplitPosition = 0;

    // Posted events, time displays and magnifier (main_dialog_events.cpp) ----
    // Every event posted to the main window, on the main thread; codes
    // without a handler are ignored. Pointer parameters are not kept.
    virtual void OnEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesEvent(int32_t code);
    // Quick-action suggestions, tool-window notices and search results, codes
    // 800-849 and 902-911 (events/main_dialog_suggestions.cpp); false for a
    // code that is not theirs.
    bool OnSuggestionEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesSuggestionEvent(int32_t code);
    // The suggestion menus of codes 829, 833, 835, 836, 907 and 911; true
    // when code has one.
    bool BuildSuggestionMenu(int32_t code, LMenu* menu);
    // Shows a built menu at the mouse; the chosen item's command is dispatched.
    void TrackMenuAtMouse(LMenu* menu);
    // 902 with a result: its tab or menu path found, pointed at and run.
    void CarryOutSearchResult(const AppSearchItem& item);
    // 903: ends the search when the screen changed since the snapshot.
    void CheckSearchScreen();
    // The snapshot 903 compares with; false without a readable screen.
    bool TakeSearchSnapshot();
    // 822: activates the windows showing the file name, container by container.
    void ActivateFileByName(const char* name);
    // 844 (over the waveform) and 845 (left it).
    void UpdateMagnifierAudio(bool left);
    bool searchResultBusy = false;
    std::unique_ptr<LImageBuffer> searchSnapshot;
    // Names of the quick menu's recent effects and chosen commands.
    std::unique_ptr<QuickMenuCommandSource> quickMenuSource;
    void InstallQuickMenuCommandSource();
    // Detaches the tool window's view and hands the object to the deferred
    // deletion; the layout follows. An empty slot only marks the layout.
    void CloseToolWindow(std::unique_ptr<LWindow>& slot);
    // Plug-in windows whose view is gone go to the deferred deletion.
    void ReleaseClosedPluginWindows();
    virtual void UpdateFileWindowLayout();
    // The tool window just made key becomes the last used one (cleared
    // when no tool window is open).
    void NoteActiveToolWindow(plat::Window* native);
    plat::Window* lastToolWindow = nullptr;
    // Texts, colours and the time pop-up of the displays (the constructor).
    void InitTimeDisplays();
    // Binds the displays and the magnifier to their host views.
    void AttachTimeDisplays();
    // Both time displays from the active file window.
    void UpdateSelectionStatus(bool refreshCommandBar);
    void UpdateFileLengthStatus();
    // Event 403: the times typed into the displays go to the active window.
    void ApplyEditedTimes(int64_t fieldChanged);
    KREditableSndTime timeDisplay;
    KREditableSndTimeQuad timeQuad;
    KRMagnifierTool magnifier;
    // The tool windows the main window owns (their classes come with them).
    std::unique_ptr<LWindow> bookmarkListWindow, regionListWindow, fftWindow, liveFftWindow,
        temporalFftWindow, effectChainWindow, speechWindow;
    std::unique_ptr<LWindow> pluginWindows[2];
    bool layoutRefreshPending = false;

    // Effect and fade commands (app/mainwindow/commands/).
    bool HandleEffectCommand(int command);
    bool HandleFadeCommand(int command);
    bool RunStandardEffect(const EffectCommandRow& row);
    // The selection through a stream as one undo step (transaction or point
    // form); false, and the document as it was, when it failed or was cancelled.
    bool ApplyStreamToSelection(KRFileWindow* window, const char* undoName, bool transaction,
                                const char* title,
                                const std::function<void(LSoundSource&, const LSoundSource&)>& build);
    bool RunEqualizerCommand();
    void StereoPanCommand();
    void StereoChannelCommand(int command);
    void GrabNoiseSampleCommand();
    void PluginWindowCommand(int command);
    void EffectChainCommand();
    // A new VST plug-in window (4021) or effect chain window (4028); null while absent.
    virtual std::unique_ptr<LWindow> CreateEffectToolWindow(int command);
    void AgcAdvancedCommand();
    void VoiceChangeCommand();
    void VocalAnonymizeCommand();
    void OneClickMasterCommand();
    void VoicePresetCommand(int command);
    void ShowEffectPopupMenu(int command);
    bool PrepareVoiceChange();
    void CrossfadeLoopCommand();
    bool RequireFadeSelection();
    bool IsBlockedBySafeRecordMode();
    // Modal effect dialogs over a parameter record: true when applied.
    virtual bool RunEffectDialog(KRFileWindow* window, EffectDialogRequest* request);
    // Runs one processing step under a progress window titled title.
    virtual int RunEffectTask(const char* title, const std::function<int(LTaskContext*)>& run);
    virtual bool ConvertChannelsTo(KRFileWindow* window, int channels);
    virtual bool RunFadeStep(FadeStep step, KRFileWindow* window);
    virtual bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* request);
    virtual void ShowVoiceEffectsMenu(LMenu* menu, bool hasAudio, const char* variant, int flag);
    virtual void ShowSpeedPitchMenu(LMenu* menu);
    std::vector<EffectMenuItem> lastEffectMenu; // ids and states of the last effect pop-up
    // Split menu (app/mainwindow/main_dialog_split.cpp).
    void ShowSplitMenu(LMenu* menu);
    // Start screen launch and join menu (app/mainwindow/main_dialog_start_join.cpp).
    void ShowStartScreen();
    bool HasOpenWindows();
    void AddJoinMenuItems(LMenu* menu);
    // Builds the start screen's window over the document area.
    virtual void CreateStartScreenFrame(KRViewMDIStartScreen* screen);
    // Puts the start screen over the document area (after every layout).
    void LayoutStartScreen();
    std::unique_ptr<KRViewMDIStartScreen> startScreenView;
    std::list<KRFeaturedItem> featuredItems;

    // Active-file refresh, silence suggestions, status items and command bar
    // states (main_dialog_active_refresh.cpp, main_dialog_status.cpp) ------
    void RefreshActiveFileState(bool isNewFile, KRFileWindow* window);
    void AutoArrangeIfEnabled();
    void RunSilenceDetection() override;
    void RunTrimAnalysis() override;
    // The trim and (withMiddle) middle-silence suggestions of the window's
    // segments, then its overlays.
    void SuggestSilences(KRFileWindow* window, bool withMiddle);
    // "Settings"/"AutoTrimThreshold" (default -20) in dB as the trim reader takes it.
    static int8_t AutoTrimThresholdDb();
    // The silent head and tail of a cache id; the stored ranges of the trim analyzer.
    virtual bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges);
    bool ShowTrimSuggestions(KRProject* target, KRFileWindow* window, uint16_t id);
    bool ShowMiddleSilenceSuggestions(KRProject* target, KRFileWindow* window, uint16_t id);
    void AddSilenceSuggestion(KRProject* target, KREditDocument* document, LSoundTime start, LSoundTime end,
                              uint32_t kind);
    virtual void RefreshBookmarkListDialog();
    // What a document that takes no suggestions does to the project's list.
    void DropSilenceSuggestions(KRProject* target);
    void UpdateFormatStatus();
    void UpdateKeyStatus(const char* keyText);
    void UpdateBpmStatus();
    void StoreBpmTag(double bpm);
    // Reads the tags of an audio file (the tag code installs it; none: no tags).
    static void (*readFileTagsSeam)(TagSet* tags, const char* path);
    void UpdateCommandBarStates() override;
    // What the command bar shows; the explorer bar installs itself here.
    virtual void SetCommandBarTopicHidden(int index, bool hide);
    virtual void SetCommandBarItemHidden(int command, bool hide);
    virtual void SuspendCommandBarLayout(bool suspend);
    virtual bool ClipboardCanPaste();
    virtual void EnableCaptionButton(int command, bool enabled);
    std::map<int, bool> captionButtonsEnabled;
    virtual bool IsGuideRunning() { return GuideStep() != 0 || (assistantBar && assistantBar->guideRunning); }
    LSoundTime activeFileLength = 0;
    std::map<int, bool> commandBarTopicsHidden, commandBarItemsHidden;
    bool commandBarLayoutSuspended = false;
    bool commandBarLayoutRequested = false;
    int commandBarLayouts = 0;

    // Window tab bar, scrub and cursor moves (main_dialog_window_tabs.cpp) ---
    std::unique_ptr<LWindow>* ToolWindowSlot(int32_t id);
    // The open tool windows' tab ids in the bar's order.
    std::vector<int32_t> OpenToolWindowTabs();
    int CountTabbedWindows();
    bool IsSingleEmptyWindow();
    // Tab titles and selection; lays the bar out when needed (true then).
    bool UpdateWindowTabs();
    void LayoutFileWindows();
    void SelectWindowTab(int32_t id, bool activate);
    void ToggleScrub(bool start);
    void OnCursorMoved(LSoundTime position, bool restart);
    // The players as the audio engine answers them.
    virtual bool IsPlayerHeld() { return false; }
    virtual bool ScrubSourceCanDeliver();
    virtual bool IsScrubPlayerActive();
    virtual void StartScrub();
    virtual void StopScrubPlayer();
    virtual void SetScrubPosition(LSoundTime position);
    virtual void RefreshFrequencyAnalysis();
    // Tests: the key window's view (null: the toolkit's).
    static plat::View* (*keyWindowSeam)();
    std::unique_ptr<LWindow> historyWindow;
    bool scrubActive = false;
    LSoundTime scrubPosition = 0;
    // The bar's place, set by the layout; a width of 0 takes the document area's.
    int tabBarLeft = 0, tabBarTop = 0, tabBarWidth = 0;
    bool tabBarShown = false;
    WindowTabPlan windowTabPlan;
    std::map<int32_t, std::string> windowTabTitles;

    // Transport, file and edit command groups (app/mainwindow/commands/) ---
    bool HandleTransportCommand(int command);
    bool HandleRecordDeviceChoice(int command);
    bool HandleFileWindowCommand(int command);
    bool HandleEditCommand(int command);
    void PlayToggle();
    void PauseOrScrub();
    void GoToStartButton();
    void OverdubWarning();
    bool SaveActiveFileCommand();
    bool SendFileCommand();
    bool SaveWaveformImage();
    bool UpdateBpmCommand();
    void TrimCommand();
    void SilenceSelectionCommand();
    bool SaveSelectedRegionAs();
    void SplitIntoComponentChannels();
    bool RedactCommand();
    bool RevertToLastSave();
    void PeakLimiterCommand();
    // The player and recorder as the transport commands call them. Until
    // playback and recording land each does nothing: the command is refused.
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
    virtual void CallTransport(TransportCall call, int value);
    virtual bool IsScrubPlayerRunning();
    // Metronome allows moving the position (false during an overdub take).
    virtual bool IsMetronomeOn(bool) { return true; }
    virtual uint32_t RecordDeviceCount();
    virtual uint32_t RecordDeviceChannelCount(int32_t device);
    // The one-line text dialog ("Update BPM ..."); false when cancelled.
    virtual bool AskLineOfText(const char* prompt, std::string* text);
    // Uploads and downloads (1025, 1026, 1058-1061): service index, -1 download.
    virtual bool RunCloudDialog(int32_t service);

    // Cloud transfers (commands/cloud_transfer_commands.cpp) ----------------
    // Downloads the items chosen in the cloud browser and opens them; true
    // when it ran to the end (also when nothing was chosen).
    bool OpenFromCloud(KRCloudService* client, const char* name, uint32_t scope);
    // Saves the active file (mode 0) or the open project (mode 1) and uploads
    // it under the name chosen in the cloud save dialog; true when uploaded.
    bool SaveToCloud(KRCloudService* client, uint32_t mode, const char* name);
    // The cloud browser in open mode from folder: the entries it listed
    // (handed to the caller, who frees them) and the serials chosen, in the
    // dialog's order. False when it ended without a choice or cannot be shown.
    virtual bool RunCloudBrowserDialog(KRCloudService* client, const char* title, const char* folder,
                                       CloudFileEntry** listed, std::vector<uint32_t>* chosen);
    // The cloud save dialog offering the file types: the remote path chosen.
    virtual bool RunCloudSaveDialog(KRCloudService* client, const char* title,
                                    const std::vector<const char*>& types, const char* defaultName,
                                    std::string* remotePath);
    // The SoundCloud upload of the active file: sign-in, the SoundCloud save
    // dialog, a copy saved in the chosen format, the track upload. Records its
    // own usage and failure reasons; true when uploaded.
    bool UploadToSoundCloud();
    // The Google Drive upload of the active file (what 0) or the open project
    // (what 1): sign-in, the save dialog, a copy, the upload. Records its own
    // usage and failure reasons; true when uploaded.
    bool UploadToGoogleDrive(uint32_t what);
    // The transfer a Cloud Upload (701) or Cloud Download (702) choice asks
    // for: service index 0-3 (anything else does nothing), for an upload 0 the
    // active file or 1 the project. Records the service's usage code.
    bool RunCloudTransfer(bool upload, int32_t service, uint32_t what);
    // The SoundCloud save dialog: the remote name and the track's public and
    // downloadable options (both start on). False when cancelled or not shown.
    virtual bool RunSoundCloudSaveDialog(KRCloudService* client, const char* title,
                                         const std::vector<const char*>& types, const char* defaultName,
                                         std::string* remotePath, bool* isPublic, bool* downloadable);
    // Saves a copy of the active file's sound to local (format settings asked
    // as the save prompt setting says) in a progress window titled title: the
    // save task's result.
    int SaveActiveSoundCopy(const char* title, const std::string& local);
    // The client of a service index of the transfer dialogs (0 Dropbox,
    // 1 SoundCloud, 2 Google Drive, 3 OneDrive); null for one not built in.
    virtual std::unique_ptr<KRCloudService> MakeCloudClient(int32_t service);
    // The Cloud Upload or Cloud Download dialog: the service index chosen and,
    // for an upload, 0 the active file or 1 the project. False when cancelled.
    virtual bool RunCloudTransferDialog(bool upload, int32_t* service, uint32_t* what);
    // The connecting step of both transfers: 0 connected, else the failure
    // was recorded under code and the command ends.
    int ConnectToCloud(KRCloudService* client, const char* title, const char* name, uint32_t scope,
                       bool opening, const char* code);
    // After a browser sign-in: the windows back and the main window in front.
    virtual void BringForwardAfterSignIn();
    // The Send File dialog (commands/send_file_dialog.cpp); false when not sent.
    virtual bool RunSendFileDialog(const KRSendFileRequest& request);
    virtual bool CheckMayEdit(bool tell)
    {
        (void)tell;
        return true;
    }
    // The Peak Limiter dialog with the level in percent; false when not confirmed.
    virtual bool RunPeakLimiterDialog(KRFileWindow* window, double* percent);
    // Stores the tempo of the active file and shows it.
    virtual void SetBpm(double bpm) { activeBpm = bpm; }

    // State of the command groups.
    bool recordingPaused = false;
    bool scrubbing = false;
    bool restartAfterScrub = false;
    bool keepStoppedAfterScrub = false;
    bool playRecordingFlag = false;
    bool countdownRunning = false;
    bool playbackDeviceFlags[2] = {false, false};
    uint64_t lastGoToStartPressMs = 0;
    bool goToStartPressed = false;
    bool projectOpenedOnce = false;
    std::string lastStatusText;
    std::vector<std::pair<std::string, std::string>> lastHint; // {text, where}
    std::string lastSendFolder;                                // the temporary folder handed to Send File
    double activeBpm = 0.0;

    // Select Specified Time: the select-region dialog over the active file and its live events.
    bool RunSelectRegionDialog(KRFileWindow* window, const char* action) override;
    // Command 2014: OK keeps the typed range, Cancel puts the old one back.
    void SelectSpecifiedTimeCommand();
    // Event 400 (p1 -> SelectTimeRange, p2 = cursor) and 402 (p2 = play position).
    void ApplySelectTimeEvent(int32_t code, int64_t p1, int64_t p2);
    // Event 402's play position as the active file shows it; -1 before any.
    LSoundTime selectTimePreviewPosition = -1;

    // View toggles, the window's layout and its keys (main_dialog_view_toggles.cpp,
    // main_dialog_layout.cpp, main_dialog_keys.cpp) ----------------------------
    // The View menu's checks for the command bar, channel mode and spectrogram.
    void LayoutCommandBar();
    void ToggleCommandBar();
    void ApplyDbLinesSetting();
    void ToggleBeatMarks();
    bool ClearAllChannelMutes();
    void RedrawActiveWaveform();
    bool ToggleChannelMute(uint8_t channel);
    // Event 145: unmutes one channel (both of a stereo file).
    bool UnmuteChannel(uint8_t channel);
    void ToggleMulticolorMode();
    void ToggleClipTypeColouring();
    void ApplyEditMarkersSetting();
    void SetFileTabModified(KRFileWindow* window, bool modified);
    // Every file window of every container that is not recording.
    std::vector<KRFileWindow*> ViewableFileWindows();
    // The active file window unless it records.
    KRFileWindow* ActiveAudioFileWindow();
    // While playing: stop the player and play again from the cursor, so a
    // changed mute or solo is heard.
    virtual void RestartPlayback();
    virtual void RelayoutForCommandBar();
    virtual void SetBeatMarks(bool on);
    // The layout's neighbours: the start screen, the assistant bar, the
    // command bar's view and topics.
    virtual bool IsStartScreenOnly();
    virtual bool IsAssistantBarShown() { return assistantBar && assistantBar->shown; }
    virtual bool IsCommandBarAlive() { return commandBarAlive; }
    virtual bool IsCommandBarTopicExpanded(int) { return false; }
    virtual bool IsKeyWindowZoomed() { return false; }
    void RequestArrange() { arrangePending = true; }
    // The layout's figures for the client width and the height left between
    // top and the status bar; then the side bar and the arrangement after
    // the document area was placed.
    void ComputeLayout(int top, int width, int height, MainLayoutResult* out);
    void FinishLayout(const MainLayoutResult& layout, int width, int height);
    MainLayoutResult lastLayout;
    int32_t arrangedContainers = -1;
    bool commandBarAlive = false;
    bool commandBarDocked = false;
    bool arrangePending = false;
    int32_t commandBarWidth = 0;
    int32_t sideStripWidth = 0;
    int32_t sideStripLeft = 0;
    int32_t bandX = 0, bandTop = 0;
    int32_t fileAreaLeft = 0, fileAreaWidth = 0, fileAreaHeight = 0;
    int32_t fileWindowsBottom = 0;
    bool documentTabStrip = false;
    double fileAreaPoints[4] = {};
    // Keys: the search field, shortcuts, macros and the active file's keys.
    bool OnCharacter(uint16_t character);
    bool OnKeyDown(LKey key);
    bool OnKeyRepeat(LKey key);
    bool OnKeyUp(LKey key);
    // Installs the key handler in front of the window's views.
    void InstallKeyHandler();
    using MacroKey = LKRMacroKeys;
    using MacroKeysManager = KRMacroKeysManager;
    MacroKeysManager macroKeys;
    LAppSearchBar* searchBar = nullptr;
    LSoundTime selectionAnchor = 0;
    enum class KeyWindowKind
    {
        Main,
        FileWindow,
        BookmarkList,
        RegionList,
        Speech,
        Fft,
        TemporalFft,
        Other
    };
    virtual KeyWindowKind ActiveKeyWindowKind();
    // One of the tool windows has the keyboard: the bookmark list or the
    // speech window as the key window itself, a pane (region list, history,
    // file and temporal analysis, effect chain) as the key window's view.
    bool IsToolWindowKey();
    virtual bool RegionListHasKeyFocus() { return ActiveKeyWindowKind() == KeyWindowKind::RegionList; }
    virtual bool FocusIsTextField() { return IsEditingText(); }
    // The key targets: transport, navigation, fades and selection.
    // Command-J: Batch Join, as command 2041 (main_dialog_batch.cpp).
    virtual void JoinFiles() { BatchJoin(); }
    virtual void BatchJoin();
    virtual void PasteMixCommand();          // Paste Mix direct (main_dialog_paste_mix.cpp)
    virtual void PasteCycleCommand();        // commands/paste_commands.cpp
    virtual bool MayStartRecordingFromKey(); // commands/paste_commands.cpp
    virtual void SelectNone();               // commands/go_to_commands.cpp
    virtual bool SelectToStart();            // commands/paste_commands.cpp
    virtual bool SelectToEnd();
    // Shuttle playback from the cursor at rate (negative: backwards).
    virtual void PlayFromCursorAtRate(double rate);
    // Stops, then plays again from where the last playback started.
    virtual void ReplayFromLastStart();
    // The Option-key fades and crossfades run their commands
    // (commands/fade_commands.cpp).
    virtual void AutoFade();
    virtual void CrossFade();
    virtual void FadeIn();
    virtual void FadeOut();
    virtual void FadeInAndTrim();
    virtual void FadeOutAndTrim();
    virtual void CrossFadeToClip();
    virtual void ZoomIn();
    virtual void ZoomOut();
    // F2 in the region list: the list asks to rename its selected region.
    virtual void BeginRegionRename();
    virtual void BeginBookmarkRename();
    virtual bool SearchBarKey(LKey key);
    // The speech window and the bookmark list take keys first when key.
    virtual bool SpeechWindowKey(LKey key);
    virtual bool BookmarkListKey(LKey key);
    virtual void ReleasePlayerButton(int32_t id);
    uint64_t keyMonitor = 0;
    std::unique_ptr<LKeyHandler> keyHandler;

    // Split commands: 2022, 2023, 2050, 2052 and the split menu of 2108 and 2151
    // (app/mainwindow/editing/main_dialog_split_command.cpp).
    void SplitCommand(uint32_t kind);
    void SplitAtSilences(KRFileWindow* window, KRSplitRequest* request);
    void SplitIntoIntervals(KRFileWindow* window, KRSplitRequest* request);
    void SplitByPartLength(KRFileWindow* window, KRSplitRequest* request, LSoundTime partLength,
                           bool roundUp);
    // The wanted count's part length; more parts than frames are refused with a message.
    void SplitIntoEqualParts(KRFileWindow* window, KRSplitRequest* request);
    void SplitAutomatically(KRFileWindow* window, KRSplitRequest* request);
    // The split menu at the mouse; its entries are kept in lastPopupMenu.
    void ShowSplitMenuAtMouse();
    // The split dialog over the request; true on "Split".
    virtual bool RunSplitFileDialog(KRFileWindow* window, KRSplitRequest* request);
    // The engine in a progress window titled title, its failure told; the
    // engine's status.
    int RunSplitToFiles(const char* title, KRSplitRequest* request);
    // A new window per range [start, end) of the source, named with the
    // suffixes; false when the window limit refused them (told).
    bool OpenSplitPartWindows(KRFileWindow* source,
                              const std::vector<std::pair<LSoundTime, LSoundTime>>& parts,
                              const std::vector<std::string>& suffixes, const char* undoName,
                              const char* lastUndoName);

    // File and window commands, split markers, Send File's question and
    // preview (app/mainwindow/commands/file_window_commands_b.cpp).
    bool HandleFileWindowCommandB(int command);
    void CloseAllCommand();
    bool NewFileInNewWindowCommand();
    // 1084-1087: the spectrum display's lowest level, stored.
    void SetSpectrumRange(int32_t db);
    // 1029: nothing without a previous save; a missing file is reported.
    bool PreviewPreviousSave();
    // The key of the active file into its document and the status bar.
    bool DetectKey(int flag);
    // Re-reads the recent files and their menu (1062); not re-entered.
    void RefreshRecentFiles();
    bool recentFilesRefreshing = false;
    // 2080: the shown markers accepted and set aside with the pending ones.
    void AcceptPendingMarkers();
    // 2081: "AutoRecSplit" inverted, the markers redrawn.
    void ToggleAutoRecordSplit();
    // "Save changes to ...?" for one window; false when cancelled or the save failed.
    bool ConfirmSaveChanges(KRFileWindow* window);
    // What Send File hands its dialog; false when the preview could not be made (it is empty then).
    bool PrepareSendFileRequest(KRFileWindow* window, const std::string& folder, KRSendFileRequest* request);

    // File and window commands A: notices 220 and 222, new, open, close, save
    // as, projects, conversions, tags and CD (commands/file_window_commands_a.cpp)
    bool HandleFileWindowCommandA(int command);
    // 220: the changed-on-disk check of the active file, then the recent files.
    void ApplicationActivated();
    // 222: offers to import from new media ("WarnWhenCdIsLoaded").
    void NewMediaConnected();
    void CloseFileCommand();
    void ConvertSampleRateCommand();
    // Asks to reload the active file when another program changed it.
    void CheckFileModifiedOnDisk();
    virtual bool IsMainWindowKey();
    // "Settings"/"DefaultSurroundChannels" for a new file.
    void ApplyDefaultSurroundChannels();
    // Surround targets: the channels dialog, the surround editor upward,
    // ConvertChannels otherwise.
    bool ConvertSurroundChannels(bool ask, int channels);
    bool CloseProject();
    void UpdateProjectTitle();
    // The dialogs these run; tests answer them.
    virtual bool AskSampleRate(int32_t* rate);
    virtual bool AskNewFileDefaults();
    // Save All, CD tracks, Copy to CD and tags (commands/file_level_commands.cpp);
    // the channels dialog and the surround editor's settings.
    virtual bool SaveAllFiles();
    virtual bool LoadCdTracks();
    virtual bool CopyFilesToCd(bool dataDisc);
    virtual bool EditTags();
    virtual bool RunConvertChannelsDialog(int* channels);
    virtual bool RunSurroundEditor(int channels);
    // File and window commands A: state.
    bool fileModCheckRunning = false;

    // Command line, open requests, drops and recent files (main_dialog_cmdline.cpp) --
    // The open-documents request of the desktop, one path at a time.
    void OnOpenDocumentEvent(const char* path);
    void OpenRecentFile(const char* path) override;
    // The "Preview" link after a save: the preview player on the last saved file.
    void PreviewSavedFile() override;
    // De-miniaturises the program's windows, orders this one front, activates the program.
    virtual void BringForward();
    // A folder's projects and audio files, in name order, while the limit allows.
    virtual void LoadFolderOfFiles(const char* folder);
    void AddBatchFile(const char* path);
    // Saves the window to path without the format settings; true when saved.
    bool SaveFileWindowAs(KRFileWindow* window, const char* path, bool showSettings = false);
    // The run (by "Settings"/"KlangorRuns" before it) that offers the sibling
    // multitrack program: n = runs + 1 is 7 x 2^k.
    static bool IsMultitrackOfferRun(int32_t runs);
    // What the requests call whose owners have not landed: each refuses
    // (nothing recovered, no converter, no player) rather than pretend.
    virtual void OfferCrashRecovery();
    virtual void OpenBatchConverter(int);
    virtual bool OpenPreviewPlayer(const char* path);
    virtual void RecordCommand();
    virtual void MoveToStart(int mode) { CallTransport(TransportCall::kGoToStart, mode); }
    // The main window is the key window (a batch script opens only then).
    virtual bool IsActiveWindow();
    // A later start's line waits while a modal window or loop runs (inside
    // one "-exit" would be refused) and behind the lines held before it.
    bool MustHoldLaterCommandLine();
    void HoldLaterCommandLine(const SingleInstanceMessage& message);
    // Command line, open requests, drops and recent files: state ---------------
    // What the command line's "-batch" hands the batch converter.
    struct BatchState
    {
        std::vector<std::string> files;
        std::string script;
        std::string inputFolder, outputFolder, outputFormat;
        bool run = false, quit = false, filesGiven = false;
    };
    BatchState batchState;
    std::deque<std::unique_ptr<SingleInstanceMessage>> laterCommandLines;
    uint32_t laterCommandLinesTimer = 0;

    // Player and recorder reports, the numbered timers and the disk checks
    // of a take (main_dialog_notifications.cpp); the teardown
    // (main_dialog_teardown.cpp) ---------------------------------------------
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
    // Effect previews play on the main player (they borrow its listener).
    LSoundPlayer& PreviewPlayer() { return Player(); }
    LSoundRecorder& Recorder();
    // The free bytes of the working folder; "/" when it is not reachable.
    virtual uint64_t WorkingFolderFreeSpace();
    // The output device's stop reason (13: the device went away).
    virtual int32_t PlayerStopReason();
    // The name of the output device for the unplugged message; false when
    // the stored device is not among the outputs.
    bool UnpluggedDeviceName(std::string* name);
    // Progress window "Recorder is Busy"; the test answers it.
    virtual void ShowRecorderBusyWindow();
    // The error box of a failed take; 1 for "Open Options".
    virtual int ShowRecorderErrorBox(const char* text);
    virtual void ShowLowDiskStopBox();
    virtual void ShowMessageBarLinks(const char* text, const char* link1, int32_t command1, const char* link2,
                                     int32_t command2, const char* link3, int32_t command3, int32_t style);
    void HideMessageBar();
    // Tests: receives the steps of ~MainDialog in their order when set.
    static std::vector<std::string>* teardownTrace;
    // The recent files written at exit: read at creation, grown by every open.
    bool RecentFilesLoaded() const;
    void RunTeardown();

    // Reports, timers and take state (main_dialog_notifications.cpp) -------
    struct MainTimers : LEventTimerOwner
    {
        explicit MainTimers(MainDialog* o) : owner(o) {}
        void OnTimer(uint32_t id) override { owner->OnTimer(id); }
        MainDialog* owner;
    };
    struct PlayerReports : LSoundPlayerNotify
    {
        explicit PlayerReports(MainDialog* o) : owner(o) {}
        void OnPlayStarted(int64_t) override { owner->OnPlaybackStarted(); }
        void OnPlayStopped(int64_t) override { owner->OnPlaybackStopped(); }
        void OnPlayPosition(int64_t frames, int64_t) override { owner->OnPlaybackPosition(frames); }
        void OnPlayLevels(const LPlayerLevels* levels, int64_t) override { owner->OnPlaybackLevels(*levels); }
        MainDialog* owner;
    };
    struct RecorderReports : LSoundRecorderNotify
    {
        explicit RecorderReports(MainDialog* o) : owner(o) {}
        void OnRecordActive(int64_t) override { owner->OnRecordingStarted(); }
        void OnRecordWaiting(int64_t) override { owner->OnWaitingForVoice(); }
        void OnRecordStopped(int64_t) override { owner->OnRecordingStopped(); }
        void OnRecordTime(const int64_t* ms, int64_t) override { owner->OnRecordingProgress(*ms); }
        void OnRecordLevels(const LRecorderLevels* levels, int64_t) override
        {
            owner->OnRecordingLevels(*levels);
        }
        void OnRecordFailed(int32_t, int64_t) override { owner->OnRecordingFailed(); }
        MainDialog* owner;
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

    // Channel and sample-rate conversion, Normalize (main_dialog_conversion.cpp,
    // main_dialog_normalize.cpp) ----------------------------------------------
    // channels -1 toggles mono and stereo; without a file the default changes.
    bool ConvertChannels(int channels);
    bool ConvertSampleRate(int32_t rate, bool confirm);
    bool ConvertSampleRateOf(KRFileWindow* window, int32_t rate, bool confirm);
    // The project's regions of the window's file follow a new rate.
    void RescaleRegionsForRate(KRFileWindow* window, int32_t rate);
    // The record device probed again for the active file.
    void ApplyRecordSettings();
    bool ApplyRecordVolumeSetting(KRFileWindow* window);
    void ApplyRecordRate(KRFileWindow* window);
    // The conversion task in its progress window: 0 done, 1 cancelled, 2 failed.
    virtual int RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate, uint8_t channels);
    // "Confirm Sample Rate Conversion": true for "Convert to %d".
    virtual bool ConfirmSampleRateConversion(KRFileWindow* window, int32_t newRate);
    std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() override;
    struct AutoNormalizeMenuItem
    {
        int32_t id; // 0 a separator
        const char* title;
        bool enabled;
        bool checked;
    };
    std::vector<AutoNormalizeMenuItem> AutoNormalizeMenuItems(bool fromSuggestion);
    void ShowAutoNormalizeMenu(bool fromSuggestion);
    std::vector<AutoNormalizeMenuItem> autoNormalizeMenu; // the last one shown

    // Region and bookmark events, message-bar notices, playback gestures and
    // typed-length selections (main_dialog_region_events.cpp,
    // main_dialog_notices.cpp, main_dialog_gestures.cpp) ---------------------
    void OnRegionEvent(int32_t code, int64_t p1, int64_t p2);
    void OnBookmarkEvent(int32_t code, int64_t p1, int64_t p2);
    void OnNoticeEvent(int32_t code, int64_t p1, int64_t p2);
    void OnGestureEvent(int32_t code, int64_t p1, int64_t p2);
    // 601 fade in, 602 fade out, 603 crossfade: ms of the file selected and shown.
    void SelectTypedLength(int32_t code, int64_t ms);
    // Event 82/124: name null asks; a given name of 1 to 259 bytes is taken as it is.
    void RenameRegion(uint32_t id, const char* name);
    // Event 97: the regions at the indexes (user regions, in list order) go to chosen files.
    void ApplyRegionsToOtherFiles(const std::vector<int32_t>& indexes);
    // Event 180 (deleteAudio) and 181 over the active file's trim suggestions.
    void RemoveSilences(bool deleteAudio);
    void StartScrubAtPosition(LSoundTime position);
    // The project's user regions (the silence suggestions are its trim list).
    RegionNode* FindUserRegion(uint32_t id);
    RegionNode* UserRegionAt(int64_t index);
    RegionNode* FindTrimRegion(uint32_t id);
    // The message bar with up to two links, style 0.
    void ShowEventNotice(const char* text, const char* link1, int32_t command1, const char* link2,
                         int32_t command2, int32_t closeCommand);
    // The bookmark list window's rows (list 101): refill one, select one, the first selected.
    virtual void FillBookmarkRow(int32_t row, const BookmarkNode& bookmark);
    virtual void SelectBookmarkRow(int32_t row);
    virtual int32_t FirstSelectedBookmarkRow();
    virtual void RefillBookmarkList(int32_t row);
    // Clears the mark a modifier-click in a waveform view sets (event 92).
    virtual void ClearWaveformClickMark() {}
    // The rename prompt ("Enter Region Name"); false when cancelled.
    virtual bool AskRegionName(std::string* name);
    // The open-files dialog of event 97; false when cancelled.
    virtual bool AskFilesForRegions(std::vector<std::string>* paths, std::string* folder);
    // The silence removal's progress window: opened, one step pumped (true
    // when the user cancelled), the texts and bar, closed.
    virtual void OpenSilenceProgress();
    virtual bool SilenceProgressCancelled();
    virtual void SetSilenceProgress(const char* line, int32_t done, int32_t total);
    virtual void CloseSilenceProgress();
    // Event 109's readings: the user's Trash folder and the mount table.
    virtual std::string TrashFolder();
    virtual bool ReadMountTable(std::string* text);

    // Region events, gestures and notices: the gesture flags, the assistant
    // bar's cursor-moved mark, the files event 97 still has to open.
    bool gestureWasPlaying = false;
    bool gestureScrubActive = false;
    bool assistantCursorMoved = false;
    std::vector<std::string> pendingRegionOpens;
    std::unique_ptr<LTaskWorker> silenceProgress;

    // Metronome: the click track Play sounds during a take, and the mixer that
    // carries it beside the document in overdub (playback/metronome).
    KRMetronome metronome;
    LAudioMixer audioMixer;

    // Bookmark list and region commands (main_dialog_bookmarks.cpp) --------------
    // 8003: the bookmark list window over every open file's bookmarks.
    void ShowBookmarkList();
    // The list window, null while it is not open.
    BookmarkDlg* BookmarkListDialog();
    virtual void AddRegion(bool quiet, bool pastedClip);
    // Events 57 (one id) and 98 (a list of count ids).
    virtual void DeleteRegions(uint32_t id, const uint32_t* ids, int32_t count);
    virtual bool SaveRegionAs(uint32_t id);
    virtual void CopyRegionToNewFile(uint32_t id);
    virtual void SelectRegion(const RegionNode& region);
    // The bookmark's position; 0 when no open file holds it or nothing was done.
    virtual LSoundTime GoToBookmark(const char* name, bool selectOnly, bool honourPlaySetting);
    void DeleteAllBookmarks();
    bool GetRegionAudio(const RegionNode& region, LCutListAudio* out);
    void OpenSoundAsNewFile(const LCutListAudio& sound, const char* name);
    void RefreshRegionOverlays(uint32_t id);
    void StopCommand();
    // The main window as the region and bookmark commands see it.
    KRBookmarkRegionHost& RegionCommandHost();
    std::unique_ptr<KRBookmarkRegionHost> regionCommandHost;

    // Paste Mix and Mix with File (main_dialog_paste_mix.cpp): 2009, 2118 and
    // 2066 mix the clipboard's audio, 2044 and 2068 a chosen file; 2039 and
    // 2040 take the bed mode when "PasteMix"/"Mode" is 1.
    void PasteMix(bool background);
    void MixWithFile(bool background);
    // Mix File: loads the file and mixes it into the active file; false when
    // nothing was mixed (a file that cannot be read is reported).
    bool MixFile(const char* path, bool background);
    // Loads a file for an edit under "Loading Audio File Source", asking for
    // the settings a raw or text file needs; the loader's status.
    int LoadAudioFileForEdit(const char* path, LCutListAudio* sound);
    // The clip in the document's format over the selection (cursor to end
    // without one) through the mode dialog, under one undo point that every
    // failure takes back with what it changed; exactly the mixed stretch is
    // selected afterwards. -1 stopped before the dialog, 0 mixed, 1 the
    // dialog was cancelled or a task stopped, 2 a task failed.
    int MixClipIntoFile(KRFileWindow* window, LCutListAudio* clip, bool background, const char* undoName);
    // The bubble tip at the waveform's cursor (tests read the text).
    void ShowPasteMixTip(KRFileWindow* window, const char* text);
    std::string lastPasteMixTip;

    // Play, the play-position follower and the transport around the player
    // (main_dialog_play*.cpp) ------------------------------------------------
    // The active file window unless there is none or its document is empty of
    // a window (every transport operation does nothing without one).
    KRFileWindow* TransportWindow();
    // False when a take must stop first and would not.
    virtual bool PrepareRecorderForPlay(bool byUser);
    // The stream that plays a file window: selection, muted channels, offset.
    static void CreatePlaybackSource(LSoundSource& out, KRFileWindow* window);
    // The document stretch [start, end) in document positions, sought to start.
    static void CreateStretchSource(LSoundSource& out, KRFileWindow* window, LSoundTime start,
                                    LSoundTime end);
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
    // Centres the scrub window on position through the live re-render.
    void SetScrubWindowPosition(LSoundTime position);
    // The scrub at position on the main player (window null: the active one).
    void StartScrubAt(LSoundTime position, KRFileWindow* window);
    void WritePlaySpeedSetting(int32_t index);
    // Restarts playing through the effect chain when that runs (mode 2).
    virtual void PlayWithEffects();
    // The selection stream through the chain on the main player; false when
    // building or rendering was cancelled or failed (nothing plays then).
    bool PlayThroughEffectChain(const KRSoundProcessMulti& chain, const LSoundSource& selection);
    // The "Record"/"ShowMenu" answer shown on the waveform at position.
    void ShowRecordMenu(KRFileWindow* window, bool show, LSoundTime position, uint32_t keep);
    // Whether the snap flag of the main window is on.
    virtual bool SnapFlag() { return snapToPoints; }
    // Whether Shift is held with the main window key (the selection grows).
    virtual bool ShiftHeldInMainWindow() { return false; }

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
    bool snapToPoints = false;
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

    // Title, status line, lookups over the open file windows and the sibling
    // program's suggestion (main_dialog_services.cpp) -----------------------
    // The project file's title (no folder, no extension); empty without one.
    static std::string WindowTitleOf(const KRProject& project);
    // Status-bar part 0: the product, " v ", the version and the owner notice.
    static std::string ProductStatusLine();
    // The window's title from the project (the program's name without one),
    // the status line, and the start screen fitted when it shows.
    void SetWindowTitle();
    // The speech overlays of the open windows whose sound starts in the cache
    // file; the number refreshed.
    int RefreshSpeechOverlays(uint16_t cacheId);
    // The first open window whose sound is the whole cache file: one segment
    // at offset 0; null when none is.
    KRFileWindow* FindFileWindowByCacheId(uint16_t cacheId);
    // Whether this run is one the multitrack program is suggested on
    // ("Settings"/"Runs", absent 0); nothing is shown (no Linux form).
    bool ShowSiblingProductSuggestion();

    // View, window and selection commands; quick-action and information-bar
    // commands (commands/view_commands*.cpp, commands/quick_action_commands*.cpp).
    bool HandleViewCommand(int command);
    bool HandleQuickActionCommand(int command);
    // Writes "Settings"/"AutoArrangeWindows" and tiles when on.
    void SetAutoArrange(bool on);
    // The document panes one above the other, or side by side.
    void TileHorizontally() override;
    void TileVertically();
    void ZoomFull();
    // Default zoom, whole file, channels in one view.
    void RestoreDefaultView();
    // Toggles one channel's mute flag; true when the file has the channel.
    bool SetChannelMuted(uint8_t channel);
    bool UnmuteAllChannels();
    void RefreshAfterChannelMute();
    void ToggleClipTypeColoringSetting();
    // 6022: a tool window (200-207) or the container at id - 400.
    void CloseDocumentAreaWindow(int32_t id);
    // 4651-4700: the n-th file window (from 1) of the active container mixed into the active one.
    void MixOpenFileIntoActive(int n);
    void SelectAllCommand();
    void ClearRecentFilesList();
    void ShowSettingsDialog(int page) { CallTransport(TransportCall::kShowSettingsDialog, page); }
    // "Klangor Settings" on the start page (0-7); true when confirmed
    // (commands/settings_command.cpp). False without anything shown when
    // the transport refuses to stop.
    bool SettingsCommand(int startPage);
    // The Keys page over a copy of the macros, the 112 built-in shortcuts
    // and "keys.dat".
    std::unique_ptr<KRKeysOptionsPage> MakeKeysPage();
    // Runs the built sheet over the main window (tests script it here).
    virtual bool RunOptionsSheet(KROptionsSheet& sheet, int startPage);
    // What a confirmed dialog pushes into the running editor; arrangeBefore
    // is the first character "AutoArrangeWindows" had before the dialog.
    void ApplyConfirmedSettings(char arrangeBefore);
    // The player moved to the stored "Player"/"Device" and its volume set again.
    void ApplyPlaybackDeviceSetting();
    // Set by a confirmed Settings dialog for the next command-state refresh.
    bool settingsConfirmed = false;
    // The sound settings program, or a message that none is installed.
    void OpenSoundSettings();
    // 5028: the chosen rows' ids as "%d," items, at most three in the selection menu.
    void StoreSelectionMenuCommands(const std::vector<const KRContextMenuItem*>& chosen);
    // The multiple-files highlight of the active window, or of every window.
    void ClearActiveWindowHighlight();
    void ClearAllWindowHighlights();
    // 11100: the slider's level as the player's volume.
    void ApplyVolumeSliderLevel(int level);
    // dB for a slider level 0-100; the minimum itself is silence (-127).
    static int VolumeDbForLevel(int level, int minimum, int maximum);
    // 11102's rows: {id, title, ticked}; id 0 a separator, -1 opens and -2
    // closes the "Set dB Range" submenu.
    static std::vector<std::tuple<int32_t, std::string, bool>> SpectrumPanelMenuRows(int32_t minDb);
    // 11008: the exported video in its default application; false when the path is no file URL.
    bool OpenExportedVideo();
    // Section B of the quick actions: the open panel, then the tool's command.
    void OpenFileThenRun(int toolCommand);
    // Dialogs and operations whose owners have not landed: each refuses
    // (returns false or does nothing) until they do.
    virtual bool RunSelectionCommandsDialog(std::vector<const KRContextMenuItem*>* chosen);
    virtual bool RunContextMenuCommandsDialog(std::vector<KRContextMenuItem>* rows);
    // The Peak Finder dialog and its scan over the active file; false when
    // the dialog was cancelled (commands/peak_finder_command.cpp).
    virtual bool RunPeakFinderDialog();
    virtual void DetectBeatsForClip();
    // 5023: every container's file windows become tabs of the first one.
    virtual void MoveFilesToTabs();
    // 4447: Remove noise on the editable file window.
    virtual void AutoRemoveNoise();
    // The Auto Normalize Settings dialog over the file window; true on OK.
    virtual bool RunAutoNormalizeSettings(KRFileWindow* window);
    virtual void ShowNoSoundSettingsMessage();
    // The region list's view while it is open (message 122 goes there).
    virtual plat::View* RegionListView() { return regionListWindow ? regionListWindow->view.get() : nullptr; }

    // View, quick-action and information-bar state.
    bool commandBarBusy = false;
    std::string exportedVideoPath;
    std::vector<std::string> batchConverterSuggestionFiles;
    std::vector<std::tuple<int32_t, std::string, bool>> lastSpectrumMenu;

    // Tool and AI commands (app/mainwindow/commands/tool_commands*.cpp) ------
    bool HandleToolCommand(int command);
    // The neural tools: analyzers suspended around the run, one undo step
    // kept on success; false when nothing changed.
    bool RunNeuralTool(int command);
    bool RunNeuralToolSteps(const NeuralToolRow& row);
    void TextToSpeechCommand();
    void TemporalFrequencyAnalysisCommand();
    void StockSoundCommand(int command);
    void ClickPopRemovalCommand(int command, bool parametric);
    void ToneGeneratorCommand();
    void LosslessMp3Command();
    void SpeechPhrasesCommand();
    void PlaylistCommand();
    void RingtoneCommand();
    // 7039 (drum tools) and 4077 (AI Tools) at the mouse.
    void AiToolsMenuCommand(int command);
    void AutoNormalizeIfFlagged();
    // The Isolate Vocals or Amplify Vocals dialog over the preview range;
    // each stores its own keys on OK.
    virtual bool RunVocalToolDialog(VocalToolDialogRequest* request);
    // The Synthesize Speech dialog over the text; true when it made a file,
    // which SynthesizeSpeechToFile then hands over.
    virtual bool RunTextToSpeechDialog(std::string* text);
    // The sound library window over the main player (stock_sound_dialog.cpp):
    // 0 nothing chosen, 1 a clip downloaded (its path), 2 the catalogue
    // could not be had.
    virtual int RunStockSoundDialog(int command, std::string* clip);
    // The Parametric Click/Pop Removal dialog over the stored values; the
    // values it stored come back in the vector.
    virtual bool RunClickPopDialog(std::vector<std::string>* values);
    // The Tone Generator dialog over the new file; on OK the request holds
    // the tone at the request's rate (commands/tone_generator_command.cpp).
    virtual bool RunToneGeneratorDialog(KRFileWindow* window, ToneGeneratorRequest* request);
    virtual bool RunPlaylistDialog(const std::vector<std::string>& paths);
    // False when the wizard did not run; the place a file was sent to, if any.
    // The ringtone wizards over the selection (commands/ringtone_command.cpp);
    // true when a ringtone was made and delivered.
    virtual bool RunRingtoneWizard(KRFileWindow* window, const LCutListAudio& sound, std::string* sentTo);
    bool ringtoneWizardRunning = false;
    // The "Speech Recognition Settings" dialog over the main window; true on OK.
    virtual bool RunSpeechRecognitionSettings();
    // Opens the analysis pane (true) or refreshes the open one (false).
    virtual void ShowFrequencyAnalysis(bool create);
    virtual void BatchConverterCommand(int mode) { OpenBatchConverter(mode); }
    virtual void SurroundSoundCommand(bool needAudio) { SurroundSoundEdit(needAudio); }
    // Opens the live analysis pane and its input (true) or feeds it the
    // newest input (false, every other call).
    virtual void ShowLiveFft(bool open);
    // 7025 and 7037: the transcript editor for the active file window.
    virtual void TranscriptEditCommand() { OpenTranscriptEditor(); }
    // Components first (a failed download ends it quietly), then the
    // window's transcript made current and the editor shown anew.
    void OpenTranscriptEditor();
    // Sends the command to the active file window's view (event 905).
    void ForwardCommandToActiveFile(int commandId);
    virtual void RemoveFillerWordsCommand();
    // Navigate Speech and the speech overlay (speech/main_dialog_speech_navigator.cpp).
    virtual void ShowSpeechNavigator();
    virtual void CloseSpeechNavigator();
    virtual void ToggleSpeechAnalysis(bool shown);
    // 7011 (Navigate Speech) and 7016 (the overlay; extra: turn it over
    // without the tip).
    void OnSpeechNavigatorCommand(int commandId, bool extra);
    void SetSpeechAnalysisShown(bool shown);
    // Recognition again in the Navigate Speech window when it shows the active window.
    void RestartSpeechNavigator(bool showInWave);
    KRSpeechToTextDlg* SpeechNavigator();
    // "Speech Analysis" progress over DownloadSpeechComponents; its result.
    virtual int DownloadSpeechComponentsWithProgress();
    // Event 55: the window's selection in frames on the file window it shows.
    void ApplySpeechSelection(int64_t start, int64_t end);
    // 55, 810, 814, 815 and 908; false for other codes.
    bool OnSpeechWindowEvent(int32_t code, int64_t p1, int64_t p2);
    // The speech settings dialog the Navigate Speech window opens; unset
    // until that dialog exists, and the window's "Settings..." stays off.
    std::function<bool(KRSpeechToTextDlg&)> runSpeechSettingsDialog;
    // The active window's speech strip analysed again.
    virtual void RefreshSpeechPhrases();
    // The window's speech strip drops its phrases and reads them again.
    virtual void RefreshSpeechPanel(KRFileWindow* window);
    virtual void RemoveRepeatedPhrasesCommand();
    // From the transcript editor (1) or the menu (0): asks for the minimum
    // length, then cuts the pauses in the editor's transcript, the Navigate
    // Speech phrases or a fresh recognition (the editor's request: only its
    // own transcript).
    virtual void RemoveLongSilencesCommand(int fromTranscriptEditor);
    // The number dialog with a slider over the main window; false unless it
    // ended with OK.
    virtual bool RunNumberPrompt(const char* label, const char* title, double minimum, double maximum,
                                 double* value);
    // 4610: the Audio Enhancer over the selection as one undo step.
    virtual void AudioEnhancerCommand();
    // An enhancer chain can run: the voice cleaner is installed, or online
    // separation is allowed.
    virtual bool IsAudioEnhancerAvailable();
    virtual bool IsVocalCleanupOnlineVariant() { return false; }
    // The editor's decision (the feature and its variant pair), once per process.
    virtual bool IsSpeechVoiceOverlayOn();
    // Classifies the clip under the active window's cursor (its side file and its colours).
    virtual void SetClipTypeAtCursor(uint32_t type);
    // Turns lossless MP3 editing over; the new state.
    bool ToggleLosslessMp3Editing();
    virtual bool WantsAutoNormalize(KRFileWindow*) { return false; }

    // Tool bar drop-down menus and tool bar adjustments; bookmark and region
    // commands (main_dialog_dropdowns*.cpp, commands/bookmark_region_commands.cpp).
    // 210 and 2104-2160; false for other commands.
    bool HandleDropDownCommand(int command);
    // Fills the holder with the drop-down's rows for the present state; false
    // when no menu is to show (the open-a-file prompt or a callout was shown).
    bool BuildDropDownMenu(int command, LMenu* holder);
    // Builds the drop-down and shows it at the mouse.
    void ShowDropDownMenu(int command);
    // 2104, 2138 and 2148: the buttons hidden by the feature flags, once per process.
    void AdjustToolBarOnce(int command);
    void ShowSaveMenu(LMenu* menu, int kind);
    void ShowFadeMenu(LMenu* menu);
    void AddNoiseReductionMenu(LMenu* menu);
    // The "Color" rows 8040-8046, the region's colour (135-141) ticked.
    void AddRegionColorMenu(LMenu* menu, int32_t colour, bool enabled);
    void AddVoicePresetMenu(LMenu* menu);
    void AddVoicePresetGroupMenu(LMenu* menu, const char* title, int group, bool enabled);
    // 8000-8047 but the region-list actions of the fall-through; false for others.
    bool HandleBookmarkRegionCommand(int command);
    // The region list window; false until it exists.
    virtual bool ShowRegionList();
    // The region assembly dialog; true when regions were assembled.
    virtual bool AssembleRegions();
    // 0 go to, 1 rename, 2 delete the bookmark chosen in the open list.
    void BookmarkListCommand(int action);
    // A bookmark at the cursor; quick takes the proposed name without asking.
    void SetBookmarkCommand(bool quick);
    // The code to the active file window when it is there and not loading.
    void ForwardCommandToFileWindow(int code);
    // The bookmark name prompt ("Enter Bookmark Name"); false when cancelled.
    virtual bool AskBookmarkName(std::string* name);
    // The region under the cursor of the window's main view, null when none.
    static const WaveformRegion* CurrentRegionOf(KRFileWindow* window);

    // Tool bar drop-down menus: the rows of the last one built ("title@id",
    // "-" disabled, "*" ticked, "---" separator, submenu rows indented).
    std::vector<std::string> lastDropDownRows;
    int32_t lastDropDownCommand = 0;

    // Undo history window, chain target menu, file-modified alert, context menu.
    std::vector<std::string> historyFileNames;
    std::vector<std::pair<int32_t, std::string>> chainTargetMenu;
    std::vector<KRMenuNode> lastEditContextMenu;

    // Post-creation, close query and shut-down (main_dialog_life*.cpp) -----
    // Once after the window was created and shown ('wrdy').
    void OnReady() override;
    // Asks about the project, then every file; false when the user cancelled.
    bool CanClose() override;
    // The end of the window's life: the clipboard kept, threads stopped and
    // joined, the volume saved. Runs once, from OnDestroy or, when the window
    // is deleted without being closed (a termination signal), the destructor.
    void RunShutdown();
    // The four featured items a new window starts with, in fallback order.
    static std::list<KRFeaturedItem> DefaultFeaturedItems();
    // +1 per keyword field found in kw (a negative score is first set to 0),
    // one cancellation test every 17 fields, then highest score first. False
    // when the task was cancelled (the list is sorted all the same).
    static bool RankFeaturedItems(std::list<KRFeaturedItem>* items, const char* kw, LTaskContext* task);
    // The "Player"/"Volume" value of slider level 0..100.
    static int VolumeSettingForLevel(int level, int minimum, int maximum, int range);
    // The ranking under its "Initializing features" progress window.
    virtual void RankFeaturedItemsWithProgress();
    // The first-run help overlay over the window's frame; true when it is
    // shown (and so held). Without its picture, or on a window of another
    // shape, nothing is shown.
    virtual bool ShowHelpOverlay(int width, int height, int x, int y);
    // The first-run callout on the tutorial button 1092.
    void ShowTutorialCallout();
    // The volume slider's level 0..100.
    virtual int VolumeSliderPosition();
    // A project file is open (its question comes first at a close).
    virtual bool IsProjectOpen() { return !project.path.empty(); }

    // Post-creation and shut-down state.
    bool workRestored = false; // the crash-recovery offer restored work
    bool helpOverlayHeld = false;
    static bool helpOverlayTried; // once per process
    bool shutdownDone = false;
    KRInitScanCacheThread scanCacheThread;
    // Tests: receives the steps of OnReady and RunShutdown in their order.
    static std::vector<std::string>* lifeTrace;

    // File tab and window events, plug-in and effect-chain events, lossless MP3
    // mode, automatic trim and inserted-file bookmarks (main_dialog_tab_events.cpp,
    // main_dialog_plugin_events.cpp, main_dialog_lossless.cpp) -------------------
    // Events 75, 76, 78, 139-143, 146, 152 and 223.
    void OnTabEvent(int32_t code, int64_t p1, int64_t p2);
    // Events 201, 202, 206-208, 216 and 217.
    void OnPluginEvent(int32_t code, int64_t p1, int64_t p2);
    // Command states, status fields, layout, the changed-on-disk check and the
    // cursor's views after another container or window became active.
    // Event 143: the tab menu's Save File; false when nothing was saved.
    bool SaveTabFile(KRTabbedFileWindow* container, KRFileWindow* window);
    // Event 202: the plug-in of the window over the active file's selection.
    void ApplyPluginEffect(KRVSTWindow* window);
    // The plug-in names "VSTSuppress" lists (missing keys read as empty).
    static std::vector<std::string> SuppressedPluginNames();
    static void AddSuppressedPluginName(const char* name);
    // The lossless MP3 editing mode of every open document; command 7013.
    void SetLosslessMP3Mode(bool on);
    bool IsLosslessMP3Mode() const { return losslessContext.IsLossless(); }
    // The document's edit list follows the main window's mode.
    void RegisterLosslessListener(KREditDocument* document);
    // The inserted-file bookmark offer's variant, decided once per process.
    static bool IsInsertNewFileBookmarkOn();

    // Side bar, guides and tutorials, first-run help overlay (furniture/side_bar.cpp,
    // commands/guide_commands.cpp, furniture/help_overlay.cpp) -------------------
    // Creation's side-bar step: topics, items and the adaptation rules.
    void BuildSideBarContent();
    // The tool bar's tab order, once (the side bar's rules run it).
    void ApplyToolBarTabOrderOnce();
    // Guides 12100-12275, tutorials 13000-13022, 13018, 13019 and 'pref'; false: not ours.
    bool HandleGuideCommand(int command);
    void ShowQuickStartWizardMenu();
    // Message 825: the overlay went; the start screen is offered.
    void OnHelpOverlayClosed();

    // A tab moved into a window of its own (main_dialog_tab_events.cpp).
    // A new window over source's document in a container of its own, the
    // document added to the project again; null when none was made.
    KRFileWindow* OpenSecondWindow(KRFileWindow* source);
    // Every open window shows the project's regions again.
    void RefreshRegionsInAllWindows();

    // File tab, plug-in and lossless events: state.
    LMP3LosslessContext losslessContext;
    // The effect chain and window utilities the events call: the constructor
    // sets them to the members of the same names; an empty one does nothing.
    struct WindowUtilitySeams
    {
        std::function<void(KRFileWindow*)> applyEffectChain, previewEffectChain;
        std::function<void()> showChainTargetMenu, showEditContextMenu, refreshRegionsInAllWindows;
        std::function<void(bool)> setAutoArrange;
        // A new window over the same document in a container of its own; null when none was made.
        std::function<KRFileWindow*(KRFileWindow*)> openSecondWindow;
    } windowUtilities;

    // Editor effect commands and the surround mix (commands/effect_commands_editor.cpp,
    // commands/surround_command.cpp) -------------------------------------------------
    // 4001/4801, 4450, 4017/10012, 4046/4079/4081/4443, 4029/4030/4066/7031, 4061/4078.
    void AmplifyCommand();
    void RemoveClippingCommand();
    void PitchChangeCommand(int mode);
    void NoiseRemovalWizardCommand(int command);
    void ReduceVocalsCommand(int command);
    void ReduceReverbCommand(int command);
    // 7007 and 7028 (audio required); true when a mix was made and opened.
    bool SurroundSoundEdit(bool needAudio);
    // One operation over the window's selection as one undo step (a transaction
    // or a point) in a progress window titled title; false, the document as it
    // was, when it failed or was cancelled.
    bool ApplyOperationAsUndoStep(KRFileWindow* window, KREffectOperation& operation, const char* undoName,
                                  bool transaction, const char* title);
    // The feature code, while the assistant bar is shown.
    void NoteEffectFeature(uint32_t code);
    // The dialogs, wizard and engines the commands run; each not confirmed (or
    // failed) until its part comes.
    virtual bool RunAmplifyDialog(KRFileWindow* window, const LCutListAudio& selection,
                                  AmplifySettings* settings);
    // The Normalize dialog previewing on the main player.
    bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                            NormalizeSettings* settings) override;
    // The Pitch Change dialog over the selection (mode 0: Key Change, showing
    // keyText); factor is the percentage in and out.
    virtual bool RunPitchDialog(KRFileWindow* window, const LCutListAudio& selection, double* factor,
                                int mode, const char* keyText);
    virtual void RunNoiseRemovalWizard(KRFileWindow* window, NoiseWizardResult* result);
    // The Reduce Vocals dialog over the preview range; it stores "RemVocal".
    virtual bool RunReduceVocalsDialog(KRFileWindow* window, const LCutListAudio& preview,
                                       ReduceVocalsAnswer* answer);
    // The AI separation of the selection's copy (online first with level 3):
    // 0 done with sound replaced, 1 cancelled, 2 failed, 3 its component failed to install.
    virtual int SeparateVocals(LTaskContext* task, int32_t level, LCutListAudio* sound);
    // The Reduce Reverb dialog, editing the level in place.
    virtual bool RunReduceReverbDialog(KRFileWindow* window, const LCutListAudio& selection, int32_t* level);
    // The dereverberation of the selection's copy with the gain: 0, 1 or 2.
    virtual int DereverbAudio(LTaskContext* task, float gain, LCutListAudio* sound);
    // The Surround Sound Editor over the plan's sources; true after OK with a speaker.
    virtual bool RunSurroundSoundDialog(const SurroundSourcePlan& plan, SurroundEditorOutput* output);
    // Renders the mix of the sources onto the editor's outputs: 0, 1 or 2.
    virtual int GenerateSurroundMix(LTaskContext* task, const SurroundSourcePlan& plan,
                                    const SurroundEditorOutput& output, LCutListAudio* result);

    // Editor effect commands: the running noise removal wizard's window.
    KRFileWindow* noiseWizardWindow = nullptr;

    // Crossfade to Other Clip (crossfade_to_clip_command.cpp) --------------
    // 4050: the clip the crossfade-to-clip dialog joined replaces the active
    // file's sound as one undo step; a dialog left to pick a stretch or a
    // cursor leaves the message bar that brings it back.
    void CrossfadeToOtherClipCommand();
    // Normalize over the active file after the crossfade.
    void NormalizeAfterCrossfade();

    // Whole-file commands: Save All, CD tracks, Copy to CD, tags, the surround
    // conversion's settings, the key and BPM prompts (commands/file_level_commands.cpp).
    // The dialogs and engines of other parts; until they land each refuses.
    // The Save All dialog over the first changed file's folder and title.
    virtual bool RunSaveAllDialog(const char* folder, const char* title);
    // "Load Audio CD Track(s)" for the drives found: the tracks read.
    virtual bool RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks);
    // "Audio Tag Editor" over the window's tags ("Tags", "Custom", "Lyrics").
    virtual bool RunTagEditor(KRFileWindow* window, const char* extension);
    // The surround editor on the open files; true when a mix was made.
    virtual bool RunSurroundSoundEdit();
    // The optical drives (libcdio).
    virtual int CountDiscDrives();
    // Starts the disc burner with its argument vector; false when it did not start.
    virtual bool StartDiscBurner(const std::string& program, const std::vector<std::string>& arguments);
    virtual bool RunKeyDetectorDialog(const char* key);
    // The file window's audio handed to the sibling mixer: its own ".wav"
    // when it has one on disk, else a 16-bit export in the caches folder.
    // The launcher's answer (0 started, 1 cancelled, 2 failed or not
    // installed, which is shown); -1 when there was nothing to send.
    virtual int SendToTrackwell(KRFileWindow* window);
    virtual bool RunBpmUpdatedPrompt(const char* value);
    // 3200: the playback device setting applied again unless its device is still there.
    void CheckPlaybackDevice();
    // The changed file windows in list order.
    std::vector<KRFileWindow*> ChangedFileWindows();
    bool SaveAllAutomatically(const std::vector<KRFileWindow*>& windows);
    bool SaveAllInPlace(const std::vector<KRFileWindow*>& windows);
    // 2135: the temporal analysis pane's graph saved as a PNG picture.
    bool ExportTemporalGraph();
    // The temporal analysis pane: its scale and its file's current region;
    // the analysed region selected again in its file (message 52).
    void SetTemporalFftView(bool logarithmic);
    void ReselectTemporalRegion();
    // Whole-file commands: state (the list file of the last Copy to CD, the last drive count).
    std::string lastBurnListPath;
    int lastDiscDriveCount = -1;
    // The command-table rows of "RecentEffect0" and "RecentEffect1"; all zero when unset or unknown.
    KRContextMenuItem recentEffectSlots[2];

    // Recording: the record command, starting, pausing and stopping a take,
    // the pre-roll, the record button per mode and the spectrum of the input
    // (main_dialog_record.cpp, main_dialog_record_aids.cpp) -----------------
    bool CheckMicrophoneAccess();
    void OnMicrophoneAccessAnswer(bool granted);
    bool PrepareRecordTarget();
    bool PrepareRecordingSink();
    // The sink of a take over recorded; null when the user closed the wait
    // for the cache scan.
    virtual LSoundSinkBase* CreateRecordingSink(LCutListAudio* recorded);
    void StartRecording();
    void StartOverdub();
    bool ResumeRecording();
    void ContinueRecording();
    void EndRecording(bool clearSink, bool wasPaused);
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
    virtual bool ApplyWriteMode();
    // One splice of the take into the target document.
    virtual void MergeRecordedAudio();
    virtual void AddRecordingBookmarks();
    // Input monitoring between takes: stops the standby recorder; (re)starts
    // it, true when it runs (force: also without the live pane or the
    // "Recorder"/"Standby" setting).
    virtual void StopRecordStandby();
    virtual bool StartRecordStandby(bool force);
    // The "Opening Playlist Files" silence pass of "AutoRecSplit": true with
    // the silences of the recorded stretch [start, end).
    virtual bool DetectRecordedSilences(KRFileWindow* window, LSoundTime start, LSoundTime end,
                                        SilenceRangeList* out);
    // Tests: the microphone request's answer arrives here.
    static void MicrophoneAccessAnswered(bool granted, void* context);
    // The "Initializing Recorder" wait: one modal step; true when the user
    // closed the window.
    virtual bool InitializingRecorderStep();
    virtual void OpenInitializingRecorder();
    virtual void CloseInitializingRecorder();
    // The callout at a player-panel button (tests read it).
    virtual void ShowPlayerButtonCallout(int32_t button, const char* title, const char* text);
    // The tip over the waveform at the cursor (style 4).
    virtual void ShowTipAtCursor(KRFileWindow* window, const char* text, int32_t style);

    // Recording: the take's state (main_dialog_record*.cpp).
    int64_t refreshInterval = 21; // the merge timer's ms
    bool microphoneAsked = false;
    float inputPeak = -127.0f;
    bool stoppingRecorder = false;
    bool beatMarksRequested = false;
    std::unique_ptr<LTaskWorker> initializingRecorder;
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
    // The search under "Check Recording Sample rate and Channels"; false
    // when nothing started or the window was closed.
    virtual bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                       uint8_t* channels);
    // The "Recorder Error" choice of another device; false when not offered.
    bool OfferOtherRecordDevice(int32_t mode, const char* failingUid, const char* failingName);
    // KRNoAudioInputDlg with the quoted device name; true when it ended with OK.
    virtual bool ShowNoAudioInputDialog(const char* deviceText);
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

    // Paste, Paste Cycle, Paste as New, the quick transport commands
    // (commands/paste_commands.cpp) and the automatic split's search ----------
    // 2053: the clipboard's audio as a new file window; false when nothing was made.
    bool PasteAsNewCommand();
    // 3020: stops and plays again from where the last Play Again started.
    void PlayAgain();
    // Select to Start (toStart) or to End; false without an audio file.
    bool SelectToFileEnd(bool toStart);
    // Automatic splitting's point search under its progress window "Autosplit".
    virtual void RunAutoSplitSearch(KRSplitPointSearch* search);

    // Record modes and splicing: state.
    int64_t overwriteLength = 0;           // frames of the selection the take may overwrite; 0 inserts
    LSoundTime recordPosition = 0;         // where the take starts
    uint8_t clipFlag = 0;                  // the selection lies on clips of type 1 only
    uint8_t endBookmarkFlag = 0;           // a bookmark at the take's end when it stops
    AudioCacheSink* cutListSink = nullptr; // owns the take's cache file; the record sink holds it
    KROverdubSink* overdubSink = nullptr;
    bool punchOutSpliced = false; // punch mode 1: the take reached the punch-out
    LSoundTime splicedLength = 0; // frames of the take in the document after the last splice

    // Caption tool bar, feature search index, "keys.dat" macros and the saved-file
    // preview (main_dialog_caption.cpp, main_dialog_macros.cpp, main_dialog_preview_save.cpp).
    enum class MacroFileStatus
    {
        kNotOpened, // missing, unreadable or locked by a writer: no macros, no message
        kBadVersion,
        kRead,
    };
    // <application-support folder>/keys.dat; empty without the folder.
    static std::string MacroKeysFilePath();
    // Appends the file's macros in file order; a short tail keeps what was read.
    static MacroFileStatus ReadMacroKeysFile(const char* path, MacroKeysManager* manager);
    // Creation step 29: the file into macroKeys, a bad version told.
    void LoadMacroKeys();
    // Creation step 20: the title-bar buttons, the search field and its index.
    void BuildCaptionToolBar();
    // The view the preview's progress window and player run over.
    plat::View* PreviewOwnerView();

    // Caption tool bar and search field (main_dialog_caption.cpp).
    std::unique_ptr<LCaptionToolbar> captionToolbar;
    std::unique_ptr<LAppSearchBar> searchField;
    // Side bar, guides and help overlay: state.
    std::unique_ptr<LExplorerBar> sideBar;
    bool toolBarTabOrderApplied = false;
    // The Quick Start Wizard menu's ids as last built.
    std::vector<int32_t> lastWizardMenuRows;
    std::unique_ptr<LHelpOverlayWindow> helpOverlay;

    // Voice effect presets (commands/effect_chain_presets_main.cpp): the chain file
    // previewed and put in place of the selection; true when applied to the active file.
    bool ApplyEffectChainPreset(int32_t command, const char* name, const std::string& path,
                                const std::string& title);
    // The preview of the preset's processed selection, run modally; true on OK.
    virtual bool RunEffectChainPreview(EffectChainPreviewDialog& dialog);

    // Crash recovery, folder loading, Batch Convert and the assistant's guides
    // (main_dialog_recovery.cpp, main_dialog_batch.cpp, main_dialog_assistant.cpp) --
    // The project loader over `project` on an auto-save file, never
    // cancelled; false when the file could not be loaded.
    virtual bool LoadRecoveryProject(const char* path);
    // A file window for each document of the loaded project, a new container
    // whenever the window group changes, each with the "Load File" undo point.
    virtual void OpenProjectWindows();
    // The checks after a file window was opened; none until they land.
    virtual void RunPostOpenChecks(KRFileWindow*) {}
    // Stops the transport, takes the pending files when asked, runs the
    // wizard with the analyzers off, then a quit asked meanwhile.
    void BatchConvertCommand(bool takePendingFiles);
    // Builds and runs the wizard modally (kept in runningBatchConverter).
    virtual void RunBatchWizard();
    // Starts the guide with the command id in the assistant bar.
    virtual void StartAssistant(uint32_t id);
    LAssistantBar& GetAssistantBar();
    // The bar placed in the side strip, the window laid out and its controls refreshed.
    void RelayoutForAssistant();

    // Batch Convert and the assistant: state.
    OwnedWindowHolder<LAssistantBar> assistantBar;
    std::vector<std::string> pendingBatchFiles; // other commands leave paths for the batch here
    LWizard* runningBatchConverter = nullptr;
    bool quitAskedDuringBatch = false;

    // Transcript edits, tool-window, analysis-result, start-screen and settings
    // events (main_dialog_transcript.cpp, main_dialog_tool_events.cpp) ---------
    // 350-358, 401, 404, 405, 450, 500-505 and 2002; false for other codes.
    bool OnToolWindowEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesToolWindowEvent(int32_t code);
    // The transcript's selected words as the file window's selection (all
    // channels); false when nothing was selected.
    bool SelectTranscriptRange();
    void RemoveTranscriptWords();
    void MoveTranscriptWords();
    // After Redo (newer) or Undo: the transcript's neighbouring version.
    void StepTranscriptState(bool newer);
    void SplitAtTranscriptCursor();
    // The transcript the editor shows for the window, with words and no
    // longer being generated; null otherwise.
    KRTranscriptDocument* TranscriptSourceFor(KRFileWindow* window);
    // Event 450: only the first finished analysis of the mask in the order
    // 16, 1024, 8, 4, 2, 64, 128, 2048, 256, 512.
    void OnAnalysisResult(uint16_t id, uint32_t mask);
    // The bit of the mask an event handles; 0 when it names none of those.
    static uint32_t FirstAnalysisResultBit(uint32_t mask);
    void ShowAnalysisSilences(uint16_t id, bool middle);
    void RefreshClipTypes(uint16_t id);
    void ShowAnalysisBeats(uint16_t id);
    void ShowAnalysisKey(uint16_t id);
    void CloseStartScreen();
    void OpenStartScreenRecentFile();
    void UpdateStartScreenCheckBox();
    // The inverted left/right notice when the id's analysis found it in a
    // file of the window.
    virtual void CheckInvertedChannels(KRFileWindow* window, uint16_t id);
    // The DC-offset notice of the file loader comes with it.
    // Shows or withdraws "This file seems to contain DC offset" for the window.
    virtual void ShowDcOffsetNotice(KRFileWindow* window);
    // Transcript and tool-window events: state.
    std::unique_ptr<KRTranscriptDlg> transcriptDialog;

    // Paste and quick transport commands: state. Where the last Play Again
    // started (-1 none yet).
    LSoundTime playAgainPosition = -1;

    // Fade commands and fade prompts (app/mainwindow/commands/fade_commands.cpp).
    // The frame's fades: without a usable selection they ask for a length
    // first; true when the fade was applied.
    bool FrameFadeIn(const char* title);
    bool FrameFadeOut();
    bool FrameFadeInAndTrim();
    bool FrameFadeOutAndTrim();
    // True at once with a usable selection; else the length prompt selects.
    bool PromptFadeLengthIfNoSelection(uint32_t mode, const char* title);
    // Fades the window's selection under a progress window titled by the
    // direction; 0 done, else the operation's answer.
    int RunFadeOperation(KRFileWindow* window, bool fadeIn);
    // The fade as one undo step "Fade In" or "Fade Out", with feature 16384,
    // the usage counter and the recent effect when it was applied.
    bool ApplyFadeAsUndoStep(KRFileWindow* window, bool fadeIn);
    // Deletes [0, start) after a fade in, as the undo step "Fade In and Trim",
    // leaving [0, length) selected.
    void TrimBeforeFadeIn(KRFileWindow* window, LSoundTime start, LSoundTime length);
    void FadeInCommand();
    void FadeOutCommand();
    void FadeInAndTrimCommand();
    void FadeOutAndTrimCommand();
    void FadeAutoCommand();
    // The duration dialog's selection for a kind; false when it was dismissed
    // or the duration is 0.
    bool SelectFadeDuration(KRFileWindow* window, int32_t kind, int64_t* startFrame, int64_t* durationFrames);
    // Fade In Clip Start (4070) or Fade Out Clip End (4071) of the active
    // file for a typed duration, one undo step "Fade In" or "Fade Out".
    bool FadeClipEdge(bool fadeIn);
    // The tip of a fade that needs a selection, while shown; timer 15 hides it.
    static constexpr const char* kFadeSelectionTip =
        "Make a selection on the waveform to use Fade In & Out Selection";
    static constexpr uint32_t kFadeSelectionTipTimer = 15;
    static constexpr uint32_t kFadeSelectionTipMs = 5000;
    std::string fadeSelectionTip;
    void HideFadeSelectionTip();

    // Crossfade Selection, Repeat Loop, Insert Silence and Insert File, the
    // trims and Recall Mark Selection (commands/crossfade_commands.cpp,
    // commands/insert_repeat_trim.cpp) ----------------------------------------
    // 4022: the file crossfaded with itself over the selection, one undo step.
    void CrossfadeSelectionCommand();
    // The editor with the caller's starts, modal in its 140 x 39.64 host;
    // true when it ended with OK.
    virtual bool RunCrossfadeSelectionEditor(CrossfadeEditorDialog* editor);
    // 2016: the selection (the whole file when none) repeated in place.
    void RepeatLoopCommand();
    // Kind 0 at the start, 1 at the cursor, 2 at the end.
    void InsertSilence(int32_t kind);
    void InsertFile(int32_t kind);
    // The active window when the disk has room and the transport stopped.
    KRFileWindow* InsertTargetWindow();
    // Kind 1 the start, 2 the end: the detected silence first, else the
    // threshold trim.
    void AutoTrimCommand(int32_t kind);
    void AutoTrimStartCommand();
    void AutoTrimEndCommand();
    void TrimSilencesCommand();
    // 2035: [first mark, second mark] selected, the cursor kept.
    void SelectMarkedRange();
    // The dialogs and panels these run (tests script them).
    virtual bool RunRepeatLoopPrompt(int32_t limit);
    virtual bool RunInsertSilencePrompt(int32_t* ms);
    virtual bool ChooseInsertFile(std::string* path, std::string* folder, const char* format);
    // Auto Trim and Trim Silences run on the trim operation.
    virtual bool AutoTrimAvailable() { return true; }
    virtual bool TrimSilencesAvailable() { return true; }
    // The first project region of the active file (its name compared
    // ignoring case) of the kind (1 a detected leading silence, 2 trailing)
    // selected, the region deleted and the selection deleted; false when none.
    virtual bool TrimDetectedSilence(int32_t kind);
    // "Auto Trim" at "AutoTrimThreshold" of the start, the end or both, one
    // undo step that stays only when the trim ran to its end; false when not.
    virtual bool AutoTrimEdges(bool trimStart, bool trimEnd);
    // The Trim Silences sheet over the preview sound on the preview player;
    // true when accepted (the sheet has stored the settings then).
    virtual bool RunTrimSilencesDialog(AutoTrimSettings* settings, const LCutListAudio& preview);
    // The trimmed sound's bookmarks, regions, cursor and view; false when not applied.
    virtual bool ApplyTrimSilencesResult(KRFileWindow* window, const AutoTrimSettings& settings);

    // Go to start and end, play speeds, clip types, the Record Settings
    // window, bookmarks and the region list (commands/go_to_commands.cpp,
    // view_speed_commands.cpp, bookmark_list_commands.cpp) -----------------
    // Mode 0 to the usable selection's start, 1 to the file's start (the
    // selection dropped), 2 one of them as the cursor and selection decide.
    void GoToStartCommand(uint32_t mode);
    // Mode 0 to the processing end, 1 to the file's end, 2 as Go to Start's.
    void GoToEnd(int32_t mode);
    // Playback stops before a go-to command and plays on from the cursor after.
    void BeginGoToBracket();
    void EndGoToBracket();
    void SetPlaySpeedCommand(int32_t index);
    // The clip type of the segment under the cursor (1 voice, 2 music, 4 other, 6 percussion).
    void SetClipTypeCommand(uint32_t type);
    // The floating "Record Settings" window before a take, when wanted.
    void ShowRecordSettingsWindow();
    // The bookmark questions: 1, 2 or 3 for the button (tests answer them).
    virtual int AskBookmarkQuestion(const char* text, const char* title, const char* button1,
                                    const char* button2, const char* button3);
    RegionDlg* RegionListDialog();

    // Go-to, speed and region list commands: state.
    std::unique_ptr<LWindow> recordSettingsWindow;

    // Guide progress and hints (main_dialog_guide_progress.cpp,
    // main_dialog_guide_hints.cpp) ------------------------------------------
    // 410-431; false for other codes.
    bool OnGuideEvent(int32_t code, int64_t p1, int64_t p2);
    static bool HandlesGuideEvent(int32_t code);
    // The delete guide's step actions: open, play, save as, delete.
    void RunGuideStepAction(int32_t guide, int32_t step);
    // Stops the transport, forgets the guide's actions and once-flags and
    // evaluates it again from its start.
    void RestartGuide();
    // The step's hint, only for the running guide; automatic hints respect
    // the suppression flags.
    virtual void ShowGuideStepHint(int32_t guide, int32_t step, bool automatic);
    // Stops the running guide, forgets its actions and flags, hides the bar.
    virtual void EndGuide();
    // The hint of the step itself, past the gates.
    virtual void ShowGuideHint(int32_t guide, int32_t step, bool automatic);
    // The play guide's step hints.
    virtual void ShowPlayGuideHint(int32_t step);
    // The check-levels bubble at the level meter's -3 dB mark.
    void ShowLevelsHint();
    // A bubble on a control of the effect chain window, when it shows one.
    void ShowEffectChainHint(int32_t control, const char* text);
    // The active audio file: [0, ms] selected; the selection cleared and the
    // cursor at ms; a bubble at the cursor (mode 0 first moves the cursor to
    // the middle of the file) or at the selection's edge.
    void SelectFirstMilliseconds(int64_t ms);
    void PlaceCursorAtTime(int64_t ms);
    void PointHintAtCursor(const char* text, int32_t mode);
    void ShowSelectionEdgeBubble(const char* text);
    // The main window's, the player callout's or the guide's bubble shows.
    virtual bool IsGuideBubbleShown();
    virtual bool IsMainWindowMiniaturized();
    // Guide progress and hints: state.
    BubbleTip guideTip;
    // With the variant "QT0d", automatic hints are not shown again.
    bool guideHintsAutoSuppressed = false;
    std::vector<std::string> guideBubbles; // "where|text" of the bubbles asked for

private:
    KRFileWindow* ConversionTarget();
    void AfterFormatChange();

    // Takes the container's windows and pane out of the document host.
    void ReleaseContainer(KRTabbedFileWindow* container);
    // Closes a container left without tabs and queues it for deletion; then
    // activates another container's shown file window or, when no file is
    // left open, closes the tool windows that follow the files.
    void CloseDocumentContainer(KRTabbedFileWindow* container);
    void RunEpilogue(int command);
    bool RunFallThrough(int command, int extraDetail);
    KRFileWindow* NthOpenWindow(int n, bool monoOnly);
    // Commands 701-745: a new stereo window, the active mono file on the left.
    void JoinAsLeftChannel(int n);

    void StepToolBarRowPatch();
    void StepAnalyzerFlags();
    void StepStartAnalyzers();
    void StepAnalysisListener();
    void StepPostedEventBinding();
    void StepMenuBar();
    void StepEffectSubmenus();
    void StepCommandTable();
    void StepRunCounter();
    void StepLogoBackgrounds();
    void StepTitle();
    void StepWindowLook();
    void StepDiscNotifications();
    void StepSpeechFeature();
    void StepSpectrumAndDrops();
    void StepTabbedToolBar();
    void StepStatusBarAndPanel();
    void StepStartupResets();
    void StepTransportTips();
    void StepCaptionToolBar();
    void StepMouseHandler();
    void StepAutoArrange();
    void StepTabButtons();
    void StepPlayback();
    void StepPlaySpeedMenus();
    void StepListenerLinks();
    void StepSideBar();
    void StepClipboard();
    void StepKeyboardMacros();
    void StepRefresh();
    void StepHelpMenu();
    void StepAssistantBar();
    void StepTimer();
    void StepJoinSubmenu();
    void StepAudioDevices();
    void StepCrossfadeReset();
    void StepSpeechMenuItems();
    void StepPreroll();
    void StepMenuDelegate();
    void StepRecentFiles();
    void StepAppActivation();
    void StepStartingTab();
    void StepRedraw();
    void StepStartupCount();
    void RunHookedStep(int step);
};

// Once-per-process variant answers of the status items and the command bar
// ("WOJb"; more than 5 runs since the install; theme 26 with "M14h").
bool IsKeyDetectionVariantOn();
bool IsExperiencedUser();
bool IsSplitHintVariantOn();
// Tests: forgets those answers.
void ResetStatusVariantCaches();

// The first usable, not bypassed effect of the chain named one of names.
LSoundProcess* FindActiveEffectByName(const KRSoundProcessMulti& chain,
                                      std::initializer_list<const char*> names);

// Who hears that the main window went away (the application delegate).
using MainWindowClosedHandler = void (*)();
void SetMainWindowClosedHandler(MainWindowClosedHandler handler);

// Tests: the tool bar adjustments 2104, 2138 and 2148 may run again.
void ResetToolBarAdjustmentsForTesting();
// Guide hints: the tab of a tool-bar callout whose tab is b with the fft
// variant, else b - 1 and one more with the record variant; the tab that is
// 7 with the fft variant and 6 without.
int GuideToolbarTab(int base, bool fft, bool record);
int GuideWideToolbarTab(bool fft);
// Pixels right of the level meter's origin to its -3 dB mark over w pixels
// from floorDb to topDb: w beyond the top, 0 without a range.
int LevelsHintOffset(int width, int floorDb, int topDb);
// The fade guide's selection at the end: min(10 s, a quarter of the file).
LSoundTime FadeHintLength(LSoundTime length, int32_t rate);
// Tests: forgets the last guide hint shown.
void ResetGuideHintPairForTesting();
