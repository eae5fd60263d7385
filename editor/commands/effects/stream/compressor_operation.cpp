/*
 * Turns the stored curve, flag and value into compressor parameters, or empties the output without
 * a curve.
 */
#include "editor/commands/effects/stream/compressor_operation.h"

#include "effects/framework/base/drc_settings.h"

void CompressorOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!settings) {
        out.Reset();
        return;
    }
    BuildCompressorParameters(settings, flag, value).CreateStream(out, input);
}
