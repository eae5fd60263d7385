#pragma once

#include "audio/stream/stereo_pan.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <vector>

// The pan curve over a stereo sound; the stream takes a copy of the points.
class StereoPanOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Stereo Pan"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const std::vector<PositionValue>* points = nullptr; // null: no points
};
