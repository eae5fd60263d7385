#pragma once

// One-pole (6 dB per octave) low-pass and high-pass streams and the "Low
// Pass" and "High Pass" effect objects that build them.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LLowPassSource : public LSoundFilterSource
{
public:
    LLowPassSource(const LSoundSource& input, int32_t frequency);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the filter state.
    void Seek(LSoundTime frame) override;

    float Coefficient() const { return a_; }

private:
    float a_ = 0.0f;
    std::vector<float> state_;
};

// Output = input minus the low-passed signal of the previous frame.
class LHighPassSource : public LSoundFilterSource
{
public:
    LHighPassSource(const LSoundSource& input, int32_t frequency, int32_t percent = 100);

    void Read(float* buffer, LSoundTime frames) override;
    // Settles the filter by running up to 512 frames before the target
    // through Read, from whatever state it had.
    void Seek(LSoundTime frame) override;

    float Coefficient() const { return a_; }

private:
    float a_ = 0.0f;
    int32_t percent_;
    std::vector<float> state_;
};

class HighPassProcess : public LSoundProcess
{
public:
    HighPassProcess() { SetDefaults(); }

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return 6; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // The frequency from the iterator's current chunk.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    int32_t frequency = 50;
    int32_t percent = 100;
};

class LowPassProcess : public LSoundProcess
{
public:
    LowPassProcess() { SetDefaults(); }

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return 15; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // The frequency from the iterator's current chunk.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    int32_t frequency = 1600;
};
