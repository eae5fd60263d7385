// Stopping the transport, and the project's auto-save with its backup.

#include "app/mainwindow/frame/main_dialog_frame_facet.h"

#include "app/mainwindow/documents/project_file_writer.h"
#include "core/files/file_io.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "editor/files/file_names.h"
#include "toolkit/window/frames/main_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

} // namespace

int32_t MainDialogFrameFacet::RecordMode()
{
    return ReadSettingInt("Recorder", "Mode", 3);
}

bool MainDialogFrameFacet::StopTransport(bool userRequest)
{
    if (host_.RecorderActive() || recordingInProgress) {
        const int32_t step = host_.GuideStep();
        if (userRequest && (step == 12173 || step == 12174))
            return false;
        if (!host_.StopRecording(userRequest))
            return false;
        if (RecordMode() == 3)
            return true;
    }
    host_.StopPlayback();
    if (window_.statusBar.Exists())
        window_.statusBar.SetPartText(IdleCaption(), 0);
    host_.UpdatePauseScrubButton();
    return true;
}

int MainDialogFrameFacet::AutoSaveProject()
{
    // A run nobody watches works on files already on disk; the auto-save
    // files belong to the last run a person had, and stay as they are.
    if (documents_.IsDocumentAreaHidden() || IsUnattendedRun())
        return 0;
    const std::string& a = autoSave.autoSavePath;
    const std::string& b = autoSave.backupPath;
    if (a.empty())
        return EINVAL;
    if (frame_.EditorProject().GetProject()->documents.empty()) {
        if (Exists(a) && autoSave.overwriteAllowed)
            unlink(a.c_str());
        return 0;
    }
    bool moved = false;
    const bool backupThere = Exists(b);
    if (Exists(a) && !backupThere) {
        if (rename(a.c_str(), b.c_str()) == 0)
            moved = true;
        else if (errno == EXDEV && CopyFileReplacing(a.c_str(), b.c_str()))
            moved = unlink(a.c_str()) == 0;
    }
    if (backupThere || (Exists(a) && !moved)) {
        // An earlier run's backup stays until overwriting is allowed.
        if (!autoSave.overwriteAllowed)
            return EEXIST;
        if (Exists(a) && unlink(a.c_str()) != 0)
            return errno;
    }
    const int result = projectWriter_->WriteProjectFile(a.c_str());
    if (result != 0)
        return result;
    if (Exists(b))
        unlink(b.c_str());
    return 0;
}
