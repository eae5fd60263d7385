// The main window's side of opening files: thin members over the file
// commands, the commands' view of the window and its document area, and
// dropped files.

#include "app/mainwindow/documents/main_dialog_files_facet.h"

#include "app/mainwindow/commands/main_dialog_view_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/project_loader.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/guide/main_dialog_logo_facet.h"
#include "app/shell/recent_files_merge.h"

#include "core/files/process.h"
#include "core/text/formatter.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_host.h"
#include "editor/files/file_loader.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstring>

namespace {

// Files dropped on the main window open after the drop has ended, so the
// load's progress window never runs inside the drag's own callback.
class MainWindowFileDrop : public LDragDropHandler
{
public:
    // Keeps only the address of the window, which must stay valid for as long as drops can arrive.
    explicit MainWindowFileDrop(LDocumentHostMainWindow* window) : window_(window) {}
    // Collects the paths while the drag's data is still at hand and posts the opening to the run
    // loop. The posted closure owns its copy of the paths and needs neither the drop info nor this
    // handler later.
    void OnDragDrop(const LDragDropInfo& drop) override
    {
        LDraggedFileIterator it;
        std::vector<std::string> paths;
        for (it.Init(drop); it.HasPath(); it.Next())
            paths.push_back(it.path);
        // A drop that carries no file paths, such as dragged text, posts nothing.
        if (paths.empty())
            return;
        // Copied to a local so that the closure captures the window pointer and not this handler,
        // which may be gone when the closure runs.
        LDocumentHostMainWindow* window = window_;
        platform::RunLoop::Post([window, paths] {
            // The window can close between the drop and the posted call. The check compares
            // addresses only, and the pointer is used just when it is still the main window.
            if (GetMainWindow() == window)
                window->OnFilesDropped(paths);
        });
    }

private:
    LDocumentHostMainWindow* window_;
};

} // namespace

// Needs the window's view, so a call made before the view exists installs nothing and has to be
// repeated later.
void MainDialogFilesFacet::InstallFileDrop()
{
    if (!window_.view)
        return;
    // Built once and kept by the facet; a repeated call registers the same handler again.
    if (!fileDropHandler)
        fileDropHandler = std::make_unique<MainWindowFileDrop>(&window_);
    // The view gets a bare pointer while fileDropHandler keeps the ownership, so the handler must
    // outlive its use by the view. The cast is unchecked: the main window's view has to be an
    // LCocoaViewBase.
    static_cast<LCocoaViewBase*>(window_.view.get())->SetDragDropHandler(fileDropHandler.get());
}

// The open command does the work, with commands_ as its way back to this window. Only a successful
// open refreshes the dependent views; a false result leaves them as they were.
bool MainDialogFilesFacet::OpenFile(const char* path, bool promptSettings, bool newTabContainer,
                                    bool readOnly)
{
    if (!openCommand.OpenFile(&commands_, path, promptSettings, newTabContainer, readOnly))
        return false;
    // A new file: the views that show it, and its silence suggestions.
    host_.UpdateFileDependentViews(true);
    return true;
}

bool MainDialogFilesFacet::OpenPlaylist(const char* path, bool promptSettings, bool separately)
{
    return openCommand.OpenPlaylist(&commands_, path, promptSettings, separately);
}

// Goes straight to the loader, past openCommand and past the view refresh that OpenFile adds after
// a success.
bool MainDialogFilesFacet::LoadAudioFile(const char* path, bool promptSettings, bool newTabContainer,
                                         bool readOnly)
{
    return LoadAudioFileIntoWindow(&commands_, path, promptSettings, newTabContainer, readOnly);
}

platform::View* MainDialogFilesFacet::CommandView()
{
    return window_.view.get();
}

LWindow* MainDialogFilesFacet::CommandWindow()
{
    return &window_;
}

// Loading needs a view and a close state other than 1, the value IsClosing tests for.
bool MainDialogFilesFacet::CanLoadFiles()
{
    return window_.view && documents_.GetCloseState() != 1;
}

std::vector<std::vector<KRFileWindow*>> MainDialogFilesFacet::OpenFileWindows()
{
    return creation_.FileWindowsByContainer();
}

// Takes the lock on the file window list. Each call needs its EndWindowWalk, on early exits of the
// walk too.
void MainDialogFilesFacet::BeginWindowWalk()
{
    documents_.LockFileWindowList();
}

void MainDialogFilesFacet::EndWindowWalk()
{
    documents_.UnlockFileWindowList();
}

