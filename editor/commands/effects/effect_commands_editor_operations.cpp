/*
 * Provides the effect operations that amplify, change pitch and speed, swap in a finished result
 * or repair clipping, and repeats the amplify ones over the other open files. Some operations only
 * build a stream over their input, while others override Process and work on the cut list
 * directly. Those Process methods change the caller's audio as their last step, so a cancel or
 * failure leaves it as it was.
 */
#include "editor/commands/effects/effect_commands_editor_operations.h"

#include "audio/analysis/clip_detector.h"
#include "audio/analysis/declip_source.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/variable_resample.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/effect_commands_editor_open_files.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/filewindow/file_window.h"
#include "effects/processors/amplify.h"

#include <algorithm>
#include <limits>
#include <vector>

int32_t AmplifyPercentForGain(double gain)
{
    AmplifyProcess process;
    process.gain = static_cast<float>(gain);
    return process.ShownPercent();
}

void NamedAmplifyOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    AmplifyProcess process;
    // A percent of 150 becomes a gain of 1.5.
    process.gain = static_cast<float>(percent) / 100.0f;
    process.CreateStream(out, input);
}

void PitchSpeedProfileOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Without a profile out is emptied, so no stream from an earlier use stays behind in it.
    if (!points) {
        out.Reset();
        return;
    }
    PitchSpeedProfileProcess process;
    process.points = *points;
    process.mode = mode;
    process.stretched = 1;
    process.CreateStream(out, input);
}

int OneClickMasterOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (task && task->IsCancelled())
        return kEffectCancelled;
    if (!sound || !result)
        return kEffectFailed;
    *sound = *result;
    return 0;
}

int SegmentGainAmplifyOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    if (task && task->IsCancelled())
        return kEffectCancelled;
    const float factor = static_cast<float>(percent) / 100.0f;
    // 100 / 100 is exactly 1.0 in floating point, so the direct comparison reliably skips scaling
    // at 100 percent.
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
    std::vector<std::vector<LClipEvent>> runs(std::max<int>(1, sound->GetChannels()));
    {
        // The scan fills the first half of the progress range and the repair the second.
        LSubTaskContext scan(task, 0.0, 0.5);
        const int status = DetectClipping(task ? &scan : nullptr, input.Get(), &runs);
        if (status != 0)
            return status;
    }
    const bool clipped =
        std::any_of(runs.begin(), runs.end(), [](const auto& list) { return !list.empty(); });
    // With no clipped run in any channel the audio is kept as it is and nothing is rendered.
    if (!clipped)
        return kEffectDone;
    // The scan has already read from this stream, and the repair reads the same one, so it must go
    // back to the start.
    input->Seek(0);
    LSoundSource repaired(new LDeclipSource(input, std::move(runs)));
    LCutListAudio rendered;
    LSubTaskContext render(task, 0.5, 0.5);
    const int status = RenderStreamToAudio(task ? &render : nullptr, {&rendered, repaired.Get()});
    if (status != 0)
        return status;
    *sound = rendered;
    return kEffectDone;
}

int AmplifyOpenFiles(LTaskContext* task, const AmplifyOpenFilesJob& job)
{
    OtherOpenFilesWalk walk;
    walk.frame = job.frame;
    walk.done = job.done;
    walk.actionName = job.actionName;
    walk.usageName = job.usageName;
    walk.apply = [&job](LTaskContext* context, KRFileWindow* window) {
        KREditDocument& d = *window->Document();
        if (job.lossless) {
            // Scaling the gain keeps the length, so this branch has no new selection end to take
            // over.
            SegmentGainAmplifyOperation operation;
            operation.percent = job.percent;
            TakeSelection(&operation, d);
            return operation.ApplyToSelection(context);
        }
        NamedAmplifyOperation operation;
        // The limits keep a large value from wrapping in 16 bits: 40000 is held at 32767, where a
        // plain cast would give -25536.
        operation.percent = int16_t(std::clamp<int32_t>(job.percent, std::numeric_limits<int16_t>::min(),
                                                        std::numeric_limits<int16_t>::max()));
        operation.document = &d;
        TakeSelection(&operation, d);
        const int status = operation.ApplyToSelection(context);
        if (status == kEffectDone) {
            d.selectionEnd = operation.selectionEnd;
            window->SyncWithDocument();
        }
        return status;
    };
    return ApplyToOtherOpenFiles(task, walk);
}
