// Saving the project: Save Project, Save Project As, the save task and the
// auto-save's writer.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/project_save_task.h"
#include "app/shell/recent_files_merge.h"
#include "core/files/app_folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/date_time.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// Writes the project in two ways from the same kind of request: with a progress task for the
// user's saves, and directly, without one, for the auto-save. Save Project uses the project's
// known path or falls back to Save Project As, which picks a folder and name first; both end in
// SaveProjectToPath. KRContainerWalk lets the writer go through the open windows by index, under
// the window list's lock. The project's path is its remembered target, so it decides which way the
// next Save Project goes.
constexpr char kProductCaption[] = "Klangor Audio Editor";

// An empty path or a failed stat counts as no folder. stat follows links, so a link to a folder
// passes.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "YYYY-MM-DD user": the name Save Project As offers. The user name comes
// from the environment, so it can only name a file, never a folder path.
std::string DefaultProjectName()
{
    // An empty LOGNAME is treated like a missing one. With neither variable set the name is the
    // date and a trailing space.
    const char* user = getenv("LOGNAME");
    if (!user || !*user)
        user = getenv("USER");
    // Ten characters for the date and one for the terminator.
    char date[11] = {};
    FormatDate(int64_t(time(nullptr)), date);
    std::string name = std::string(date) + " " + (user ? user : "");
    // A slash would split the name into folders: "2024-05-07 a/b" becomes "2024-05-07 a_b".
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

} // namespace

void KRContainerWalk::LockWindows()
{
    window_->LockFileWindowList();
}

void KRContainerWalk::UnlockWindows()
{
    window_->UnlockFileWindowList();
}

size_t KRContainerWalk::ContainerCount()
{
    return window_->ContainerList().size();
}

// Counts closing windows too, so an index below this count can still give an empty pointer from
// DocumentAt. A container index past the end gives 0.
size_t KRContainerWalk::WindowCount(size_t container)
{
    const std::vector<KRTabbedFileWindow*>& list = window_->ContainerList();
    return container < list.size() ? list[container]->windows.size() : 0;
}

// An index out of range, a missing window and a closing one all give an empty pointer, which the
// caller has to expect and skip.
KREditDocumentPtr KRContainerWalk::DocumentAt(size_t container, size_t index)
{
    const std::vector<KRTabbedFileWindow*>& list = window_->ContainerList();
    if (container >= list.size())
        return {};
    const auto& windows = list[container]->windows;
    if (index >= windows.size() || !windows[index] || windows[index]->closing)
        return {};
    return windows[index]->document;
}

// The auto-save's writer: it runs in the calling thread with a null task context and shows no
// message. The result is an errno value: 0 when written, ECANCELED when cancelled, EIO for
// everything else.
int MainDialogFilesFacet::WriteProjectFile(const char* path)
{
    LNullTaskContext silent;
    KRContainerWalk walk(&documents_);
    KRProjectSaveRequest request;
    request.path = path ? path : "";
    request.project = &project;
    request.windows = &walk;
    request.autoSave = true;
    switch (::WriteProjectFile(&silent, request)) {
    case kProjectWritten:
        return 0;
    case kProjectCancelled:
        return ECANCELED;
    default:
        return EIO;
    }
}

std::unique_ptr<KRProjectSaveTask> MainDialogSaveFacet::MakeProjectSaveTask(const KRProjectSaveRequest& request)
{
    return std::make_unique<KRProjectSaveTask>(&window_, request);
}

