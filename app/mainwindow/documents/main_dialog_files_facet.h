#pragma once

// The main window's side of opening files (main_dialog_open.cpp), its tab
// containers and what they report (main_dialog_tabs.cpp), and dropped files
// (main_dialog_cmdline.cpp). The opens are the file commands'; the facet
// hands them the window's LFileCommandHost and owns the open command, the
// project and the drop handler. It is the containers' owner, so it answers
// the commands' file window list, document area and window; it is also the
// editor's view of the open project.

#include "app/mainwindow/documents/files_facet_host.h"
#include "app/mainwindow/documents/project_file_writer.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/commands/editor_progress_owner.h"
#include "editor/commands/editor_project.h"
#include "editor/files/file_command_window.h"
#include "editor/files/file_document_area.h"
#include "editor/files/file_names.h"
#include "editor/files/file_window_list.h"
#include "editor/files/open_file.h"
#include "editor/filewindow/edit_document.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}
class KREditorFrame;
class KRFileWindow;
class LCutListAudio;
class LDocumentHostMainWindow;
class LFileCommandHost;
class LWindow;
class MainDialogClipboardFacet;
class MainDialogCmdlineFacet;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogLifeFacet;
class MainDialogLogoFacet;
class MainDialogProjectLoader;
class MainDialogSaveFacet;
class MainDialogViewCommandsFacet;

// The recent-files list: "RecentFileList"/"File0".."File9", newest first
// (the places the main window's creation reads).
constexpr int kRecentFileCount = 10;
void AddToRecentFileList(const char* path);

class MainDialogFilesFacet : public KRTabContainerOwner,
                             public LFileWindowList,
                             public LFileDocumentArea,
                             public LFileCommandWindow,
                             public KREditorProject,
                             public KREditorProgressOwner,
                             public MainDialogProjectFileWriter
{
public:
    // The facets an open reaches beyond the containers: the message bar
    // shows its notes, the view commands arrange the panes.
    struct Neighbours {
        MainDialogClipboardFacet& clipboard;
        MainDialogViewCommandsFacet& viewCommands;
        MainDialogProjectLoader& projects; // the save facet
    };
    // The creation facet keeps the containers and the recent names; the
    // life facet answers the tab menu's entries and hears a shown document;
    // the logo follows the document area; the frame stops the transport and
    // refreshes the views around an open; the save facet closes what a
    // container's events ask to close.
    MainDialogFilesFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& commands,
                         MainDialogFilesHost& host, MainDialogDocuments& documents,
                         MainDialogCreationFacet& creation, MainDialogLifeFacet& life, MainDialogLogoFacet& logo,
                         MainDialogCmdlineFacet& cmdline, Neighbours facets, MainDialogSaveFacet& save)
        : window_(window), frame_(frame), commands_(commands), host_(host), documents_(documents),
          creation_(creation), life_(life), logo_(logo), cmdline_(cmdline), facets_(facets), save_(save),
          projects_(&facets.projects)
    {
    }
    // Where a project name goes from now on; null gives back the one handed
    // to the constructor.
    void SetProjectLoader(MainDialogProjectLoader* projects) { projects_ = projects ? projects : &facets_.projects; }
    MainDialogFilesFacet(const MainDialogFilesFacet&) = delete;
    MainDialogFilesFacet& operator=(const MainDialogFilesFacet&) = delete;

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
    void OnFilesDropped(const std::vector<std::string>& files);
    // Files dropped on the window open through OpenFile.
    void InstallFileDrop();
    // Commands and events of the containers (72 and the events they report).
    bool HandleContainerCommand(int command, int64_t value);
    void OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window) override;
    void OnContainerCommand(int32_t command) override;
    // The commands' view of the main window: the file window list.
    bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly) override;
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override;
    void BeginWindowWalk() override;
    void EndWindowWalk() override;
    KRFileWindow* ActiveFileWindow() override;
    void BringFileWindowForward(KRFileWindow* window) override;
    KRFileWindow* FindWindowByFileName(const char* name) override;
    void RefreshTabTitle(KRFileWindow* window) override;
    int CountOpenFiles() override;
    bool AllowAnotherFile() override;
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer) override;
    // The document area.
    bool IsDocumentAreaHidden() override;
    void ShowDocumentArea() override;
    bool HasActiveContainer() override;
    void TileHorizontally() override;
    // The window around the files.
    platform::View* CommandView() override;
    LWindow* CommandWindow() override;
    // The editor's message boxes and progress windows go there too.
    platform::View* ProgressOwnerView() override { return CommandView(); }
    LWindow* ProgressOwnerWindow() override { return CommandWindow(); }
    bool CanLoadFiles() override;
    bool IsClosing() override;
    void AddRecentFile(const char* path) override;
    void ShowWrongExtensionNotice(const char* fileName, const char* brand) override;
    void ShowOpenNotice(const char* text) override;
    bool StopTransport() override;
    void PlayFromCursor() override;
    void UpdateSelectionStatus() override;
    void UpdateFileDependentViews(bool newFile) override;
    bool LoadProject(const char* path) override;

    LOpenFileCommand openCommand;
    KRProject project;
    KRProject* GetProject() override { return &project; }
    const KRProject* GetProject() const override { return &project; }
    // The auto-save's write of the project (documents/main_dialog_project.cpp).
    int WriteProjectFile(const char* path) override;
    RegionList* ProjectRegions() override { return &project.regions; }
    std::unique_ptr<LDragDropHandler> fileDropHandler;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& commands_;
    MainDialogFilesHost& host_;
    MainDialogDocuments& documents_;
    MainDialogCreationFacet& creation_;
    MainDialogLifeFacet& life_;
    MainDialogLogoFacet& logo_;
    MainDialogCmdlineFacet& cmdline_;
    Neighbours facets_;
    MainDialogSaveFacet& save_;
    MainDialogProjectLoader* projects_;
};
