#pragma once

// The dynamic range compression settings the curve compressor dialogs and
// the compression operation share, read from the section "DRCSettings" (or
// the defaults), and the curve compressor stream built from them.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "effects/processors/curve_compressor.h"

#include <cstdint>

extern const char* const kDRCSettingsSection;

class DRCSettingsProcess : public LSoundProcess
{
public:
    // curve is not owned and must outlive the streams made. extraWord (may
    // be null: 0) is the output attenuation in dB as the bits of a float,
    // used when makeup gain is on.
    DRCSettingsProcess(const DRCCurve* curve, bool makeupGainDefault, const uint32_t* extraWord,
                       bool useDefaults);

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    uint8_t rmsResponse = 1;
    int32_t attack = 20;      // ms, 0..1000
    int32_t release = 500;    // ms, 0..5000
    int32_t lookAhead = 0;    // ms, 0..100
    int32_t rmsWindow = 20;   // ms, 10..50
    LdB<signed char> lowBand; // -20..20 dB each
    LdB<signed char> midBand;
    LdB<signed char> highBand;
    const DRCCurve* curve;
    uint8_t reserved = 0;
    uint8_t makeupGain;
    uint32_t extraWord;
};

// The compressor's effect object for a run: the curve, the stored settings,
// makeup gain on by default when flag is set, and value the output
// attenuation in dB as the bits of a float.
DRCSettingsProcess BuildCompressorParameters(const DRCCurve* settings, uint8_t flag, int32_t value);