bool MainDialogSaveFacet::SaveProjectToPath(const char* path)
{
    if (!path || !*path)
        return false;
    // Set before the task runs so that the written project knows whether to show the bookmark list
    // when it is loaded.
    files_.project.bookmarkListShown = facets_.toolWindows.BookmarkListWindow() != nullptr;
    KRContainerWalk walk(&documents_);
    KRProjectSaveRequest request;
    request.path = path;
    request.project = &files_.project;
    request.windows = &walk;
    request.autoSave = false;
    // The request points at walk and at the live project, so both must outlast the task; the
    // result is read before the task is destroyed.
    std::unique_ptr<KRProjectSaveTask> task = tasks_->MakeProjectSaveTask(request);
    task->RunWithProgress(commands_.FileCommandWindow().CommandView());
    const int result = task->result;
    task.reset();
    if (result != kProjectWritten)
        ShowErrorBox(commands_.FileCommandWindow().CommandView(), "Klangor Audio Editor could not save the project.", kProductCaption);
    // The project names its file even after a failed write, so Save Project tries it again.
    files_.project.path = path;
    facets_.fileCommands.UpdateProjectTitle();
    IncrementUsageCounter("SaveProj");
    return result == kProjectWritten;
}

// Gives up when the transport will not stop, before anything is asked or written.
bool MainDialogSaveFacet::SaveProject()
{
    if (!frame_.StopTransport(true))
        return false;
    KRTabbedFileWindow* activeContainer = documents_.ActiveContainer();
    KRFileWindow* active = activeContainer ? activeContainer->current : nullptr;
    // An active window that is already closing counts as no file, so the question comes up for it
    // as well.
    if (!active || active->closing) {
        LMessageBox box(commands_.FileCommandWindow().CommandView(), "This project does not contain any files. Do you want to continue to save it?",
                        kProductCaption);
        snprintf(box.button1, sizeof box.button1, "%s", "Save");
        snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
        // Anything but the first button is a cancel, which is recorded with its reason.
        if (box.Show() != 1) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "SaveProj");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "UserCancelledSaveEmpty");
            return false;
        }
    }
    if (!files_.project.path.empty()) {
        // A copy, because SaveProjectToPath assigns to project.path and must not be handed a
        // pointer into that same string.
        const std::string path = files_.project.path;
        const bool saved = SaveProjectToPath(path.c_str());
        IncrementUsageCounter("SaveProj");
        return saved;
    }
    const bool saved = frame_.EditorProjectSaves().SaveProjectAs();
    IncrementUsageCounter("SavePrjNew");
    return saved;
}

// Gives the folder the save dialog starts in. With the feature off that is the stored folder as it
// stands; with it on, a subfolder named after the project is created if needed.
std::string MainDialogSaveFacet::ProjectSaveFolder(const std::string& name)
{
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    char stored[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", "SaveProjectDir", music.c_str(), stored);
    std::string folder = stored;
    if (!ChooseFeatureVariant("KLANGORSvtoflderon", "KLANGORSvtoflderoff"))
        return folder;
    // The stored folder may have been deleted or lost its permissions since the last save; the
    // music folder then takes its place.
    if (!IsFolder(folder) || access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        folder = music;
    // "/Music/Demo//" becomes "/Music/Demo", while a lone "/" is kept, since stripping it would
    // leave an empty path.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string sub = folder + "/" + name;
    if (!IsFolder(sub))
        mkdir(sub.c_str(), 0777);
    return sub;
}

// The path and folder go into the dialog as suggestions and the path comes back as the user's
// choice. A cancelled dialog leaves the settings and the project's path unchanged, though the
// suggested subfolder may already exist.
bool MainDialogSaveFacet::SaveProjectAs()
{
    const std::string name = DefaultProjectName();
    std::string folder = ProjectSaveFolder(name);
    std::string path = name;
    int32_t group = 0;
    // Label and pattern are separate strings inside one array, divided by a null character; the
    // literal's own terminator supplies the empty string at the end.
    static const char kProjectFilter[] = "Klangor Audio Editor Project (.krp)\0*.krp\0";
    if (!ShowSaveFileDialog(commands_.FileCommandWindow().CommandView(), &path, "Save Project As", &folder, kProjectFilter, "krp", &group))
        return false;
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveProjectDir", GetFolderOfPath(path.c_str()).c_str());
    const bool saved = SaveProjectToPath(path.c_str());
    commands_.FileCommandWindow().AddRecentFile(path.c_str());
    IncrementUsageCounter("SaveProjAs");
    return saved;
}
