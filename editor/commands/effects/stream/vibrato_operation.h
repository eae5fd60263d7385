/*
 * Binds the vibrato processor to the embedded-process template and supplies the effect's name.
 */
#pragma once

#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "effects/processors/modulation.h"

class VibratoOperation : public EmbeddedProcessOperation<VibratoProcess>
{
public:
    const char* GetName() const override { return "Vibrato"; }
};
