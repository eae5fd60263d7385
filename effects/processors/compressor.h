#pragma once

// "Compressor", chain type 2: measures every 20 ms block in whole decibels,
// looks the level up in a 256-entry gain table built from threshold, ratio
// and limit, limits how fast the gain falls and rises, and ramps the gain
// linearly over the block. The normalising and mastering tools build it too.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <vector>

class CompressorStream : public LSoundFilterSource
{
public:
    // The largest sample the stream may deliver.
    static constexpr float kPeakBound = 31.999992f;
    static constexpr int32_t kBlockMs = 20;
    static constexpr LSoundTime kMaxBlockFrames = 4096;

    CompressorStream(const LSoundSource& input, LdB<signed char> threshold, double factor,
                     LdB<signed char> limit, int32_t attack, int32_t release);

    void Read(float* buffer, LSoundTime frames) override;
    // The input's position less the two blocks read ahead.
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    LSoundTime BlockFrames() const { return block_; }
    int32_t AttackMs() const { return attack_; }
    int32_t ReleaseMs() const { return release_; }
    // Entry i is the linear gain for a block level of (i - 128) dB.
    const float* GainTable() const { return table_; }
    // 10 log10(2m) of the block's mean square m, truncated; -127 for silence.
    LdB<signed char> BlockLevel(const float* block) const;
    // The table's gain for a level in whole dB.
    LdB<signed char> TableGain(LdB<signed char> level) const;

private:
    void Refill();
    void ReadBlock(float* into);

    float table_[256];
    LSoundTime block_;
    LSoundTime position_; // frames of the current block already delivered
    std::vector<float> current_;
    std::vector<float> lookahead_;
    float start_gain_ = 0.0f;
    float target_gain_ = 0.0f;
    float gain_ = 0.0f;
    float increment_ = 0.0f;
    bool priming_ = true;
    int32_t attack_;
    int32_t release_;
    LdB<signed char> previous_level_{0};
    LdB<signed char> previous_gain_{0};
};

class CompressorProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 2;

    struct Preset
    {
        float ratio; // the parameter, not the factor
        LdB<signed char> threshold;
        LdB<signed char> limit;
        int64_t attack;
        int64_t release;
        char name[kPresetNameSize];
    };

    CompressorProcess() { SetDefaults(); }

    // The input itself when bypassed, or when threshold and limit are at 0 dB
    // or above and the factor is exactly 1.0 (Ratio 0).
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 5; }
    // 0 threshold (signed byte), 1 Ratio (double), 2 attack (int32), 3 limit
    // (signed byte), 4 release (int32); no clamping.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point threshold (8192) and limit (8195).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Four chunks from the iterator's current one: threshold amplitude,
    // factor, attack (sign-extended), limit amplitude.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    // The same four chunks with the attack read unsigned; the release stays.
    void ReadLegacySettings(LSDFReader& reader, LSDFChunkIterator& it);
    int32_t GetPresetCount() const override { return 2; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    // The Ratio parameter r as the factor stored: 10^(-r/20).
    static double FactorOfRatio(double ratio);

    LdB<signed char> threshold{-60};
    double factor = 1.0;
    int64_t attack = 20;  // ms
    int64_t release = 500; // ms
    LdB<signed char> limit{0};

private:
    // The built-in presets, built on first use.
    const std::vector<Preset>& Presets() const;
    void ReadFourChunks(LSDFReader& reader, LSDFChunkIterator& it, bool signed_attack);

    mutable std::unique_ptr<std::vector<Preset>> presets_;
};
