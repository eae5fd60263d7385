/*
 * Repeats one effect over the open files, leaving out the window already done and those that are
 * closing, without audio or short of disk space. Each remaining file goes through an undo point,
 * the effect, and then either a finished edit or a revert. The window list stays locked
 * throughout, and a local object's destructor unlocks it on every return path.
 */
#include "editor/commands/effects/effect_commands_editor_open_files.h"

#include "audio/storage/cache_ids.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"

#include <vector>

namespace {

// The walk's tests hold for windows of tabs not shown too.
bool HoldsAudio(const KRFileWindow* window)
{
    if (!window || window->closing || !window->Document())
        return false;
    const LCutListAudio& sound = window->Document()->sound;
    return sound.SegmentCount() > 0 && sound.GetLength() != 0;
}

bool HasRoomForEdit(KRFileWindow* window)
{
    std::string folder = GetWorkingFolder();
    return window->HasEnoughDiskSpace(folder.c_str(),
                                      "The current action cannot be performed because you have very low "
                                      "free disk space. Please try making more space by removing unwanted "
                                      "files then try again.");
}

} // namespace

int ApplyToOtherOpenFiles(LTaskContext* task, const OtherOpenFilesWalk& walk)
{
    KREditorFrame* frame = walk.frame;
    if (!frame || !frame->EditorWindowScope().IsAllFilesSelected() || !walk.apply)
        return 2;
    frame->EditorDocuments().LockFileWindowList();
    struct Release
    {
        KREditorFrame* frame;
        ~Release() { frame->EditorDocuments().UnlockFileWindowList(); }
    } release{frame};
    for (const std::vector<KRFileWindow*>& container : frame->EditorDocuments().FileWindowsByContainer()) {
        if (container.empty())
            continue;
        // Each window of a container has an equal share of the progress range. With 4 windows a
        // share is 0.25, and the second one handled starts at 0.25.
        const double step = 1.0 / double(container.size());
        double position = 0.0;
        for (KRFileWindow* window : container) {
            // HoldsAudio must come first because it rejects null windows, which HasRoomForEdit
            // would dereference. The disk test comes last, so it is not made for files that are
            // skipped anyway.
            if (!HoldsAudio(window) || window == walk.done || !HasRoomForEdit(window))
                continue;
            KREditDocument& d = *window->Document();
            // As for the active file: nothing selected means the whole file.
            SelectAllIfEmpty(window);
            char text[600];
            FormatToBuffer(text, sizeof text, "Applying to %s", GetFileNamePart(d.Path()));
            if (task) {
                task->SetStatusText(text, 0);
                if (task->IsCancelled())
                    return 1;
            }
            LSubTaskContext part(task, position, step);
            // Without a task the callback receives null, not the wrapper, so every apply function
            // has to accept a null context.
            LTaskContext* context = task ? static_cast<LTaskContext*>(&part) : nullptr;
            // A window of a tab that is not shown has no view in the tree, so
            // the transaction's steps run here without its usability test.
            if (!frame->CreateUndoPoint(window, walk.actionName, true, true, context)) {
                frame->RevertUncommittedEdit(window);
                return 1;
            }
            const int status = walk.apply(context, window);
            // The edit is finished only after the effect succeeded. If finishing fails, the file
            // is reverted and not counted, and the walk continues.
            const bool committed = status == 0 && frame->FinishEditAction(window, context);
            if (committed)
                IncrementUsageCounter(walk.usageName);
            else
                frame->RevertUncommittedEdit(window);
            // Tested after the revert, so a file cancelled halfway is put back before the walk
            // stops.
            if (status == 1)
                return 1;
            position += step;
        }
    }
    return 0;
}
