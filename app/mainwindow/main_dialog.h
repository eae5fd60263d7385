#pragma once

// The single main window object of the editor. The application delegate
// constructs it before launching finishes (no native window yet), creates and
// shows it afterwards, hands it the command lines of the start and of later
// starts (the single-instance hand-over), and deletes it at termination.
// Until the file windows exist it keeps the documents it was asked to open
// as the recent-files list.

#include "app/delegate/command_line_text.h"
#include "app/mainwindow/commands/effect_commands.h"
#include "app/mainwindow/commands/effect_commands_editor.h"
#include "app/mainwindow/commands/fade_commands.h"
#include "app/mainwindow/commands/file_window_commands_b.h"
#include "app/mainwindow/commands/insert_repeat_trim.h"
#include "app/mainwindow/commands/live_effect_engines.h"
#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_video_export_facet.h"
#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/commands/shown_edit_dialogs.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/commands/shown_effect_menu_dialogs.h"
#include "app/mainwindow/commands/shown_paste_dialogs.h"
#include "app/mainwindow/commands/shown_quick_action_dialogs.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"
#include "app/mainwindow/commands/shown_view_dialogs.h"
#include "app/mainwindow/commands/tool_commands.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/dispatch/dispatch_facet_host.h"
#include "app/mainwindow/dispatch/main_dialog_active_refresh_facet.h"
#include "app/mainwindow/dispatch/main_dialog_dispatch_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "app/mainwindow/dispatch/main_dialog_menubar_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/dispatch/shown_active_refresh_readings.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/documents/shown_cmdline_dialogs.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/open_file_limit.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/editing/main_dialog_paste_mix_facet.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/editing/shown_conversion_dialogs.h"
#include "app/mainwindow/editing/main_dialog_split_facet.h"
#include "app/mainwindow/editing/main_dialog_transcript.h"
#include "app/mainwindow/editing/shown_split_dialogs.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/events/shown_notifications_dialogs.h"
#include "app/mainwindow/events/main_dialog_devices_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/events/main_dialog_notices_facet.h"
#include "app/mainwindow/events/main_dialog_region_events_facet.h"
#include "app/mainwindow/events/shown_notices_readings.h"
#include "app/mainwindow/events/shown_region_events_dialogs.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"
#include "app/mainwindow/frame/main_dialog_services_facet.h"
#include "app/mainwindow/frame/status_variants.h"
#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/furniture/help_overlay.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/guide/main_dialog_guide_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "app/mainwindow/guide/start_screen_launch.h"
#include "app/mainwindow/life/main_dialog_life_facet.h"
#include "app/mainwindow/owned_window_holder.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/speech/main_dialog_speech_facet.h"
#include "app/mainwindow/speech/shown_speech_dialogs.h"
#include "app/mainwindow/transport/main_dialog_record_facet.h"
#include "app/mainwindow/transport/shown_record_dialogs.h"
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
class KRSoundProcessMulti;
class LSoundProcess;

class LWizard; // the running batch converter

// Commands the shell sends to the main window.
constexpr int kStartupCommand = 3332;

// The analysis listener's target id.
constexpr uint32_t kAnalysisResultCommand = 450;

// The title of a command as the separate-channel question names it (first
// row with the id), or null.
const char* CommandTitleFor(int command);