KRFileWindow* MainDialogFilesFacet::ActiveFileWindow()
{
    return documents_.GetActiveFileWindow();
}

void MainDialogFilesFacet::BringFileWindowForward(KRFileWindow* window)
{
    documents_.ActivateFileWindow(window);
}

int MainDialogFilesFacet::CountOpenFiles()
{
    return documents_.GetOpenFileCount();
}

bool MainDialogFilesFacet::AllowAnotherFile()
{
    return documents_.CheckOpenFileLimit();
}

// Updates two lists: the stored one, through the main recent file record when that is bound to
// this window and directly otherwise, and the list the creation facet holds in memory.
void MainDialogFilesFacet::AddRecentFile(const char* path)
{
    if (MainRecentFileRecord().IsBoundTo(&window_))
        MainRecentFileRecord().AddFile(path);
    else
        AddToRecentFileList(path);
    std::vector<std::string>& recentFiles = creation_.recentFiles;
    // Removing the path first keeps it from appearing twice: adding c to a, b, c gives c, a, b.
    // The comparison is exact, so two spellings of one path remain two entries.
    recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), std::string(path)),
                      recentFiles.end());
    recentFiles.insert(recentFiles.begin(), path);
    // The newest entry is at the front, so cutting the tail drops the oldest.
    if (recentFiles.size() > size_t(kRecentFileCount))
        recentFiles.resize(size_t(kRecentFileCount));
}

void MainDialogFilesFacet::ShowWrongExtensionNotice(const char* fileName, const char* brand)
{
    std::string extension = brand;
    // The brand may be padded with spaces: "M4A " becomes "M4A" here and "m4a" below. A brand of
    // spaces alone ends as an empty string, which also stops the loop.
    while (!extension.empty() && extension.back() == ' ')
        extension.pop_back();
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // before the call.
    for (char& c : extension)
        c = char(tolower(static_cast<unsigned char>(c)));
    char text[700];
    FormatToBuffer(text, sizeof text,
                   "The file \"%s\" has %s content. Rename the file extension to .%s to open it in Klangor.",
                   fileName, brand, extension.c_str());
    LMessageBox box(window_.view.get(), text, "Klangor");
    std::strcpy(box.button1, "OK");
    std::strcpy(box.button2, "More Info");
    // Show gives the number of the button pressed; only the second one, More Info, opens the page.
    if (box.Show() == 2)
        OpenURL("https://www.klangor.example/formats");
}

void MainDialogFilesFacet::ShowDocumentArea()
{
    if (KRTabbedFileWindow* activeContainer = documents_.ActiveContainer()) {
        activeContainer->Show();
        logo_.LayoutLogoBackground();
    }
}

bool MainDialogFilesFacet::HasActiveContainer()
{
    return documents_.ActiveContainer() != nullptr;
}

// Takes ownership of the window and enters its document in the project. A null window is refused
// before anything is created.
bool MainDialogFilesFacet::AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer)
{
    if (!window)
        return false;
    // The document pointer is copied now because the window is moved away below and can no longer
    // be asked for it.
    KREditDocumentPtr document = window->document;
    // AttachFileWindow is given no container, so a new one has to exist before the call.
    if (newContainer)
        CreateTabContainer();
    documents_.AttachFileWindow(std::move(window));
    project.AddDocument(document, true);
    if (KRTabbedFileWindow* activeContainer = documents_.ActiveContainer())
        activeContainer->RefreshTitle();
    return true;
}

bool MainDialogFilesFacet::IsClosing()
{
    return documents_.GetCloseState() == 1;
}

bool MainDialogFilesFacet::IsDocumentAreaHidden()
{
    return documents_.IsDocumentAreaHidden();
}

void MainDialogFilesFacet::TileHorizontally()
{
    facets_.viewCommands.TileHorizontally();
}

void MainDialogFilesFacet::ShowOpenNotice(const char* text)
{
    facets_.clipboard.ShowPlainMessageBar(text, 0);
}

bool MainDialogFilesFacet::StopTransport()
{
    return frame_.StopTransport(true);
}

void MainDialogFilesFacet::PlayFromCursor()
{
    frame_.EditorTransport().PlayFromCursor();
}

void MainDialogFilesFacet::UpdateSelectionStatus()
{
    frame_.EditorViews().UpdateSelectionStatus();
}

void MainDialogFilesFacet::UpdateFileDependentViews(bool newFile)
{
    host_.UpdateFileDependentViews(newFile);
}

// A project load is the save facet's.
bool MainDialogFilesFacet::LoadProject(const char* path)
{
    return projects_->LoadProject(path);
}
