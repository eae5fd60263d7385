#pragma once

// The main window's saves and closes (main_dialog_save.cpp), the project's
// save and load (main_dialog_project.cpp, main_dialog_project_load.cpp), New
// File and the Open File dialog (main_dialog_newfile.cpp). The work is the
// file commands'; the facet keeps the save state and the command host the
// saves are handed.

#include "app/mainwindow/documents/project_loader.h"
#include "app/mainwindow/documents/project_tasks.h"
#include "app/mainwindow/documents/save_facet_host.h"
#include "editor/commands/editor_project_saves.h"
#include "editor/files/save_commands.h"

#include <memory>
#include <string>
#include <vector>

class KREditorFrame;
class KRFileWindow;
class KRTabbedFileWindow;
class LDocumentHostMainWindow;
class LFileCommandHost;
class LWindowDeleteChildSafeListItemBase;
class MainDialogCmdlineFacet;
class MainDialogConversionFacet;
class MainDialogCreationFacet;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogFileCommandsFacet;
class MainDialogFilesFacet;
class MainDialogFrameFacet;
class MainDialogGuideRunning;
class MainDialogLifeFacet;
class MainDialogLogoFacet;
class MainDialogMessageBarKind;
class MainDialogRegionsFacet;
class MainDialogToolWindows;
class MainDialogWindowLayout;
struct CloseAnswers;

class MainDialogSaveFacet : public KREditorProjectSaves, public MainDialogProjectTasks, public MainDialogProjectLoader
{
public:
    // The facets saving and loading reach (built in the window's member
    // order: only kept here, never used while the window is being built).
    struct Neighbours
    {
        MainDialogCmdlineFacet& cmdline;       // the loaded project's windows
        MainDialogConversionFacet& conversion; // a save's format match
        MainDialogCreationFacet& creation;     // the close state
        MainDialogDispatchFacet& dispatch;     // the message bar's last text
        MainDialogFileCommandsFacet& fileCommands; // the project's close and title
        MainDialogLifeFacet& life;             // the lossless MP3 mode
        MainDialogLogoFacet& logo;             // the logo behind a new file
        MainDialogToolWindows& toolWindows;    // whether the bookmark list is shown
        MainDialogFrameFacet& frame;           // the regions' file names after a rename
        MainDialogWindowLayout& layout;        // the arrangement after a project load
        MainDialogRegionsFacet& regions;       // the bookmark list a project opens
        MainDialogMessageBarKind& messageBar;  // the kind of a save's notice
        MainDialogGuideRunning& guide;         // a running guide's Save As step
    };
    MainDialogSaveFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, LFileCommandHost& commands,
                        MainDialogSaveHost& host, MainDialogDocuments& documents, MainDialogFilesFacet& files,
                        Neighbours neighbours, std::weak_ptr<int> alive)
        : window_(window), frame_(frame), commands_(commands), host_(host), documents_(documents), files_(files),
          facets_(neighbours), alive_(std::move(alive))
    {
    }
    MainDialogSaveFacet(const MainDialogSaveFacet&) = delete;
    MainDialogSaveFacet& operator=(const MainDialogSaveFacet&) = delete;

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
    // The save commands' view of the window.
    LSaveCommandHost* SaveHost();
    // The Save Project command: the project's own file, else Save Project As.
    bool SaveProject() override;
    // Writes the project to path in a progress window; false when the write
    // failed or was cancelled (the project then keeps its former file).
    bool SaveProjectToPath(const char* path) override;
    // The save panel in the project folder; false when it was cancelled.
    bool SaveProjectAs() override;
    // The folder Save Project As opens in, made when the variant asks for a
    // sub-folder; name is the default file name.
    std::string ProjectSaveFolder(const std::string& name);
    // Load Project (main_dialog_project_load.cpp): closes the open project,
    // reads or imports the file by its extension and opens its windows; false
    // when nothing was loaded.
    bool LoadProject(const char* path) override;
    // The two imports: 0 imported, 1 cancelled, 2 failed; -1 when the
    // import-type dialog was cancelled.
    int RunAudacityImport(const char* path);
    int RunLayronImport(const char* path);
    // The tasks a project's save and load run in: the facet's own, in a
    // progress window over the main window, unless others were handed.
    std::unique_ptr<KRProjectSaveTask> MakeProjectSaveTask(const KRProjectSaveRequest& request) override;
    std::unique_ptr<KRProjectLoadTask> MakeProjectLoadTask(const ProjectLoadRequest& request) override;
    // Who makes the tasks from now on; null gives back this facet.
    void SetProjectTasks(MainDialogProjectTasks* tasks) { tasks_ = tasks ? tasks : this; }
    MainDialogProjectTasks& ProjectTasks() { return *tasks_; }
    bool projectLoading = false; // a second load meanwhile is refused
    KRSaveState saveState;
    std::unique_ptr<LSaveCommandHost> saveHost;

    // New File and the Open File dialog (main_dialog_newfile.cpp) ----------
    bool NewFile(bool quiet);
    bool AskNewFileFormat();
    void NewFileInNewContainer();
    bool ShowOpenDialog(const char* title, bool projectsOnly, bool newTabContainer);
    // The files the last use of the Open File dialog opened.
    std::vector<std::string> dialogOpenedFiles;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    LFileCommandHost& commands_;
    MainDialogSaveHost& host_;
    MainDialogDocuments& documents_;
    MainDialogFilesFacet& files_;
    Neighbours facets_;
    // Expires with the window: what the deletion's post checks it first.
    std::weak_ptr<int> alive_;
    MainDialogProjectTasks* tasks_ = this;
};
