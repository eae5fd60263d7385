#pragma once

// "Pitch Shifter", chain type 14: the resampling pitch shifter of type 13
// followed by a speed change that brings the duration back, so only the pitch
// moves. And the vocal reduction object behind the Reduce Vocals operations.

#include "audio/stream/sound_process.h"
#include "audio/stream/vocal_reduction.h"

#include <cstdint>

class PitchShiftProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 14;

    PitchShiftProcess(double ratio = 1.0, uint8_t option = 0) : ratio(ratio), option(option) {}

    // Raises a ratio below 0.1 to 0.1, here as in the stream.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    // The ratio as a double.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // The ratio as f32 (chunk 8192); the option is not written.
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Older files keep the ratio one chunk further on.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    // Ratio 1.0, option 0 (the factory gives option 1).
    void SetDefaults() override;

    // The speed-change factor after the resampler: trunc(rate / ratio) / rate.
    static double SpeedFactor(int32_t rate, double ratio);

    double ratio;
    uint8_t option;
};

class ReduceVocalsProcess : public LSoundProcess
{
public:
    // The spectral stream over a stereo input; any other input comes back
    // unchanged.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    VocalReductionSettings settings;
};

// Fills the process from section "RemVocal": "PanPos" 0, "PanWidth" 10,
// "VocalLevel" -35 (held to -127 .. 127), "BassLimit" 120.
void LoadReduceVocalsSettings(ReduceVocalsProcess& process);
