#pragma once

// The main window's side of opening files (main_dialog_open.cpp), its tab
// containers and what they report (main_dialog_tabs.cpp), and dropped files
// (main_dialog_cmdline.cpp). The opens are the file commands'; the facet
// hands them the window's LFileCommandHost and owns the open command, the
// project and the drop handler. It is the containers' owner.

#include "app/mainwindow/documents/files_facet_host.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "editor/files/file_names.h"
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
class KRFileWindow;
class LCutListAudio;
class LDocumentHostMainWindow;
class LFileCommandHost;
class LWindow;
class MainDialogCmdlineFacet;
class MainDialogCreationFacet;
class MainDialogDocuments;
class MainDialogLifeFacet;
class MainDialogLogoFacet;

// The recent-files list: "RecentFileList"/"File0".."File9", newest first
// (the places the main window's creation reads).
constexpr int kRecentFileCount = 10;
void AddToRecentFileList(const char* path);

class MainDialogFilesFacet : public KRTabContainerOwner
{
public:
    // The creation facet keeps the containers and the recent names; the
    // life facet answers the tab menu's entries and hears a shown document;
    // the logo follows the document area.
    MainDialogFilesFacet(LDocumentHostMainWindow& window, LFileCommandHost& commands,
                         MainDialogFilesHost& host, MainDialogDocuments& documents,
                         MainDialogCreationFacet& creation, MainDialogLifeFacet& life, MainDialogLogoFacet& logo,
                         MainDialogCmdlineFacet& cmdline)
        : window_(window), commands_(commands), host_(host), documents_(documents), creation_(creation), life_(life),
          logo_(logo), cmdline_(cmdline)
    {
    }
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
    KRFileWindow* FindWindowByFileName(const char* name);
    void OnFilesDropped(const std::vector<std::string>& files);
    // Files dropped on the window open through OpenFile.
    void InstallFileDrop();
    // Commands and events of the containers (72 and the events they report).
    bool HandleContainerCommand(int command, int64_t value);
    void OnContainerEvent(int32_t event, KRTabbedFileWindow* container, KRFileWindow* window) override;
    void OnContainerCommand(int32_t command) override;
    // The commands' view of the main window.
    platform::View* CommandView();
    LWindow* CommandWindow();
    bool CanLoadFiles();
    bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly);
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows();
    void BeginWindowWalk();
    void EndWindowWalk();
    KRFileWindow* ActiveFileWindow();
    void BringFileWindowForward(KRFileWindow* window);
    void RefreshTabTitle(KRFileWindow* window);
    int CountOpenFiles();
    bool AllowAnotherFile();
    void AddRecentFile(const char* path);
    void ShowWrongExtensionNotice(const char* fileName, const char* brand);

    LOpenFileCommand openCommand;
    KRProject project;
    std::unique_ptr<LDragDropHandler> fileDropHandler;

private:
    LDocumentHostMainWindow& window_;
    LFileCommandHost& commands_;
    MainDialogFilesHost& host_;
    MainDialogDocuments& documents_;
    MainDialogCreationFacet& creation_;
    MainDialogLifeFacet& life_;
    MainDialogLogoFacet& logo_;
    MainDialogCmdlineFacet& cmdline_;
};
