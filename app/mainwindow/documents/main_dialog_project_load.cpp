// Loading projects: Load Project with its dispatch to the two imports, the
// reader's progress task, crash recovery's loader and the project's windows.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/documents/project_load_task.h"
#include "app/mainwindow/documents/shown_cmdline_dialogs.h"
#include "audio/analysis/analyzer_registry.h"
#include "editor/projects/layron_import_dialog.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdlib>
#include <cstring>

namespace {

// Replaces the open project with one read from disk, or imported when the extension is .aup or
// .lyrp. LoadProject closes the old project, fills the files facet's project through a task, and
// only then opens windows for its documents and applies its editing mode and bookmark list. Crash
// recovery fills the same project without progress or messages and leaves the windows to a
// separate OpenProjectWindows call. A reader that fails has its partial project replaced by an
// empty one, so no later step meets half-read documents.
constexpr char kProductCaption[] = "Klangor Audio Editor";

void RecordLoadFailure(const char* what)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", what);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
}

// The extension from the last '.', compared exactly: ".AUP" is no import.
bool HasExtension(const char* path, const char* extension)
{
    const char* dot = strrchr(path, '.');
    return dot && strcmp(dot, extension) == 0;
}

// Unset, empty and "0" are off and any other text is on, "00" included.
bool SettingIsOn(const char* name)
{
    char text[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "", text);
    return text[0] != 0 && strcmp(text, "0") != 0;
}

// Clears the loading flag on every way out.
struct LoadingFlag
{
    // The flag belongs to the caller and must outlive this object.
    explicit LoadingFlag(bool* flag) : flag_(flag) { *flag_ = true; }
    ~LoadingFlag() { *flag_ = false; }
    bool* flag_;
};

} // namespace

std::unique_ptr<KRProjectLoadTask> MainDialogSaveFacet::MakeProjectLoadTask(const ProjectLoadRequest& request)
{
    return std::make_unique<KRProjectLoadTask>(&window_, request);
}

// Reads an auto-saved project in the calling thread. It opens no windows and shows no error: the
// caller learns from the result whether to go on to OpenProjectWindows or try another file. A null
// path is passed on as an empty one.
bool MainDialogCmdlineFacet::LoadRecoveryProject(const char* path)
{
    LNullTaskContext silent;
    ProjectLoadRequest request;
    request.path = path ? path : "";
    request.project = &facets_.files.project;
    request.autoSave = true;
    if (ReadProjectFile(&silent, request) == kProjectWritten)
        return true;
    // The backup is tried next: nothing of this file may stay beside it.
    facets_.files.project = KRProject();
    return false;
}

bool ShownCmdlineDialogs::LoadRecoveryProject(const char* path)
{
    return cmdline_.LoadRecoveryProject(path);
}

void ShownCmdlineDialogs::OpenProjectWindows()
{
    cmdline_.OpenProjectWindows();
}

void MainDialogCmdlineFacet::OpenProjectWindows()
{
    // Arranging after every window would move the ones placed before it.
    char arrange[kSettingTextSize] = {};
    // The user's value is kept as text and written back after the loop. A return added in between
    // would leave automatic arranging switched off for good.
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "0");
    // A copy of the list, so the loop does not depend on the project's own vector staying
    // unchanged while windows are attached.
    const std::vector<KREditDocumentPtr> documents = facets_.files.project.documents;
    bool first = true;
    int32_t group = -1;
    for (const KREditDocumentPtr& document : documents) {
        if (!document)
            continue;
        // Documents with the same index share a container as long as they follow one another:
        // indexes 0, 0, 1 make two containers, but 0, 1, 0 make three. The first flag covers a
        // leading document whose index is -1, the same as the starting group.
        if (first || document->projectIndex != group)
            facets_.files.CreateTabContainer();
        first = false;
        group = document->projectIndex;
        // The index has served its purpose once the document is placed, so it goes back to -1.
        document->projectIndex = -1;
        auto window = std::make_unique<KRFileWindow>(window_.view.get(), nullptr, nullptr);
        window->document = document;
        // Gives the document its first undo state, project regions included, before its window is
        // attached.
        document->PushUndoState("Load File", false, &facets_.files.project.regions);
        documents_.AttachFileWindow(std::move(window));
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", arrange);
}

