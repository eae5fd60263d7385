#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

class LSoundProcess;

// An effect object's own stream; the caller owns and sets up the object.
class EffectObjectOperation : public KRStreamEffectOperation
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    LSoundProcess* effect = nullptr;
};
