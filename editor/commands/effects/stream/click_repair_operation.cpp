/*
 * Builds the click-removal stream from the caller's parameters, read through the pointer at this
 * moment, or from local defaults when it is null.
 */
#include "editor/commands/effects/stream/click_repair_operation.h"

#include "effects/processors/click_removal.h"

void ClickRepairOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const ClickRepairParams defaults;
    const ClickRepairParams& p = params ? *params : defaults;
    ClickPopRemovalProcess process;
    process.sensitivity = p.sensitivity;
    process.max_length = p.maxLengthMs;
    process.CreateStream(out, input);
}
