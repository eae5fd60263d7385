#pragma once

// Plays a resampled stream at the original stream's rate, so pitch and speed
// change together (the Pitch Shifter effect).

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

// Format fields come from `original`; everything else goes to `played`.
class LRateRelabelSource : public LSoundFilterSource
{
public:
    LRateRelabelSource(const LSoundSource& original, const LSoundSource& played);
    void Read(float* buffer, LSoundTime frames) override;
};

// "Pitch Shifter", chain type 13: factor 2 sounds an octave higher at double
// speed. Factors below 0.1 count as 0.1.
class PitchShifterProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 13;

    PitchShifterProcess(double factor, uint8_t flag) : factor(factor), flag(flag) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    // The factor as a double.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // The factor as f32 (chunk 8192); the flag is not written.
    void WriteSettings(LSDFWriter& writer) const override;
    // A factor chunk too short for its value gives 0.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // The factor from the current chunk.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    // Leaves the values as they are: only the factory sets them.

    // The rate the input is resampled to before it is relabelled.
    static int32_t ResampledRate(int32_t rate, double factor);

    double factor;
    uint8_t flag;
};
