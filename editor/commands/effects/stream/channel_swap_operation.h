#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

// Stereo only: any other input has no stream and the operation fails,
// leaving the sound as it was.
class ChannelSwapOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Channel Swap"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
