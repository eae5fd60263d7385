/*
 * Names the telephone effect and supplies its stream; rendering is left to the base class.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

class TelephoneOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Telephone Effect"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
