#pragma once

#include "editor/commands/effects/stream/stream_effect_operation.h"

#include <cstdint>

// The click-repair stream with its sensitivity and longest click (ms).
struct ClickRepairParams
{
    uint32_t sensitivity = 50;
    uint32_t maxLengthMs = 8;
};

class ClickRepairOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Manual Click/Pop Repair"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const ClickRepairParams* params = nullptr; // null: the defaults
};
