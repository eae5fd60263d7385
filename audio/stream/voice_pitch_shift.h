#pragma once

// Pitch shift by a ratio r with the duration kept, for voices: each frame is
// optionally split by linear prediction into an envelope and a residual; the
// residual (or the plain signal) is resampled by 1/r, a waveform-similarity
// overlap-add brings the duration back, and the envelope is applied again
// when formants are preserved. Results wait in an output ring.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/tapered_window.h"

#include <cstdint>
#include <vector>

struct VoicePitchSizes
{
    int64_t frame = 0;   // W, the analysis frame
    int64_t hop = 0;     // W / 3
    int64_t overlap = 0; // V = W / 6
    int64_t range = 0;   // 2W / 3, the alignment search
};

VoicePitchSizes VoicePitchSizesForRate(int32_t rate);

// P and Q with Q / P nearest r for P up to 511; stops at an exact match.
void FindPitchRatio(double r, int32_t* p, int32_t* q);

// The seven-term series of the modified Bessel function I0.
double KaiserI0(double x);

// P phases x 63 taps of the Kaiser-windowed sinc, in 1/65536 units.
std::vector<float> MakePitchInterpolationTable(int32_t p, double r);

constexpr int kLpcOrder = 100;
constexpr int kLpcSlots = 20;
constexpr int kPitchTaps = 63;

class LVoicePitchShiftSource : public LSoundFilterSource
{
public:
    // r above 1 raises the pitch; it is held within 1/4 .. 4.
    LVoicePitchShiftSource(const LSoundSource& input, double r, uint8_t preserve_formants);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    void Seek(LSoundTime frame) override;

    const VoicePitchSizes& Sizes() const { return sizes_; }
    int32_t P() const { return p_; }
    int32_t Q() const { return q_; }
    int ProcessedChannels() const { return cp_; }

private:
    struct Channel
    {
        std::vector<float> x;                       // the current frame
        std::vector<float> emphasis;                // its pre-emphasised copy
        std::vector<std::vector<float>> prediction; // per slot
        std::vector<std::vector<float>> residual;   // per slot
        int64_t frame_length[kLpcSlots] = {};
        int32_t analysis_slot = 0;
        int32_t synthesis_slot = 0;
        std::vector<float> residual_buffer;
        int64_t residual_write = 63;
        std::vector<float> resampled;
        std::vector<float> wsola;
        std::vector<float> tail;
        float memory[kLpcOrder] = {}; // last outputs of the all-pole filter, oldest first
        std::vector<float> synthesis;
    };

    // One pass: read 2W frames, analyse, resample, align and synthesise.
    // Answers the samples per channel it wrote into the ring.
    int64_t Produce();
    void AnalyseFrame(int c, const float* frames);
    void Levinson(double* a);
    void ResampleChannel(Channel& ch, int64_t analysed, int64_t n);
    int64_t RingCount() const;
    void RingWrite(const float* interleaved, int64_t samples);

    double r_;
    uint8_t preserve_;
    int cp_;
    VoicePitchSizes sizes_;
    int32_t p_ = 1;
    int32_t q_ = 1;
    std::vector<float> frames_; // 3W frames of C' channels
    int64_t fill_ = 0;
    std::vector<float> scratch_; // one read of the input's own channels
    std::vector<Channel> channels_;
    // C' x kLpcSlots x (kLpcOrder + 1): each channel gets its own envelope back.
    std::vector<double> coefficients_;
    std::vector<double> windowed_;
    double autocorrelation_[kLpcOrder + 1] = {};
    LTaperedWindow taper_;
    int64_t resampled_fill_ = 0;
    int64_t residual_capacity_ = 0;
    int64_t resampled_capacity_ = 0;
    int64_t wsola_capacity_ = 0;
    std::vector<float> table_;
    std::vector<float> ring_;
    int64_t ring_read_ = 0;
    int64_t ring_write_ = 0;
    std::vector<float> interleave_;
    std::vector<float> synthesis_history_;
    int64_t budget_ = 0;
    LSoundTime position_ = 0;
};

class VoicePitchShifterProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return 24; }
    // Holds the ratio within 0.25 .. 4.0.
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    // 0 the pitch in percent as a double (ratio x 100), 1 the flag as a byte.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // Ratio f32 (8192) and flag byte (8193).
    void WriteSettings(LSDFWriter& writer) const override;
    // A short ratio chunk gives 0; a missing flag byte leaves the flag.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Older files: ratio and flag in one chunk, four bytes and one.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    void SetDefaults() override;

    double ratio = 1.0;
    uint8_t preserve_formants = 1;
};
