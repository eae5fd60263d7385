// The main window's side of opening files: thin members over the file
// commands, the commands' view of the window, and dropped files.

#include "app/mainwindow/main_dialog.h"
#include "app/shell/recent_files_merge.h"

#include "editor/files/file_loader.h"
#include "core/files/process.h"
#include "core/text/formatter.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cstring>

namespace {

// Files dropped on the main window open after the drop has ended, so the
// load's progress window never runs inside the drag's own callback.
class MainWindowFileDrop : public LDragDropHandler
{
public:
    explicit MainWindowFileDrop(MainDialog* window) : window_(window) {}
    void OnDragDrop(const LDragDropInfo& drop) override
    {
        LDraggedFileIterator it;
        std::vector<std::string> paths;
        for (it.Init(drop); it.HasPath(); it.Next())
            paths.push_back(it.path);
        if (paths.empty())
            return;
        MainDialog* window = window_;
        platform::RunLoop::Post([window, paths] {
            if (GetMainWindow() == window)
                window->OnFilesDropped(paths);
        });
    }

private:
    MainDialog* window_;
};

} // namespace

void MainDialog::InstallFileDrop()
{
    if (!view)
        return;
    if (!fileDropHandler)
        fileDropHandler = std::make_unique<MainWindowFileDrop>(this);
    static_cast<LCocoaViewBase*>(view.get())->SetDragDropHandler(fileDropHandler.get());
}

bool MainDialog::OpenFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly)
{
    if (!openCommand.OpenFile(this, path, promptSettings, newTabContainer, readOnly))
        return false;
    // A new file: the views that show it, and its silence suggestions.
    UpdateFileDependentViews(true);
    return true;
}

bool MainDialog::OpenPlaylist(const char* path, bool promptSettings, bool separately)
{
    return openCommand.OpenPlaylist(this, path, promptSettings, separately);
}

bool MainDialog::LoadAudioFile(const char* path, bool promptSettings, bool newTabContainer, bool readOnly)
{
    return LoadAudioFileIntoWindow(this, path, promptSettings, newTabContainer, readOnly);
}

platform::View* MainDialog::CommandView()
{
    return view.get();
}

LWindow* MainDialog::CommandWindow()
{
    return this;
}

bool MainDialog::CanLoadFiles()
{
    return view && creationFacet.closeState != 1;
}

std::vector<std::vector<KRFileWindow*>> MainDialog::OpenFileWindows()
{
    std::vector<std::vector<KRFileWindow*>> out;
    for (KRTabbedFileWindow* container : creationFacet.containerList) {
        std::vector<KRFileWindow*> windows;
        for (auto& w : container->windows)
            if (!w->closing)
                windows.push_back(w.get());
        out.push_back(std::move(windows));
    }
    return out;
}

void MainDialog::BeginWindowWalk()
{
    LockFileWindowList();
}

void MainDialog::EndWindowWalk()
{
    UnlockFileWindowList();
}

KRFileWindow* MainDialog::ActiveFileWindow()
{
    return GetActiveFileWindow();
}

void MainDialog::BringFileWindowForward(KRFileWindow* window)
{
    creationFacet.ActivateFileWindow(window);
}

int MainDialog::CountOpenFiles()
{
    return creationFacet.GetOpenFileCount();
}

bool MainDialog::AllowAnotherFile()
{
    return creationFacet.CheckOpenFileLimit();
}

void MainDialog::AddRecentFile(const char* path)
{
    if (MainRecentFileRecord().IsBoundTo(this))
        MainRecentFileRecord().AddFile(path);
    else
        AddToRecentFileList(path);
    creationFacet.recentFiles.erase(std::remove(creationFacet.recentFiles.begin(), creationFacet.recentFiles.end(), std::string(path)),
                      creationFacet.recentFiles.end());
    creationFacet.recentFiles.insert(creationFacet.recentFiles.begin(), path);
    if (creationFacet.recentFiles.size() > size_t(kRecentFileCount))
        creationFacet.recentFiles.resize(size_t(kRecentFileCount));
}

void MainDialog::ShowWrongExtensionNotice(const char* fileName, const char* brand)
{
    std::string extension = brand;
    while (!extension.empty() && extension.back() == ' ')
        extension.pop_back();
    for (char& c : extension)
        c = char(tolower(static_cast<unsigned char>(c)));
    char text[700];
    FormatToBuffer(text, sizeof text,
                   "The file \"%s\" has %s content. Rename the file extension to .%s to open it in Klangor.",
                   fileName, brand, extension.c_str());
    LMessageBox box(view.get(), text, "Klangor");
    std::strcpy(box.button1, "OK");
    std::strcpy(box.button2, "More Info");
    if (box.Show() == 2)
        OpenURL("https://www.klangor.example/formats");
}
