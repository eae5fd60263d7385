#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

struct LEQCurve;

// The equaliser curve's response at the input's rate. No curve, no stream.
class EqualizeOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Equalizing"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const LEQCurve* curve = nullptr;
};
