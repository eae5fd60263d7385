/*
 * Names an effect-object operation; the inherited CreateStream does the work.
 */
#pragma once

#include "editor/commands/effects/stream/effect_object_operation.h"

class DeesserOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "De-esser..."; }
};
