#pragma once

// "Amplify", chain type 1: every sample times one linear gain.

#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"

class AmplifyStream : public LEffectFilterSource
{
public:
    // A gain above 1 makes the peak bound unknown (16.0).
    AmplifyStream(const LSoundSource& input, float gain);

    void Read(float* buffer, LSoundTime frames) override;

private:
    float gain_;
};

class AmplifyProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 1;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    // Index 0: a percentage as a signed 16-bit integer.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point gain (chunk 8192, 2^-24 units).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // One 4-byte float gain.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override { gain = 1.0f; }

    // The percentage shown: gain x 100 rounded up, without the float error of
    // a percentage set through SetParam.
    int32_t ShownPercent() const;

    float gain = 1.0f;
};
