#pragma once

// "Multiband Noise Gating", chain type 31 (hum and hiss removal): one-pole
// sections at 50, 400, 1100 and 2600 Hz drop the lowest band and split the
// rest into three bands and a high residual; each is gated on its own peak
// against its own threshold, one block ahead, opening within a block and
// closing over two (four for the lowest band).

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <array>
#include <cstdint>
#include <vector>

class MultibandGateStream : public LSoundFilterSource
{
public:
    static constexpr LSoundTime kMaxBlockFrames = 8192;

    // levels: the four band thresholds in dB. A silent level keeps its band open.
    MultibandGateStream(const LSoundSource& input, const LdB<signed char> levels[4]);

    void Read(float* buffer, LSoundTime frames) override;
    // The input's position less the two blocks read ahead.
    LSoundTime GetPosition() override;
    // Reads two blocks again from frame; the gains restart at the targets there.
    void Seek(LSoundTime frame) override;

    LSoundTime BlockFrames() const { return block_; }
    float Coefficient(int k) const { return coefficients_[k]; }
    // Per-frame gain changes in force, band 1 first.
    const std::array<float, 4>& Increments() const { return increments_; }
    const std::array<float, 4>& Gains() const { return gains_; }

    // The four targets for the band peaks E1..E4 and inverse thresholds
    // (0 marks an open band).
    static std::array<float, 4> Targets(const std::array<float, 4>& peaks, const std::array<float, 4>& inverse);

private:
    struct BlockSet
    {
        std::vector<float> b1, b2, b3, r;
    };

    void Reset();
    // Reads a block into set.r and splits it.
    void Fill(BlockSet& set);
    std::array<float, 4> TargetsOf(const BlockSet& set) const;
    void Advance();

    float coefficients_[4] = {};
    std::array<float, 4> inverse_ = {};
    LSoundTime block_ = 20;
    std::vector<float> states_; // 4 per channel
    BlockSet sets_[2];
    int current_ = 0;
    std::array<float, 4> gains_ = {};
    std::array<float, 4> increments_ = {};
    LSoundTime position_ = 0;
};

// The four band levels as the effect operation hands them over.
class NoiseReductionFilterProcess : public LSoundProcess
{
public:
    // The input itself when it is absent or failed.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    LdB<signed char> levels[4] = {};
};

class MultibandNoiseGatingProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 31;
    static constexpr signed char kDefaultLevel = -20;

    MultibandNoiseGatingProcess() { SetDefaults(); }

    // Band levels {L + 3, L, L - 3, L}.
    static void BandLevels(LdB<signed char> level, LdB<signed char> out[4]);

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 1; }
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // Also takes the older fixed-point amplitude (8193).
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // One float amplitude from the current chunk.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override { return 1; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override { level = LdB<signed char>(kDefaultLevel); }

    LdB<signed char> level{kDefaultLevel};
};
