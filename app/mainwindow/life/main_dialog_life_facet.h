#pragma once

// The main window after creation, at the close query and at its end
// (main_dialog_life.cpp), and its file tab, plug-in and lossless MP3 events
// (events/main_dialog_tab_events.cpp, events/main_dialog_plugin_events.cpp,
// documents/main_dialog_lossless.cpp).

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/furniture/main_dialog_furniture_facet.h"
#include "app/mainwindow/furniture/main_dialog_help_overlay.h"
#include "app/mainwindow/guide/start_screen_launch.h"
#include "app/mainwindow/life/life_facet_host.h"
#include "audio/storage/cache_scan_thread.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class KREditDocument;
class KRFileWindow;
class KRTabbedFileWindow;
class KRVSTWindow;
class LDocumentHostMainWindow;
class KREditorFrame;
class LTaskContext;
class MainDialogActiveFileRefresh;
class MainDialogAssistantBarOwner;
class MainDialogClipboardFacet;
class MainDialogCmdlineFacet;
class MainDialogDispatchFacet;
class MainDialogEffectCommandsFacet;
class MainDialogEventsFacet;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogLayoutFacet;
class MainDialogMenubarFacet;
class MainDialogNotificationsFacet;
class MainDialogPlayFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogSpeechCommands;
class MainDialogStartScreenFacet;
class MainDialogToolWindows;
class MainDialogTransportCalls;
class MainDialogWindowTabsFacet;

class MainDialogLifeFacet
{
public:
    // The facets the close, the end and the events reach (built in the
    // window's member order: only kept here, never used while it is built).
    struct Neighbours
    {
        MainDialogClipboardFacet& clipboard;           // a new file when none is left
        MainDialogCmdlineFacet& cmdline;               // the crash offer
        MainDialogDispatchFacet& dispatch;             // the effect chain's target
        MainDialogEffectCommandsFacet& effectCommands; // a plug-in's undo step
        MainDialogEventsFacet& events;                 // the length display
        MainDialogFilesFacet& files;                   // the project's file
        MainDialogFrameFacet& frame;                   // the auto-save flag
        MainDialogLayoutFacet& layout;                 // the command bar, play again after a tab move
        MainDialogMenubarFacet& menubar;               // the window menu
        MainDialogPlayFacet& play;                     // activation, play with effects
        MainDialogSaveFacet& save;                     // the close's saves
        MainDialogStartScreenFacet& startScreen;       // the start screen, the featured items
        MainDialogToolWindows& toolWindows;            // the speech window
        MainDialogWindowTabsFacet& windowTabs;         // the tab a container selects
        MainDialogAssistantBarOwner& assistantBar;     // the bar the shutdown takes down
        MainDialogSpeechCommands& speech;              // the speech window's close
        MainDialogActiveFileRefresh& activeFile;       // the format item after a save
        MainDialogRefreshFacet& refresh;               // the tool bar, the player's volume
        MainDialogTransportCalls& transport;           // the record stand-by once ready
    };
    // The furniture facet holds the lossless context and the window
    // utilities the events use; only its reference is kept here.
    // The notifications facet owns the player, the main timers and the
    // take's sink the teardown stops.
    MainDialogLifeFacet(LDocumentHostMainWindow& window, MainDialogLifeHost& host,
                        MainDialogDocuments& documents, MainDialogFurnitureFacet& furniture,
                        MainDialogNotificationsFacet& notifications,
                        KREditorFrame& frame, Neighbours neighbours, std::weak_ptr<int> alive);

    // Once after the window was created and shown ('wrdy').
    void OnReady();
    // Asks about the project, then every file; false when the user cancelled.
    bool CanClose();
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
    void RankFeaturedItemsWithProgress();
    // The first-run callout on the tutorial button 1092.
    void ShowTutorialCallout();
    // The volume slider's level 0..100.
    int VolumeSliderPosition();
    // Who shows the first-run help overlay (null: the furniture facet).
    void SetHelpOverlay(MainDialogHelpOverlay* overlay) { helpOverlay_ = overlay; }

    // Post-creation and shut-down state.
    bool workRestored = false; // the crash-recovery offer restored work
    bool helpOverlayHeld = false;
    static bool helpOverlayTried; // once per process
    bool shutdownDone = false;
    KRInitScanCacheThread scanCacheThread;
    // Tests: receives the steps of OnReady and RunShutdown in their order.
    static std::vector<std::string>* lifeTrace;

    // Events 75, 76, 78, 139-143, 146, 152 and 223.
    void OnTabEvent(int32_t code, int64_t p1, int64_t p2);
    // Events 201, 202, 206-208, 216 and 217.
    void OnPluginEvent(int32_t code, int64_t p1, int64_t p2);
    // Event 143: the tab menu's Save File; false when nothing was saved.
    bool SaveTabFile(KRTabbedFileWindow* container, KRFileWindow* window);
    // Event 202: the plug-in of the window over the active file's selection.
    void ApplyPluginEffect(KRVSTWindow* window);
    // The plug-in names "VSTSuppress" lists (missing keys read as empty).
    static std::vector<std::string> SuppressedPluginNames();
    static void AddSuppressedPluginName(const char* name);
    // The lossless MP3 editing mode of every open document; command 7013.
    void SetLosslessMP3Mode(bool on);
    // Command 7013: the mode the other way; the mode now.
    bool ToggleLosslessMp3Editing();
    bool IsLosslessMP3Mode() const { return furniture_.losslessContext.IsLossless(); }
    // The document's edit list follows the main window's mode.
    void RegisterLosslessListener(KREditDocument* document);
    // The inserted-file bookmark offer's variant, decided once per process.
    static bool IsInsertNewFileBookmarkOn();

private:
    LDocumentHostMainWindow& window_;
    MainDialogLifeHost& host_;
    MainDialogDocuments& documents_;
    MainDialogFurnitureFacet& furniture_;
    MainDialogNotificationsFacet& notifications_;
    KREditorFrame& frame_;
    Neighbours facets_;
    // Expires with the window: the notice poller's posts check it.
    std::weak_ptr<int> alive_;
    MainDialogHelpOverlay* helpOverlay_ = nullptr;
};
