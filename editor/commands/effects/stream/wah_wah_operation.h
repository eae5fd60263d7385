/*
 * Couples the wah-wah processor with the embedded-process template, adding just a name.
 */
#pragma once

#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "effects/processors/modulation.h"

class WahWahOperation : public EmbeddedProcessOperation<WahWahProcess>
{
public:
    const char* GetName() const override { return "Wah-Wah"; }
};