class MainDialog : public LDocumentHostMainWindow,
                   public LWindowEventHandler,
                   public LFileCommandHost,
                   public KREditorFrame,
                   public LRecentFilesHost,
                   public MainDialogGuideHost,
                   public MainDialogEditCommandsHost,
                   public MainDialogDispatchHost,
                   public MainDialogEffectCommandsHost,
                   public MainDialogEffectMenuHost,
                   public MainDialogToolEventsHost,
                   public MainDialogLifeHost,
                   public MainDialogWindowTabsHost,
                   public MainDialogPlayHost,
                   public MainDialogDevicesHost,
                   public MainDialogMenubarHost,
                   public MainDialogActiveRefreshHost,
                   public MainDialogClipboardHost,
                   public MainDialogFrameHost,
                   public MainDialogPasteCommandsHost,
                   public MainDialogToolCommandsHost,
                   public MainDialogLayoutHost,
                   public MainDialogFilesHost,
                   public MainDialogSaveHost,
                   public MainDialogEventsHost,
                   public MainDialogCommandGroupsHost,
                   public MainDialogConversionHost,
                   public MainDialogViewCommandsHost,
                   public MainDialogQuickActionCommandsHost,
                   public MainDialogKeysHost,
                   public MainDialogFileCommandsHost,
                   public MainDialogSplitHost,
                   public MainDialogPasteMixHost,
                   public MainDialogRecordHost,
                   public MainDialogCmdlineHost,
                   public MainDialogNotificationsHost,
                   public MainDialogNoticesHost,
                   public MainDialogRegionEventsHost,
                   public MainDialogRegionsHost,
                   public MainDialogStartScreenHost,
                   public MainDialogVideoExportHost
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

    void ShowPreferences() override;
    // Builds the main menu (application menu first) and shows it.
    void CreateApplicationMenus();
    platform::Ref<platform::Menu> mainMenu;

    // The open documents, as a facet is handed them.
    MainDialogDocuments& Documents() { return creationFacet; }

    // The rest of the class, one part per room of app/mainwindow/, each in
    // the room's own header. The order is the members' order: keep it.
    // The document containers and the state the creation steps fill in.
    MainDialogCreationFacet creationFacet{*this, logoFacet, lifeFacet, dispatchFacet, filesFacet, filesFacet,
                                          saveFacet, eventsFacet, toolEventsFacet};
    // The steps of Create in their order (documents/main_dialog_create.cpp).
    friend struct MainDialogCreationSteps;
    void OnActivate() override;
    // Another window takes the keyboard: the waveform's quick menu goes.
    void OnDeactivate() override;
    // What the bars leave is the document area; docked containers fill it.
    void OnLayout(int x, int y, int width, int height) override;
    // The editing code's documents.
    KREditorDocuments& EditorDocuments() override { return creationFacet; }
    MainDialogDispatchFacet dispatchFacet{*this, *this, *this, Documents(),
                                          {creationFacet, effectCommandsFacet, editCommandsFacet, pasteCommandsFacet,
                                           playFacet, toolCommandsFacet}};
    MainDialogDevicesFacet devicesFacet{*this, *this, creationFacet};
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { devicesFacet.OnMessage(id, p1, p2); }
    // Opening files, the tab containers and dropped files; the project is its own.
    MainDialogFilesFacet filesFacet{*this, *this, *this, *this, Documents(), creationFacet, lifeFacet, logoFacet,
                                    cmdlineFacet, {clipboardFacet, viewCommandsFacet, saveFacet}, saveFacet};
    KREditorProject& EditorProject() override { return filesFacet; }
    KREditorProgressOwner& EditorProgressOwner() override { return filesFacet; }
    // The file commands' window list, document area and window.
    LFileWindowList& FileWindowList() override { return filesFacet; }
    LFileDocumentArea& FileDocumentArea() override { return filesFacet; }
    LFileCommandWindow& FileCommandWindow() override { return filesFacet; }
    void OnFilesDropped(const std::vector<std::string>& files) override { filesFacet.OnFilesDropped(files); }
    // The command-state answers and the furniture; the answers tests stand in for stay virtual here.
    MainDialogRefreshFacet refreshFacet{*this, Documents(), eventsFacet,
                                        {creationFacet, eventsFacet, furnitureFacet, startScreenFacet, viewCommandsFacet,
                                         windowTabsFacet, filesFacet, speechFacet}};
    int32_t RecorderState() override { return notificationsFacet.recorder ? notificationsFacet.recorder->State() : 0; } // 1 waiting, 2 recording
    void UpdatePauseScrubButton() override;
    KREditorUndoLabels& EditorUndoLabels() override { return refreshFacet; }
    void UpdateCommandBar() override { activeRefreshFacet.UpdateCommandBarStates(); }
    void RefreshAssistantBar() override { guideFacet.RefreshAssistantBar(); }
    MainDialogLogoFacet logoFacet{*this, refreshFacet, Documents()};
    platform::Menu* WindowMainMenu() override { return mainMenu.get(); }
    MainDialogMenubarFacet menubarFacet{*this, *this, refreshFacet, creationFacet};
    // Expires with the window: what a post or a thread left checks it first.
    std::shared_ptr<int> deletionToken = std::make_shared<int>(0);
    // Saving and closing files and projects, loading projects, New File and the Open File dialog.
    MainDialogSaveFacet saveFacet{*this, *this, *this, *this, Documents(), filesFacet,
                                  {cmdlineFacet, conversionFacet, creationFacet, dispatchFacet, fileCommandsFacet,
                                   lifeFacet, logoFacet, eventsFacet, frameFacet, layoutFacet, regionsFacet,
                                   notificationsFacet, guideFacet},
                                  deletionToken};
    KREditorProjectSaves& EditorProjectSaves() override { return saveFacet; }
    void UpdateFileDependentViews(bool newFile) override { activeRefreshFacet.UpdateFileDependentViews(newFile); }
    // MainDialogSaveHost: the neighbour a test stands in for (a transport that
    // refuses) stays the window's virtual.
    bool StopTransportForSave() override { return StopTransport(true); }
    // The editor frame: its own operations are the facet's; the rest of the
    // frame's overrides are the window's (their rooms define them).
    MainDialogFrameFacet frameFacet{*this, *this, *this, Documents(), dispatchFacet,
                                    {pasteCommandsFacet, effectCommandsFacet, toolCommandsFacet, videoExportFacet},
                                    toolEventsFacet, notificationsFacet, regionsFacet, refreshFacet, filesFacet};
    KREditorProjectFile& EditorProjectFile() override { return frameFacet; }
    KREditorWindowNotes& EditorWindowNotes() override { return frameFacet; }
    void ShowHelp() override { frameFacet.ShowHelp(); }
    // All-files mode and a new sound's window.
    KREditorWindowScope& EditorWindowScope() override { return frameFacet; }
    bool StopTransport(bool userRequest) override { return frameFacet.StopTransport(userRequest); }
    KREditorTransport& EditorTransport() override { return frameFacet; }
    void ShowToolbarButtonCallout(int c, int tab, const char* t) override { frameFacet.ShowToolbarButtonCallout(c, tab, t); }
    // Export to Video: the facet's.
    MainDialogVideoExportFacet videoExportFacet{*this, *this, Documents(), quickActionCommandsFacet, notificationsFacet};
    KREditorVideoExport& EditorVideoExport() override { return videoExportFacet; }
    void CascadeFileWindows() override { CascadeMDIChildren(); }
    bool IsPlayerPlaying() override;
    bool RecorderActive() override { return RecorderState() == 1 || RecorderState() == 2; }
    bool StopRecording(bool userRequest) override { return recordFacet.StopRecording(userRequest); }
    void StopPlayback() override;
    void Play(LSoundTime position) override;
    int32_t GuideStep() override { return guideFacet.GuideStep(); }
    MainDialogClipboardFacet clipboardFacet{*this, *this, *this, Documents(),
                                            {dispatchFacet, filesFacet, logoFacet, pasteCommandsFacet, pasteMixFacet,
                                             playFacet, regionsFacet, saveFacet, eventsFacet, layoutFacet, speechFacet,
                                             furnitureFacet}};
    KREditorSpeechSynthesis& EditorSpeechSynthesis() override { return clipboardFacet; }
    KREditorProjectRegions& EditorProjectRegions() override { return clipboardFacet; }
    // Posted events, suggestion menus and search results, the tool windows,
    // the time displays and the magnifier. It only keeps the facets it hands
    // events to (some come later in the members' order).
    MainDialogEventsFacet eventsFacet{*this, *this, Documents(), *this,
                                      {clipboardFacet, cmdlineFacet, commandGroupsFacet, conversionFacet,
                                       creationFacet, dispatchFacet, effectCommandsFacet, effectMenuFacet,
                                       filesFacet, frameFacet, furnitureFacet, guideFacet, keysFacet,
                                       layoutFacet, lifeFacet, notificationsFacet, noticesFacet,
                                       notificationsFacet, pasteCommandsFacet, playFacet,
                                       quickActionCommandsFacet, regionEventsFacet, regionsFacet, saveFacet,
                                       speechFacet, splitFacet, toolEventsFacet, windowTabsFacet,
                                       refreshFacet}};
    void OnEvent(int32_t code, int64_t p1, int64_t p2) override { eventsFacet.OnEvent(code, p1, p2); }
    void UpdateFileWindowLayout() override { eventsFacet.UpdateFileWindowLayout(); }

    // The effect and fade commands, the effect pop-up menus and the Option-key
    // fades, with the dialogs, fade steps, tool windows and sub-menus they use.
    ShownEffectMenuDialogs shownEffectMenuDialogs{*this, *this, Documents(), playFacet, refreshFacet, creationFacet};
    MainDialogEffectMenuFacet effectMenuFacet{*this, *this, *this, Documents(), shownEffectMenuDialogs,
                                              {creationFacet, dispatchFacet, editCommandsFacet, effectCommandsFacet,
                                               eventsFacet, notificationsFacet, toolEventsFacet, conversionFacet,
                                               toolCommandsFacet, recordFacet}};
    int RunEffectTask(const char* t, const std::function<int(LTaskContext*)>& run) override { return effectMenuFacet.RunEffectTask(t, run); }
    // The start screen and the join menu: the facet's.
    MainDialogStartScreenFacet startScreenFacet{*this, *this, Documents(), eventsFacet};
    // The active-file refresh and the views an edit refreshes, the suggestions, the status items and the command bar, and its readings.
    ShownActiveRefreshReadings shownActiveRefreshReadings;
    MainDialogActiveRefreshFacet activeRefreshFacet{*this, *this, *this, Documents(), refreshFacet, effectCommandsFacet, pasteCommandsFacet,
                                                    playFacet, regionsFacet, eventsFacet, clipboardFacet, furnitureFacet, shownActiveRefreshReadings,
                                                    filesFacet, creationFacet, guideFacet};
    KREditorTools& EditorTools() override { return activeRefreshFacet; }
    KREditorActiveFileRefresh& EditorActiveFileRefresh() override { return activeRefreshFacet; }
    KREditorViews& EditorViews() override { return activeRefreshFacet; }

    MainDialogWindowTabsFacet windowTabsFacet{*this, *this, Documents(), playFacet, eventsFacet, refreshFacet,
                                              toolCommandsFacet, dispatchFacet, eventsFacet, frameFacet};

    // The transport, file and edit command groups, the cloud transfers and
    // Select Specified Time, with the dialogs they ask; the player and the
    // recorder they call stay the window's (transport/main_dialog_play*.cpp).
    ShownCommandGroupsDialogs shownCommandGroupsDialogs{*this, filesFacet, *this};
    MainDialogCommandGroupsFacet commandGroupsFacet{*this, *this, filesFacet, *this, Documents(), shownCommandGroupsDialogs,
                                                    windowTabsFacet, refreshFacet, effectCommandsFacet,
                                                    frameFacet, playFacet, fileCommandsFacet, dispatchFacet, regionsFacet,
                                                    notificationsFacet, clipboardFacet, activeRefreshFacet, creationFacet,
                                                    filesFacet, saveFacet};
    KREditorRegionPicker& EditorRegionPicker() override { return commandGroupsFacet; }
    void CallTransport(TransportCall call, int value) override;
    bool IsScrubPlayerRunning() override;
    MainDialogLayoutFacet layoutFacet{*this, *this, Documents(), windowTabsFacet, furnitureFacet, startScreenFacet,
                                    playFacet, recordFacet, refreshFacet};
    // MainDialogLayoutHost: the side strip's bars.
    // View toggles and the window's layout: the facet's.
    bool IsAssistantBarShown() override { return pasteCommandsFacet.assistantBar && pasteCommandsFacet.assistantBar->shown; }
    // Keys: the search field, shortcuts, macros and the active file's keys
    // are the facet's; the key targets are the facets that own the commands
    // (the fades the effect menu facet's; Command-J, Batch Join as command
    // 2041, the command-line facet's).
    MainDialogKeysFacet keysFacet{*this, *this, *this, creationFacet, frameFacet, eventsFacet, windowTabsFacet,
                                  playFacet, {&cmdlineFacet, &clipboardFacet, &editCommandsFacet, &playFacet,
                                   &regionsFacet, &speechFacet}, effectMenuFacet, toolEventsFacet};

    // Split commands: 2022, 2023, 2050, 2052 and the split menu of 2108 and
    // 2151, with the split dialog they ask.
    ShownSplitDialogs shownSplitDialogs{*this};
    MainDialogSplitFacet splitFacet{*this, *this, *this, Documents(), clipboardFacet, dispatchFacet,
                                    pasteCommandsFacet, shownSplitDialogs, effectCommandsFacet, toolCommandsFacet,
                                    recordFacet};

    // File and window commands: the notices, new, open, close, save as and
    // save all, projects, tags and CD, the recent files, the split markers
    // and Send File's question and preview.
    MainDialogFileCommandsFacet fileCommandsFacet{*this, *this, *this, *this, Documents(),
                                                  {clipboardFacet, commandGroupsFacet, conversionFacet, creationFacet,
                                                   effectCommandsFacet, eventsFacet, filesFacet, keysFacet, layoutFacet,
                                                   regionsFacet, saveFacet, servicesFacet, windowTabsFacet, activeRefreshFacet, refreshFacet}};

    // The command line, open requests, drops, recent files, crash recovery
    // and Batch Join: the facet's, with what it hands the desktop and its neighbours.
    ShownCmdlineDialogs shownCmdlineDialogs{*this, *this, cmdlineFacet, pasteCommandsFacet,
                                            quickActionCommandsFacet, recordFacet};
    MainDialogCmdlineFacet cmdlineFacet{*this, *this, *this, *this, Documents(), shownCmdlineDialogs,
                                        {filesFacet, frameFacet, furnitureFacet, lifeFacet,
                                         pasteCommandsFacet, saveFacet, servicesFacet, layoutFacet},
                                        deletionToken};
    KREditorSavedFilePreview& EditorSavedFilePreview() override { return cmdlineFacet; }
    void ProcessCommandLine(const char* const* w, int n) override { cmdlineFacet.ProcessCommandLine(w, n); }
    void OpenDocument(const char* path) override { cmdlineFacet.OpenDocument(path); }
    void OnSingleInstanceMessage(const SingleInstanceMessage& m) override { cmdlineFacet.OnSingleInstanceMessage(m); }
    void OpenRecentFile(const char* path) override { cmdlineFacet.OpenRecentFile(path); }
    // The player and the recorder, their reports, the numbered timers and the take's state.
    ShownNotificationsDialogs shownNotificationsDialogs{*this, notificationsFacet};
    MainDialogNotificationsFacet notificationsFacet{*this, *this, *this, Documents(), toolEventsFacet, shownNotificationsDialogs, playFacet, recordFacet,
                                                    windowTabsFacet, commandGroupsFacet, layoutFacet, dispatchFacet, frameFacet, refreshFacet,
                                                    eventsFacet, deletionToken};
    LSoundPlayer& Player() override { return notificationsFacet.Player(); }
    // Effect previews play on the main player (they borrow its listener).
    LSoundPlayer& PreviewPlayer() override { return Player(); }
    // The other commands' message bar links (a test watches them here).
    virtual void ShowMessageBarLinks(const char* t, const char* l1, int32_t c1, const char* l2, int32_t c2, const char* l3, int32_t c3, int32_t style) { notificationsFacet.ShowMessageBarLinks(t, l1, c1, l2, c2, l3, c3, style); }
    // Tests: receives the steps of ~MainDialog in their order when set.
    static std::vector<std::string>* teardownTrace;
    // The recent files written at exit: read at creation, grown by every open.
    bool RecentFilesLoaded() const;
    void RunTeardown();
    // Channel and sample-rate conversion and the Auto Normalize menu: the facet's.
    ShownConversionDialogs shownConversionDialogs{*this, Documents(), effectCommandsFacet};
    MainDialogConversionFacet conversionFacet{*this, *this, *this, Documents(), dispatchFacet, eventsFacet, shownConversionDialogs,
                                              toolCommandsFacet, activeRefreshFacet};
    KREditorSaveFormat& EditorSaveFormat() override { return conversionFacet; }

    // Message-bar notices, playback gestures and typed-length selections,
    // with the system's readings.
    ShownNoticesReadings shownNoticesReadings;
    MainDialogNoticesFacet noticesFacet{*this, *this, *this, Documents(), dispatchFacet, windowTabsFacet,
                                        shownNoticesReadings, layoutFacet, notificationsFacet};

    // Metronome: the click track Play sounds during a take, and the mixer that
    // carries it beside the document in overdub (playback/metronome).
    KRMetronome metronome;
    LAudioMixer audioMixer;

    // The bookmark list window and the region and bookmark commands.
    MainDialogRegionsFacet regionsFacet{*this, *this, *this, *this, Documents(), filesFacet, eventsFacet,
                                        dispatchFacet, activeRefreshFacet, editCommandsFacet, pasteCommandsFacet};

    // Region and bookmark events with their modal runs, over the regions
    // facet's commands.
    ShownRegionEventsDialogs shownRegionEventsDialogs{*this, layoutFacet};
    MainDialogRegionEventsFacet regionEventsFacet{*this, *this, *this, Documents(), filesFacet, eventsFacet,
                                                  clipboardFacet, refreshFacet, activeRefreshFacet, regionsFacet,
                                                  shownRegionEventsDialogs, layoutFacet};

    // Paste Mix and Mix with File: the facet's.
    MainDialogPasteMixFacet pasteMixFacet{*this, *this, *this, Documents(), servicesFacet};
    MainDialogPlayFacet playFacet{*this, *this, *this, Documents(), windowTabsFacet, notificationsFacet,
                                  {layoutFacet, regionsFacet, keysFacet, toolCommandsFacet, commandGroupsFacet,
                                   fileCommandsFacet, dispatchFacet, eventsFacet, creationFacet, splitFacet,
                                   startScreenFacet}, activeRefreshFacet, refreshFacet};
    // Title, status line and lookups over the open file windows: the facet's.
    MainDialogServicesFacet servicesFacet{*this, filesFacet, Documents(), speechFacet, refreshFacet, startScreenFacet};

    // View, window and selection commands: the facet's; the overrides other
    // facets' hosts call forward to it.
    ShownViewDialogs shownViewDialogs{*this, creationFacet};
    MainDialogViewCommandsFacet viewCommandsFacet{*this, *this, *this, creationFacet, layoutFacet,
                                                  dispatchFacet, clipboardFacet, windowTabsFacet, playFacet,
                                                  notificationsFacet, shownViewDialogs, toolCommandsFacet,
                                                  fileCommandsFacet, quickActionCommandsFacet, regionsFacet, pasteMixFacet,
                                                  notificationsFacet, eventsFacet, playFacet, activeRefreshFacet, refreshFacet,
                                                  *this, saveFacet};
    void TileHorizontally() override { viewCommandsFacet.TileHorizontally(); }

    // Quick-action, information-bar and Settings commands: the facet's.
    ShownQuickActionDialogs shownQuickActionDialogs{*this};
    MainDialogQuickActionCommandsFacet quickActionCommandsFacet{*this, *this, *this, creationFacet, refreshFacet,
                                                                viewCommandsFacet, shownQuickActionDialogs, keysFacet,
                                                                eventsFacet,
                                                                {lifeFacet, editCommandsFacet, effectMenuFacet,
                                                                 conversionFacet},
                                                                notificationsFacet, activeRefreshFacet, saveFacet};
    // The tool and AI commands, the frequency analysis pane, the drop-down
    // menus and the bookmark and region commands, with their modal runs; the
    // live pane and the speech commands beside them are still the window's.
    ShownToolDialogs shownToolDialogs{*this, *this, Documents(), toolCommandsFacet};
    MainDialogToolCommandsFacet toolCommandsFacet{*this, *this, filesFacet, filesFacet, *this, Documents(), clipboardFacet,
                                                  {eventsFacet, cmdlineFacet, editCommandsFacet, refreshFacet, creationFacet,
                                                   dispatchFacet, speechFacet, speechFacet, viewCommandsFacet, lifeFacet,
                                                   effectMenuFacet, notificationsFacet, layoutFacet, regionsFacet, activeRefreshFacet,
                                                   filesFacet, saveFacet, startScreenFacet, effectMenuFacet},
                                                  shownToolDialogs};
    // The speech side (speech/main_dialog_speech_facet.h).
    ShownSpeechDialogs shownSpeechDialogs{*this};
    MainDialogSpeechFacet speechFacet{*this, *this, eventsFacet, creationFacet, toolEventsFacet,
                                      saveFacet, frameFacet, shownSpeechDialogs};
    void ShowFrequencyAnalysis(bool create) override { toolCommandsFacet.ShowFrequencyAnalysis(create); }
    // Opens the live analysis pane and its input (true) or feeds it the
    // newest input (false, every other call).
    void ShowLiveFft(bool open) override;

    // The window after creation, its close and end, and its tab, plug-in and
    // lossless events; the furniture facet below is only referred to here.
    MainDialogLifeFacet lifeFacet{*this, *this, Documents(), furnitureFacet, notificationsFacet, *this,
                                  {clipboardFacet, cmdlineFacet, dispatchFacet, effectCommandsFacet, eventsFacet, filesFacet,
                                   frameFacet, layoutFacet, menubarFacet, playFacet, saveFacet, startScreenFacet,
                                   eventsFacet, windowTabsFacet, pasteCommandsFacet, speechFacet, activeRefreshFacet,
                                   refreshFacet, *this},
                                  deletionToken};
    void OnReady() override { lifeFacet.OnReady(); }
    bool CanClose() override { return lifeFacet.CanClose(); }
    MainDialogFurnitureFacet furnitureFacet{*this, Documents(),
                                            {filesFacet, lifeFacet, refreshFacet, saveFacet, startScreenFacet,
                                             toolCommandsFacet, pasteCommandsFacet, filesFacet, clipboardFacet, *this}};

    // Editor effect commands, the surround mix, Crossfade to Other Clip and
    // the whole-file commands' state, with the dialogs and engines they use.
    ShownEffectDialogs shownEffectDialogs{*this, *this, effectCommandsFacet};
    LiveEffectEngines liveEffectEngines{*this};
    MainDialogEffectCommandsFacet effectCommandsFacet{*this, *this, *this, Documents(), shownEffectDialogs, liveEffectEngines,
                                                      conversionFacet, frameFacet, recordFacet, layoutFacet,
                                                      fileCommandsFacet, cmdlineFacet, regionsFacet, eventsFacet, activeRefreshFacet,
                                                      *this, saveFacet, effectMenuFacet, filesFacet};
    bool RunNormalizeDialog(KRFileWindow* w, const LCutListAudio& s, NormalizeSettings* n) override { return effectCommandsFacet.Dialogs().RunNormalizeDialog(w, s, n); }
    // Recording, the device checks, the record modes and the take's splices,
    // with the dialogs and the disk they hand over to.
    ShownRecordDialogs shownRecordDialogs{*this, recordFacet};
    MainDialogRecordFacet recordFacet{*this, *this, *this, *this, Documents(), filesFacet, filesFacet, shownRecordDialogs, frameFacet, refreshFacet, clipboardFacet, conversionFacet, notificationsFacet, playFacet,
                                      lifeFacet, commandGroupsFacet, layoutFacet, saveFacet, deletionToken};
    // Input monitoring between takes: stops the standby recorder; (re)starts
    // it, true when it runs (force: also without the live pane or the
    // "Recorder"/"Standby" setting) (transport/record_standby.cpp).
    void StopRecordStandby() override;
    bool StartRecordStandby(bool force) override;
    // Paste as New, the caption tool bar, macros, Batch Convert and the assistant, with their modal runs.
    ShownPasteDialogs shownPasteDialogs{*this, *this, pasteCommandsFacet, cmdlineFacet};
    MainDialogPasteCommandsFacet pasteCommandsFacet{*this, *this, *this, *this, Documents(), shownPasteDialogs,
                                                    {cmdlineFacet, commandGroupsFacet, creationFacet, filesFacet, frameFacet,
                                                     keysFacet, layoutFacet, menubarFacet, playFacet, refreshFacet,
                                                     regionsFacet, toolEventsFacet, windowTabsFacet, activeRefreshFacet}};
    MainDialogToolEventsFacet toolEventsFacet{*this, *this, *this, Documents(),
                                              {eventsFacet, servicesFacet, toolCommandsFacet, frameFacet, recordFacet,
                                               speechFacet, filesFacet, saveFacet, startScreenFacet, noticesFacet,
                                               clipboardFacet, notificationsFacet, clipboardFacet, activeRefreshFacet, *this}};
    KREditorTranscriptNotice& EditorTranscriptNotice() override { return toolEventsFacet; }
    // Crossfades, inserts, trims, go-to, play speeds, clip types, the Record
    // Settings window and the region list's dialog, with the dialogs they ask.
    ShownEditDialogs shownEditDialogs{*this, *this};
    MainDialogEditCommandsFacet editCommandsFacet{*this, *this, *this, Documents(), shownEditDialogs,
                                                  {eventsFacet, dispatchFacet, playFacet, windowTabsFacet, refreshFacet,
                                                   pasteMixFacet, pasteCommandsFacet, effectCommandsFacet, recordFacet,
                                                   layoutFacet, regionsFacet, clipboardFacet}};

    MainDialogGuideFacet guideFacet{*this, *this, Documents(),
                                    {pasteCommandsFacet, frameFacet, creationFacet, recordFacet, refreshFacet, saveFacet,
                                     eventsFacet, clipboardFacet, regionsFacet, eventsFacet}};

private:
    // MainDialogDispatchHost: the members the dispatch facet reads.
    void ShowOpenFileCallout(int command) override;

    // MainDialogPlayHost: the members play, the transport and the history window read.
    bool StopsForOpenFilePrompt(int32_t command) override;

    void RunEpilogue(int command);
    bool RunFallThrough(int command, int extraDetail);
    KRFileWindow* NthOpenWindow(int n, bool monoOnly);
    // Commands 701-745: a new stereo window, the active mono file on the left.
    void JoinAsLeftChannel(int n);

};

// The first usable, not bypassed effect of the chain named one of names.
LSoundProcess* FindActiveEffectByName(const KRSoundProcessMulti& chain,
                                      std::initializer_list<const char*> names);

// Who hears that the main window went away (the application delegate).
using MainWindowClosedHandler = void (*)();
void SetMainWindowClosedHandler(MainWindowClosedHandler handler);

// Tests: the tool bar adjustments 2104, 2138 and 2148 may run again.
void ResetToolBarAdjustmentsForTesting();
