#pragma once

// "Delay" (chain type 40) adds up to five copies of the dry input at multiples
// of one time, each the gain times the one before; "Echo" (chain type 3)
// feeds its output back through one delay line. Both streams end with their
// input: repeats after its end are cut off.

#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"
#include "effects/processors/float_ring.h"

#include <cstdint>

class DelayStream : public LEffectFilterSource
{
public:
    // gain is held within 1..100 %, repeats within 1..5, time within 1..4000 ms.
    DelayStream(const LSoundSource& input, int32_t gain_percent, int32_t repeats, int64_t time_ms);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the ring so no old repeat is heard; the write index goes on.
    void Seek(LSoundTime frame) override;

    // Interleaved samples between repeats.
    int64_t DelaySamples() const { return delay_; }
    int64_t RingLength() const { return length_; }
    int32_t ActiveTaps() const { return active_; }
    float TapGain(int32_t k) const { return taps_[k - 1]; }

private:
    float taps_[5] = {};
    int32_t active_;
    int64_t delay_;
    int64_t length_;
    LFloatRing ring_;
    int64_t write_ = 0;
};

class EchoStream : public LEffectFilterSource
{
public:
    // time is held within 1..4000 ms and gain within 1..99 %: a gain of 100 %
    // or more would grow without end into inf and NaN.
    EchoStream(const LSoundSource& input, int32_t gain_percent, int64_t time_ms);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the ring; the write index goes on.
    void Seek(LSoundTime frame) override;

    int64_t RingLength() const { return length_; }
    float Gain() const { return gain_; }

private:
    float gain_;
    int64_t length_;
    LFloatRing ring_;
    int64_t write_ = 0;
};

class DelayProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 40;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    // Holds gain, repeats and time within their ranges.
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 3; }
    // Each a 32-bit integer; the time is widened with its sign.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Gain, repeats, time from three 4-byte chunks in a row; one that cannot
    // be read takes the value before it.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    int32_t gain = 50; // percent
    int32_t repeats = 1;
    int64_t time = 1000; // ms
};

class EchoProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 3;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    // Holds the time within its range; the gain is copied as it is.
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Gain and time from two 4-byte chunks in a row.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    int32_t gain = 50;   // percent of the output fed back
    int64_t time = 1000; // ms
};
