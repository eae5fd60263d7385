#pragma once

// "Noise Gate", chain type 30: lowers the sound to a fixed attenuation while
// the blocks the consumer reads stay at or below a threshold, after a hold
// time, with linear release and attack ramps in steps of 64 frames. The
// decision is taken once per read on the block's peak in whole dB, so the
// result depends on the read size; the dialog preview and the effect
// operation build the stream through NoiseGateFilterProcess directly.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

struct NoiseGateValues
{
    LdB<signed char> threshold{-30};
    uint32_t hold = 200;   // ms
    uint32_t release = 0;  // ms
    uint32_t attack = 0;   // ms
    LdB<signed char> attenuation{LdB<signed char>::kSilence};

    bool operator==(const NoiseGateValues& o) const
    {
        return threshold.value == o.threshold.value && hold == o.hold && release == o.release &&
               attack == o.attack && attenuation.value == o.attenuation.value;
    }
};

class NoiseGateStream : public LSoundFilterSource
{
public:
    static constexpr LSoundTime kStepFrames = 64;

    NoiseGateStream(const LSoundSource& input, const NoiseGateValues& values);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    // Gain and hold counter stay as they are.
    void Seek(LSoundTime frame) override;

    float Gain() const { return gain_; }
    float ReleaseStep() const { return release_step_; }
    float AttackStep() const { return attack_step_; }
    LSoundTime HoldFrames() const { return hold_frames_; }

    // The peak p in whole dB as the gate compares it: 20 log10(p) +/- 0.5,
    // truncated; -127 for silence, at most 127.
    static int BlockLevel(float peak);

private:
    void Scale(float* buffer, LSoundTime frames, float step, bool closing);

    signed char threshold_;
    LSoundTime hold_counter_ = 0;
    LSoundTime hold_frames_;
    LSoundTime release_frames_;
    LSoundTime attack_frames_;
    float attenuation_;
    float gain_ = 1.0f;
    float release_step_;
    float attack_step_;
};

// The values as the dialog and the effect operation hand them over.
class NoiseGateFilterProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    NoiseGateValues values;
};

class NoiseGateProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 30;

    NoiseGateProcess() { SetDefaults(); }

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 5; }
    // 0 threshold and 4 attenuation (signed byte), 1 hold, 2 release, 3 attack (u32 ms).
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point threshold (8193) and attenuation (8195).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Five plain chunks: threshold amplitude, hold, release, attack, attenuation amplitude.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    void ReadLegacySettings(LSDFReader& reader, LSDFChunkIterator& it);
    int32_t GetPresetCount() const override { return 1; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override { values = NoiseGateValues{}; }

    NoiseGateValues values;
};
