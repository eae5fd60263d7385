/*
 * Adds just a name; the caller must set the inherited effect pointer.
 */
#pragma once

#include "editor/commands/effects/stream/effect_object_operation.h"

class FlangerOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Flanger"; }
};
