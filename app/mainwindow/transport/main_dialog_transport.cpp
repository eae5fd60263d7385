// Stopping the transport, and the project's auto-save with its backup.

#include "app/mainwindow/main_dialog.h"

#include "core/files/file_io.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"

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

int32_t MainDialog::RecordMode()
{
    return ReadSettingInt("Recorder", "Mode", 3);
}

bool MainDialog::StopTransport(bool userRequest)
{
    if (RecorderActive() || recordingInProgress) {
        const int32_t step = GuideStep();
        if (userRequest && (step == 12173 || step == 12174))
            return false;
        if (!StopRecording(userRequest))
            return false;
        if (RecordMode() == 3)
            return true;
    }
    StopPlayback();
    if (statusBar.Exists())
        statusBar.SetPartText(IdleCaption(), 0);
    UpdatePauseScrubButton();
    return true;
}

int MainDialog::AutoSaveProject()
{
    // A run nobody watches works on files already on disk; the auto-save
    // files belong to the last run a person had, and stay as they are.
    if (IsDocumentAreaHidden() || IsUnattendedRun())
        return 0;
    const std::string& a = autoSave.autoSavePath;
    const std::string& b = autoSave.backupPath;
    if (a.empty())
        return EINVAL;
    if (project.documents.empty()) {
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
    const int result = WriteProjectFile(a.c_str());
    if (result != 0)
        return result;
    if (Exists(b))
        unlink(b.c_str());
    return 0;
}
