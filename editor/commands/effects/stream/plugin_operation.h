#pragma once

#include "editor/commands/effects/stream/effect_object_operation.h"

#include <cstdint>

// A plug-in's stream. A plug-in that takes fewer channels than the input has
// gets the input mixed down to its count, and its output goes back to the
// input's count.
class PluginOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "VST"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t pluginChannels = 0; // 0: as many as the input has
};
