/*
 * Holds the amplify and clip-repair operations and the walk that amplifies the open files in
 * all-files mode. An operation either scales the gain of the cut list, wraps its input in an
 * amplifying stream, or renders a repaired copy. AmplifyOpenFiles runs one undo transaction per
 * window: undo point, operation on the selection, then commit or revert. The window list stays
 * locked during the walk.
 */
#include "editor/commands/effect_commands_editor_operations.h"

#include "audio/analysis/clip_detector.h"
#include "audio/analysis/declip_source.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/amplify.h"

#include <algorithm>
#include <limits>
#include <vector>

// Asking the process itself keeps the percentage the same as the one Amplify shows for that gain.
int32_t AmplifyPercentForGain(double gain)
{
    AmplifyProcess process;
    process.gain = static_cast<float>(gain);
    return process.ShownPercent();
}

void NamedAmplifyOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    AmplifyProcess process;
    // The percentage is a plain factor: 150 gives a gain of 1.5, and 100 leaves the level as it
    // is.
    process.gain = static_cast<float>(percent) / 100.0f;
    process.CreateStream(out, input);
}

int SegmentGainAmplifyOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    if (task && task->IsCancelled())
        return kEffectCancelled;
    const float factor = static_cast<float>(percent) / 100.0f;
    // A factor of 1 leaves the list untouched; another factor changes its gain without rendering
    // audio.
    if (factor != 1.0f)
        sound->ScaleGain(factor);
    return kEffectDone;
}

int RemoveClippingOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    LSoundSource input;
    CreateCutListSource(input, *sound);
    if (input.IsEmpty())
        return kEffectFailed;
    // One list of clipped runs per channel, with at least one list even if the sound reports no
    // channels.
    std::vector<std::vector<LClipEvent>> runs(std::max<int>(1, sound->GetChannels()));
    {
        // The scan takes the first half of the progress and the render the second. Both get a null
        // context when there is no task.
        LSubTaskContext scan(task, 0.0, 0.5);
        const int status = DetectClipping(task ? &scan : nullptr, input.Get(), &runs);
        if (status != 0)
            return status;
    }
    const bool clipped =
        std::any_of(runs.begin(), runs.end(), [](const auto& list) { return !list.empty(); });
    // Nothing clipped counts as done, and the sound keeps its segments without a render.
    if (!clipped)
        return kEffectDone;
    // The scan has read the stream, so it goes back to the first frame before the repair plays it.
    input->Seek(0);
    LSoundSource repaired(new LDeclipSource(input, std::move(runs)));
    LCutListAudio rendered;
    // Rendering goes to a separate list, so a cancel or failure here leaves the sound as it was.
    LSubTaskContext render(task, 0.5, 0.5);
    const int status = RenderStreamToAudio(task ? &render : nullptr, {&rendered, repaired.Get()});
    if (status != 0)
        return status;
    *sound = rendered;
    return kEffectDone;
}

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
    // The room is tested in the working folder, not in the folder of the document's own file.
    char folder[260];
    GetWorkingFolder(folder);
    return window->HasEnoughDiskSpace(folder,
                                      "The current action cannot be performed because you have very low "
                                      "free disk space. Please try making more space by removing unwanted "
                                      "files then try again.");
}

void TakeSelection(KREffectOperation* operation, KREditDocument& d)
{
    operation->sound = &d.sound;
    // A selection may be stored backwards: a start of 900 and an end of 200 are passed on as 200
    // to 900.
    operation->selectionStart = std::min(d.selectionStart, d.selectionEnd);
    operation->selectionEnd = std::max(d.selectionStart, d.selectionEnd);
    operation->firstChannel = d.firstChannel;
    operation->lastChannel = d.lastChannel;
    operation->channelMode = d.channelMode;
}

} // namespace

// Returns 2 without a frame or outside all-files mode, 1 on a cancel, and 0 after the full walk,
// even if some windows were skipped or reverted.
int AmplifyOpenFiles(LTaskContext* task, const AmplifyOpenFilesJob& job)
{
    KREditorFrame* frame = job.frame;
    if (!frame || !frame->IsAllFilesSelected())
        return 2;
    frame->LockFileWindowList();
    // The destructor unlocks the list on each way out, including the early returns on a cancel.
    struct Release
    {
        KREditorFrame* frame;
        ~Release() { frame->UnlockFileWindowList(); }
    } release{frame};
    for (const std::vector<KRFileWindow*>& container : frame->FileWindowsByContainer()) {
        if (container.empty())
            continue;
        // Windows share their container's progress evenly: with 4 of them, the third starts at
        // 0.5. Skipped windows move the position on too.
        const double step = 1.0 / double(container.size());
        double position = 0.0;
        for (KRFileWindow* window : container) {
            if (!HoldsAudio(window) || window == job.done || !HasRoomForEdit(window)) {
                position += step;
                continue;
            }
            KREditDocument& d = *window->Document();
            // Has to run before TakeSelection, which copies the selection bounds into the
            // operation.
            SelectAllIfEmpty(window);
            char text[600];
            FormatToBuffer(text, sizeof text, "Applying to %s", GetFileNamePart(d.Path()));
            if (task) {
                task->SetStatusText(text, 0);
                if (task->IsCancelled())
                    return 1;
            }
            LSubTaskContext part(task, position, step);
            LTaskContext* context = task ? static_cast<LTaskContext*>(&part) : nullptr;
            // A window of a tab that is not shown has no view in the tree:
            // the transaction's steps run here without its usability test.
            if (!frame->CreateUndoPoint(window, job.actionName, true, true, context)) {
                frame->RevertUncommittedEdit(window);
                position += step;
                continue;
            }
            int status;
            if (job.lossless) {
                SegmentGainAmplifyOperation operation;
                operation.percent = job.percent;
                TakeSelection(&operation, d);
                status = operation.ApplyToSelection(context);
            } else {
                NamedAmplifyOperation operation;
                // The operation holds its percentage in 16 bits, so 40000 is limited to 32767 and
                // does not wrap to a negative value.
                operation.percent = int16_t(std::clamp<int32_t>(
                    job.percent, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
                operation.document = &d;
                TakeSelection(&operation, d);
                status = operation.ApplyToSelection(context);
                if (status == kEffectDone) {
                    // The operation worked on a copy of the bounds, so the end it leaves is
                    // written back to the document before the window is synchronized.
                    d.selectionEnd = operation.selectionEnd;
                    window->SyncWithDocument();
                }
            }
            // FinishEditAction runs only after a finished operation. If either one does not
            // succeed, the edit is reverted and not counted.
            const bool committed = status == kEffectDone && frame->FinishEditAction(window, context);
            if (committed)
                IncrementUsageCounter(job.usageName);
            else
                frame->RevertUncommittedEdit(window);
            // Comes after the revert, so the cancelled file is restored while files committed
            // earlier keep their change. A plain failure lets the walk go on to the next window.
            if (status == kEffectCancelled)
                return 1;
            position += step;
        }
    }
    return 0;
}
