#pragma once

// Operations that process the copy of the selection themselves, block by
// block into a new cache: the DC offset correction (two passes), the
// automatic gain control (its engine's own render) and reverse. Each replaces
// the copy only when it ran to the end: 1 on a cancel, 2 when the copy cannot
// be read or written, the copy unchanged.

#include "effects/framework/effect_operation.h"

struct AgcSettings;

class DCOffsetOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "DC Offset Correction"; }
    // Each channel's mean (summed in double, kept as a float) taken away;
    // progress 0..0.5 over the first pass, 0.5..1 over the second.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
};

class AGCOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Performing Automatic Gain Control"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    const AgcSettings* settings = nullptr; // null: the defaults (450, 2200)
};

class ReverseOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Reverse"; }
    // Reads the copy backwards a block at a time, each block turned round.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
};
