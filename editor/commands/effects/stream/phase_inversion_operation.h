/*
 * Declares an operation without settings; the output is emptied when the input is not stereo.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

class PhaseInversionOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "L/R Channel Phase Inversion"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
