/*
 * Gives the embedded-process template the tremolo processor and adds the name shown for it.
 */
#pragma once

#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "effects/processors/modulation.h"

class TremoloOperation : public EmbeddedProcessOperation<TremoloProcess>
{
public:
    const char* GetName() const override { return "Tremolo"; }
};
