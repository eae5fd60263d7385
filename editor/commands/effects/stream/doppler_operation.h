/*
 * Embeds a DopplerProcess, so unlike the effect-object operations it needs no pointer.
 */
#pragma once

#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "effects/processors/doppler.h"

class DopplerOperation : public EmbeddedProcessOperation<DopplerProcess>
{
public:
    const char* GetName() const override { return "Doppler"; }
};
