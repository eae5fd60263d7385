/*
 * Declares a stream operation without settings of its own, so one instance behaves like another.
 */
#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

class AMRadioOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "AM Radio Effect"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};
