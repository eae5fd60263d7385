/*
 * Turns a noise type number from the wizard into a sequence of effect operations run on a private
 * copy of the document's sound. ProcessNoiseRemoval makes the copy and settles its range,
 * RunNoiseType picks the steps, and ApplyNoiseStep runs each on the result of the one before. The
 * KREditState carries sound and range between steps. The document is only read; the wizard's data
 * receives the copy after the whole sequence has succeeded.
 */
#include "editor/commands/effects/noise_removal.h"

#include "audio/stream/one_pole_filter.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/enhancer_operations.h"
#include "editor/commands/effects/noise_preview_page.h"
#include "editor/commands/effects/noise_reduction.h"
#include "editor/commands/effects/sound_operations.h"
#include "editor/commands/effects/stream/click_repair_operation.h"
#include "editor/commands/effects/stream/high_pass_operation.h"
#include "editor/commands/effects/stream/noise_gate_operation.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/noise_wizard_pages.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

const char* const kNoiseTypes[] = {"nil", "static", "hum", "click", "pop", "traff", "lowvol", "auto"};

// The strength of the automatic spectral subtraction is the percentile its
// noise profile is estimated at.
int SpectralStep(LTaskContext* task, uint8_t strength, KREditState* work)
{
    AutoNoiseReductionOperation operation;
    operation.percentile = strength;
    return ApplyNoiseStep(task, operation, work);
}

int ClickStep(LTaskContext* task, KREditState* work)
{
    // The operation holds only a pointer to these params, so they have to stay alive until
    // ApplyNoiseStep returns.
    const ClickRepairParams params{50, 8};
    ClickRepairOperation operation;
    operation.params = &params;
    return ApplyNoiseStep(task, operation, work);
}

// Several types share steps: 2 and 3 run the same click repair, 4 and 5 differ only in the
// percentile, and 6 adds a gain stage in front of the chain of type 1. A higher percentile gives a
// profile at least as high in each bin, so more is subtracted.
int RunNoiseType(LTaskContext* task, int32_t type, KREditState* work)
{
    switch (type) {
    case 1:
        return ProcessStaticNoiseChain(task, work);
    case 2:
    case 3:
        return ClickStep(task, work);
    case 4:
        return SpectralStep(task, 40, work);
    case 5:
        return SpectralStep(task, 70, work);
    case 6: {
        AGCOperation gain;
        const int status = ApplyNoiseStep(task, gain, work);
        return status != kEffectDone ? status : ProcessStaticNoiseChain(task, work);
    }
    case 7: {
        AINoiseReductionOperation operation;
        return ApplyNoiseStep(task, operation, work);
    }
    // Type 0 and unknown numbers count as done, so the caller still publishes its copy, with the
    // sound unchanged.
    default:
        return kEffectDone;
    }
}

} // namespace

const char* NoiseTypeName(int32_t type)
{
    if (type < 0 || type >= int32_t(std::size(kNoiseTypes)))
        return "";
    return kNoiseTypes[type];
}

void LowPassFilterOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    LowPassProcess process;
    process.frequency = cutoffHz;
    process.CreateStream(out, input);
}

// The operation borrows work->sound and changes it in place. Only the end is taken back, since a
// step may alter the length: if a range 1000..5000 comes back ending at 5200, the next step covers
// 1000..5200. After a failure the range stays as it was.
int ApplyNoiseStep(LTaskContext* task, KREffectOperation& operation, KREditState* work)
{
    operation.sound = &work->sound;
    operation.selectionStart = work->selectionStart;
    operation.selectionEnd = work->selectionEnd;
    const int status = operation.ApplyToSelection(task);
    if (status == kEffectDone)
        work->selectionEnd = operation.selectionEnd;
    return status;
}

// A step that fails does not undo the earlier ones, so `work` may be left partly processed.
// Callers must discard it unless the result is kEffectDone.
int ProcessStaticNoiseChain(LTaskContext* task, KREditState* work)
{
    int status = SpectralStep(task, 30, work);
    if (status != kEffectDone)
        return status;
    NoiseGateOperation gate;
    gate.values.threshold = LdB<signed char>(-60);
    gate.values.attenuation = LdB<signed char>(-100);
    gate.values.hold = 200;
    gate.values.release = 0;
    gate.values.attack = 0;
    status = ApplyNoiseStep(task, gate, work);
    if (status != kEffectDone)
        return status;
    HighPassOperation highPass;
    highPass.cutoffHz = 200;
    status = ApplyNoiseStep(task, highPass, work);
    if (status != kEffectDone)
        return status;
    LowPassFilterOperation lowPass;
    lowPass.cutoffHz = 1600;
    return ApplyNoiseStep(task, lowPass, work);
}

int ProcessNoiseRemoval(LTaskContext* task, KRNoiseRemovalWizardData* data, bool preview)
{
    if (task && task->IsCancelled())
        return kEffectCancelled;
    if (!data || !data->fileWindow || !data->fileWindow->Document())
        return kEffectFailed;
    const KREditDocument& d = *data->fileWindow->Document();
    auto work = std::make_unique<KREditState>();
    work->sound = d.sound;
    work->modified = 1;
    work->projectModified = 1;
    const LSoundTime length = d.sound.GetLength();
    const LSoundTime first = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime last = std::max(d.selectionStart, d.selectionEnd);
    // A selection dragged backwards is accepted because its ends were ordered above. An empty one,
    // or one reaching outside the sound, falls back to the whole sound.
    if (first >= 0 && first < last && last <= length) {
        work->selectionStart = first;
        work->selectionEnd = last;
    } else {
        work->selectionStart = 0;
        work->selectionEnd = length;
    }
    if (preview) {
        // At 44100 Hz this is 1,323,000 frames, so a selection from 100,000 to 5,000,000 is cut to
        // end at 1,423,000. The copy still holds the whole sound; only the processed range
        // shrinks. A negative rate counts as 0 and gives an empty range.
        const LSoundTime most = kNoisePreviewSeconds * LSoundTime(std::max<int32_t>(d.sound.GetRate(), 0));
        work->selectionEnd = std::min(work->selectionEnd, work->selectionStart + most);
    }
    const int status = RunNoiseType(task, data->noiseType, work.get());
    if (status != kEffectDone)
        return status; // the work copy goes, the processed sound stays as it was
    // Result and range are replaced together, so the range always describes the sound stored
    // beside it. The end is the one left by the last step, not the one chosen above.
    data->previewResult = std::make_unique<LCutListAudio>(work->sound);
    data->processedStart = work->selectionStart;
    data->processedEnd = work->selectionEnd;
    return kEffectDone;
}

void InstallNoiseRemovalSeams()
{
    SetNoiseRemovalRunner(ProcessNoiseRemoval);
    // The check answers null when the automatic type may be used, otherwise the text that says why
    // not.
    SetAutomaticNoiseTypeCheck(
        []() -> const char* { return IsOnlineSeparationAllowed() ? nullptr : kOnlineSeparationMissingText; });
    SetNoisePreviewPageFactory([](KRNoiseRemovalWizardData* data) -> std::unique_ptr<LWizardPage> {
        return std::make_unique<NoiseRemovalPreviewPage>(data);
    });
}
