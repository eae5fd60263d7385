#pragma once

// The main window's file and window commands: the notices the program posts
// to itself when it becomes active (220) and when new media arrives (222),
// New, Open, Close, Close All, Save As and Save All, the project commands,
// tags and CD tracks, the spectrum range, the previous-save preview, key
// detection, the recent files, the split-marker lists and Send File's
// question and preview. Opening and saving are the files and save facets';
// the whole-file commands' dialogs and engines are the effect commands
// facet's; the conversions are the conversion facet's.

#include "app/mainwindow/commands/file_commands_facet_host.h"

#include <string>

class KREditorFrame;
class KRFileWindow;
class LDocumentHostMainWindow;
class LFileCommandHost;
class MainDialogActiveFileRefresh;
class MainDialogClipboardFacet;
class MainDialogCommandGroupsFacet;
class MainDialogConversionFacet;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogEffectCommandsFacet;
class MainDialogEventsFacet;
class MainDialogFilesFacet;
class MainDialogKeysFacet;
class MainDialogLayoutFacet;
class MainDialogRegionsFacet;
class MainDialogRefreshFacet;
class MainDialogSaveFacet;
class MainDialogServicesFacet;
class MainDialogWindowTabsFacet;
struct KRSendFileRequest;

class MainDialogFileCommandsFacet
{
public:
    // The facets the commands call (built in the window's member order: only
    // kept here, never used while the window is being built).
    struct Neighbours
    {
        MainDialogClipboardFacet& clipboard;
        MainDialogCommandGroupsFacet& commandGroups;
        MainDialogConversionFacet& conversion;
        MainDialogCreationFacet& creation; // the recent files
        MainDialogEffectCommandsFacet& effectCommands;
        MainDialogEventsFacet& events;
        MainDialogFilesFacet& files;
        MainDialogKeysFacet& keys;
        MainDialogLayoutFacet& layout;
        MainDialogRegionsFacet& regions;
        MainDialogSaveFacet& save;
        MainDialogServicesFacet& services;
        MainDialogWindowTabsFacet& windowTabs;
        MainDialogActiveFileRefresh& activeFile; // the key and format items
        MainDialogRefreshFacet& refresh;         // the spectrum display
    };

    MainDialogFileCommandsFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& commands,
                                MainDialogFileCommandsHost& host, MainDialogDocuments& documents,
                                Neighbours neighbours)
        : window_(window), frame_(frame), commands_(commands), host_(host), documents_(documents),
          facets_(neighbours)
    {
    }
    MainDialogFileCommandsFacet(const MainDialogFileCommandsFacet&) = delete;
    MainDialogFileCommandsFacet& operator=(const MainDialogFileCommandsFacet&) = delete;

    // File and window commands, split markers, Send File's question and
    // preview (commands/file_window_commands_b.cpp).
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
    // as, projects, conversions, tags and CD (commands/file_window_commands_a.cpp).
    bool HandleFileWindowCommandA(int command);
    // 220: the changed-on-disk check of the active file, then the recent files.
    void ApplicationActivated();
    // 222: offers to import from new media ("WarnWhenCdIsLoaded").
    void NewMediaConnected();
    void CloseFileCommand();
    // Asks to reload the active file when another program changed it.
    void CheckFileModifiedOnDisk();
    // The main window's view is the key window's (MainDialogWindowTabsFacet::keyWindowSeam in tests).
    bool IsMainWindowKey();
    bool CloseProject();
    void UpdateProjectTitle();
    // Save All, CD tracks, Copy to CD and tags (commands/file_level_commands.cpp);
    // their dialogs and the burner are the effect commands facet's.
    bool SaveAllFiles();
    bool LoadCdTracks();
    bool CopyFilesToCd(bool dataDisc);
    bool EditTags();
    // While the changed-on-disk question is up.
    bool fileModCheckRunning = false;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& commands_;
    MainDialogFileCommandsHost& host_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
};
