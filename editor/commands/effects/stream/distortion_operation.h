/*
 * Gives the caller's effect object its name; the stream is inherited.
 */
#pragma once

#include "editor/commands/effects/stream/effect_object_operation.h"

class DistortionOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Distortion"; }
};
