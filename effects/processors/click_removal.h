#pragma once

// "Click/Pop Removal" (chain type 32): short bursts are found one second
// ahead of what is delivered, on a copy high-passed at 3 kHz measured in
// 10 ms windows against a running background level; each burst is cut out of
// every channel and predicted from the audio before it (linear prediction),
// then blended back into the sound over 32 frames. Bursts longer than the
// maximum click length are left alone.

#include "audio/stream/biquad.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/tapered_window.h"
#include "effects/processors/effect_stream.h"

#include <cstdint>
#include <vector>

// The linear-prediction work of one repair: autocorrelation of a tapered
// analysis frame and the predictor of order p (Levinson-Durbin).
class LLPCWork
{
public:
    static constexpr uint64_t kAnalysisLength = 4096;

    explicit LLPCWork(uint64_t order) : order_(order) {}

    // Tapers n samples into the analysis frame (zero beyond n) and solves
    // for the coefficients a[0] = 1, a[1..p].
    void Analyse(const float* samples, uint64_t n);

    uint64_t Order() const { return order_; }
    const std::vector<double>& Coefficients() const { return a_; }
    const std::vector<double>& Autocorrelation() const { return r_; }

private:
    uint64_t order_;
    std::vector<double> r_;
    std::vector<double> a_;
    LTaperedWindow window_;
};

class ClickRemovalStream : public LEffectFilterSource
{
public:
    ClickRemovalStream(const LSoundSource& input, uint32_t sensitivity, uint32_t max_length_ms);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    // Drops the buffered second and starts the detector afresh (background
    // level 127, cleared filter), so no audio from before the seek follows it.
    void Seek(LSoundTime frame) override;

    LSoundTime MaxClickFrames() const { return max_click_; }
    LSoundTime WindowFrames() const { return window_; }
    LSoundTime RefineFrames() const { return refine_; }
    float Threshold(int i) const { return thresholds_[i]; }
    float EndMargin() const { return margin_; }

private:
    void ReadPiece(float* buffer, LSoundTime frames);
    void Refill();
    void Scan(LSoundTime end);
    float Level(LSoundTime from, LSoundTime frames) const;
    void Repair(LSoundTime start, LSoundTime end);

    LSoundTime capacity_;
    LSoundTime filled_ = 0;
    LSoundTime out_ = 0;
    LSoundTime scan_ = 0;
    LSoundTime window_;
    LSoundTime refine_;
    LSoundTime max_click_;
    float background_ = 127.0f;
    float thresholds_[4];
    float margin_;
    std::vector<float> audio_;
    std::vector<float> detector_;
    LBiquadState filter_;
};

class ClickPopRemovalProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 32;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Sensitivity and length from two chunks in a row; one that cannot be
    // read takes the value before it.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override { return 1; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    uint32_t sensitivity = 50; // %
    uint32_t max_length = 8;   // ms
};
