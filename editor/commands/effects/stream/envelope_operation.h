#pragma once

#include "audio/stream/fade.h"
#include "editor/commands/effects/stream/embedded_process_operation.h"

// A gain envelope over the sound: fades and the envelope command.
class EnvelopeOperation : public EmbeddedProcessOperation<FadeEffect>
{
public:
    const char* GetName() const override { return "Envelope"; }
};
