#pragma once

// "Distortion", chain type 5: a three-segment odd-symmetric transfer curve
// (slopes k1, k2, k3 bending at 0.25 x level and at level) mixed with the dry
// signal. The AM Radio and Telephone effects end with it.

#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"

class DistortionStream : public LEffectFilterSource
{
public:
    // gain: percent of the distorted signal in the output.
    DistortionStream(const LSoundSource& input, double degree, float level, uint32_t gain);

    void Read(float* buffer, LSoundTime frames) override;

    // The transfer curve alone.
    float Shape(float x) const;

    float t1, t2, k1, k2, k3, c2, c3;

private:
    float dry_;
    float wet_;
};

class DistortionProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 5;

    // What the chain reader makes: degree, level and gain from the settings
    // store ("Distortion"/"DistortionDegree", "DistortionLevel",
    // "DistortionGain", where the Distortion command stores them). A value an
    // older build left under "Settings" is moved there when first read.
    static DistortionProcess* CreateFromSettings();

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    // Degree and level; the gain is not a parameter.
    int32_t GetParamCount() const override { return 2; }
    // 0: a double percent of degree; 1: a signed byte of dB.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // Degree and level; the gain is not written.
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point level (chunk 8193, 2^-17 units).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // The degree from the first chunk, the level from the next.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    // The level in whole dB as shown (-127 for silence).
    int32_t ShownLevel() const;

    double degree = 0.5; // 0 to 1
    float level = 0.1f;  // amplitude where the curve bends hardest
    uint32_t gain = 100; // percent of the distorted signal
};
