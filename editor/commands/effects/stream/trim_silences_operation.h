#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "effects/processors/silence_tools.h"

#include <cstdint>

// Trims the silences of the copy in place by the settings.
class TrimSilencesOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return autoTrim ? "Auto Trim" : "Trim Silences"; }
    // The status of the trim; 2 without settings.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    AutoTrimSettings* settings = nullptr;
    uint8_t autoTrim = 0;
};