bool MainDialogSaveFacet::LoadProject(const char* path)
{
    if (!path || !*path)
        return false;
    // Tested before CloseProject, so that a second request cannot close the project the first one
    // is still filling.
    if (projectLoading) {
        LMessageBox box(commands_.FileCommandWindow().CommandView(),
                        "Klangor does not support to open two or more projects at the same time. Please open new "
                        "project after previous one is loaded",
                        "Information");
        snprintf(box.button1, sizeof box.button1, "%s", "OK");
        box.Show();
        return false;
    }
    // When the old project is not closed, the load ends here, before the new file is touched.
    if (!facets_.fileCommands.CloseProject())
        return false;
    ResetAnalyzerFlags();
    {
        // The flag covers reading only. It is cleared at the end of this block, before any windows
        // are opened.
        LoadingFlag loading(&projectLoading);
        if (HasExtension(path, ".aup")) {
            const int result = RunAudacityImport(path);
            if (result == kProjectFailed) {
                files_.project = KRProject();
                RecordLoadFailure("LoadAuProj");
                return false;
            }
            if (result == kProjectWritten)
                IncrementUsageCounter("LoadAuProj");
        } else if (HasExtension(path, ".lyrp")) {
            const int result = RunLayronImport(path);
            // A negative result means the import type dialog was declined: nothing was read, so
            // nothing is reset or recorded.
            if (result < 0)
                return false;
            if (result == kProjectFailed) {
                files_.project = KRProject();
                RecordLoadFailure("LoadLYProj");
                return false;
            }
            if (result == kProjectWritten)
                IncrementUsageCounter("LoadLYProj");
        } else {
            ProjectLoadRequest request;
            request.path = path;
            request.project = &files_.project;
            request.autoSave = false;
            std::unique_ptr<KRProjectLoadTask> task = tasks_->MakeProjectLoadTask(request);
            task->RunWithProgress(commands_.FileCommandWindow().CommandView());
            const int result = task->result;
            // The result has been copied out by now; the task goes before the project it was
            // filling may be replaced.
            task.reset();
            if (result != kProjectWritten) {
                // What a failed or cancelled read made is never shown: it goes
                // now, so the next close has nothing unseen to ask about.
                files_.project = KRProject();
            }
            // Cancelling is the user's choice, so it ends without an error box or a failure
            // record.
            if (result == kProjectCancelled)
                return false;
            if (result != kProjectWritten) {
                RecordLoadFailure("LoadProject");
                ShowErrorBox(commands_.FileCommandWindow().CommandView(),
                             "Klangor Audio Editor cannot load the project. The project may be corrupted or damaged. "
                             "Please try again.",
                             kProductCaption);
                return false;
            }
        }
    }
    facets_.cmdline.Dialogs().OpenProjectWindows();
    // Has to follow the window opening, since it walks the open windows to bring their views and
    // selections in line with the mode.
    facets_.life.SetLosslessMP3Mode(files_.project.losslessMode);
    if (files_.project.CountBookmarks() != 0 && files_.project.bookmarkListShown)
        facets_.regions.ShowBookmarkList();
    // One arrangement for all the windows, as OpenProjectWindows held automatic arranging off
    // while it attached them.
    facets_.layout.RequestArrange();
    facets_.fileCommands.UpdateProjectTitle();
    frame_.EditorViews().UpdateFileDependentViews(false);
    commands_.FileCommandWindow().AddRecentFile(path);
    IncrementUsageCounter("LdProject");
    // Playback comes last, when windows, mode and views are in place.
    if (SettingIsOn("PlayWhenOpen"))
        host_.Play(-1);
    return true;
}

int MainDialogSaveFacet::RunAudacityImport(const char* path)
{
    AupImportRequest request;
    request.project = &files_.project;
    request.path = path ? path : "";
    KRAupImportTask task(&window_, request);
    task.RunWithProgress(commands_.FileCommandWindow().CommandView());
    return task.result;
}

// Returns the task's result, or -1 when the dialog is declined, which LoadProject checks before it
// looks at the other results.
int MainDialogSaveFacet::RunLayronImport(const char* path)
{
    if (!RunLayronImportTypeDialog(commands_.FileCommandWindow().CommandView()))
        return -1;
    LayronImportRequest request;
    request.project = &files_.project;
    request.path = path ? path : "";
    // The type and the MIDI choice are read from the settings after the dialog has been accepted,
    // as the dialog itself returns only yes or no.
    char type[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", "LayronImportType", "0", type);
    // Text that does not start with a number gives 0, the same as the default.
    request.type = uint32_t(strtoul(type, nullptr, 10));
    request.renderMidi = SettingIsOn("LayronImportMidi");
    KRLayronImportTask task(&window_, request);
    task.RunWithProgress(commands_.FileCommandWindow().CommandView());
    return task.result;
}
