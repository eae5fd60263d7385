#pragma once

#include "editor/commands/effects/stream/embedded_process_operation.h"
#include "effects/processors/flanger.h"

// The flanger without a sweep: a fixed comb of the delay (ms) and gain (%)
// the caller stores in it.
class PhaserOperation : public EmbeddedProcessOperation<FlangerProcess>
{
public:
    PhaserOperation();
    const char* GetName() const override { return "Phaser"; }
};
