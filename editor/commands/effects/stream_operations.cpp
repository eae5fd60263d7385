/*
 * Renders effect streams over a cut list and builds three of them, each by setting up a
 * short-lived processor. Process gets its stream from WrapStream, which defaults to CreateStream,
 * and replaces the caller's sound after the render has succeeded.
 */
#include "editor/commands/effects/stream_operations.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/biquad.h"
#include "effects/processors/click_removal.h"

void KRStreamEffectOperation::WrapStream(LTaskContext*, LSoundSource& out, const LSoundSource& input)
{
    CreateStream(out, input);
}

int KRStreamEffectOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    LSoundSource input, stream;
    CreateCutListSource(input, *sound);
    WrapStream(task, stream, input);
    if (!stream.Get())
        return kEffectFailed;
    LCutListAudio rendered;
    const int status = RenderStreamToAudio(task, {&rendered, stream.Get()});
    // Leaving here keeps the caller's sound intact, since the render went to a separate cut list.
    if (status != 0)
        return status;
    *sound = rendered;
    return kEffectDone;
}

void HighPassOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    HighPassBiquadProcess(cutoffHz).CreateStream(out, input);
}

void NoiseGateOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseGateFilterProcess process;
    process.values = values;
    process.CreateStream(out, input);
}

void ClickRepairOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const ClickRepairParams defaults;
    // The reference may bind to the local defaults, sensitivity 50 and 8 ms, so it must not
    // outlive this call.
    const ClickRepairParams& p = params ? *params : defaults;
    ClickPopRemovalProcess process;
    process.sensitivity = p.sensitivity;
    process.max_length = p.maxLengthMs;
    process.CreateStream(out, input);
}
