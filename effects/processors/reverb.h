#pragma once

// "Reverb", chain type 8: eight parallel damped comb filters and four series
// all-passes per side, the right side's lines 23 samples longer than the
// left's, with separate wet and dry levels. The tail ends with the input.

#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"

#include <cstdint>
#include <vector>

struct ReverbComb
{
    float feedback = 0;
    float store = 0; // the low-pass filter's state
    float damp1 = 0, damp2 = 0;
    int32_t size = 0;
    int32_t index = 0;
    std::vector<float> buffer;
};

struct ReverbAllpass
{
    float feedback = 0.5f;
    std::vector<float> buffer;
    int32_t size = 0;
    int32_t index = 0;
};

class ReverbStream : public LEffectFilterSource
{
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;

    // decay_ms sets the comb feedback, diffusion_percent the damping; wet_db
    // and dry_db are whole decibels.
    ReverbStream(const LSoundSource& input, uint32_t decay_ms, uint8_t diffusion_percent, int8_t wet_db,
                 int8_t dry_db);

    // Any number of frames: longer reads are worked in blocks of 8192.
    void Read(float* buffer, LSoundTime frames) override;
    // Clears the delay lines and runs up to 8192 frames before `frame` through
    // them again, so the reverberation of what came before is there.
    void Seek(LSoundTime frame) override;

    const ReverbComb& Comb(int bank, int i) const { return combs_[bank][i]; }
    const ReverbAllpass& Allpass(int bank, int i) const { return allpasses_[bank][i]; }
    float RoomSize() const { return room_size_; }
    float Wet() const { return wet_; }
    float Dry() const { return dry_; }

private:
    void Reset();
    // One block of at most 8192 frames, in place.
    void Process(float* buffer, LSoundTime frames);

    uint32_t decay_;
    uint8_t diffusion_;
    int8_t wet_db_, dry_db_;
    float input_gain_ = 0, room_size_ = 0, damp_ = 0, wet_ = 0, wet1_ = 0, wet2_ = 0, dry_ = 0;
    ReverbComb combs_[2][kCombs];
    ReverbAllpass allpasses_[2][kAllpasses];
    std::vector<float> scratch_;
    std::vector<float> in_[2], out_[2];
};

class ReverbProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 8;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 4; }
    // 0 a u32, 1 a u8, 2 and 3 signed bytes of dB.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // Wet and dry are stored as linear factors.
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point wet and dry (2^-24 units).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Decay, diffusion, wet and dry as whole linear amplitudes from four
    // 4-byte chunks in a row; one that cannot be read repeats the one before.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    // "Error" for an index it does not have.
    void GetPresetName(int32_t index, char* name) const override;
    // Also sets wet and dry to 0 dB.
    void ApplyPreset(int32_t index) override;
    // Decay and diffusion decide; wet and dry are not compared.
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    uint32_t decay = 100;   // ms
    uint8_t diffusion = 20; // percent
    int8_t wet = 0;         // dB, -127 off
    int8_t dry = 0;         // dB, -127 off
};
