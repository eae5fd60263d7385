#pragma once

// Phase-vocoder time stretch: changes the duration of a stream without
// changing its pitch. Frames of N input frames advance by the input hop Hi
// while each writes one output hop Ho = N/8; consecutive resynthesised frames
// are joined by a linear crossfade.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/time_stretch_frame.h"

#include <cstdint>
#include <memory>
#include <vector>

// A node of a rate curve: input frames consumed per output frame from
// `position` (input frames) on.
struct RatePoint
{
    RatePoint* next = nullptr;
    int64_t position = 0;
    double rate = 1.0;
};

// The analysis frame N at a rate: the smallest power of two, at least 8, not
// below 3/4 of rate / 32 (2048 at 44100 Hz); the output hop is N / 8.
int64_t TimeStretchFrameSize(int32_t rate);

class LTimeStretchSource : public LSoundFilterSource
{
public:
    // factor: input frames per output frame. stretched: positions and
    // lengths on the output's time line instead of the input's.
    LTimeStretchSource(const LSoundSource& input, uint8_t stretched, double factor);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;
    LSoundTime MapOffset(LSoundTime offset, LSoundTime position) override;

    int64_t FrameSize() const { return an_.n; }
    int64_t OutputHop() const { return an_.ho; }
    int64_t InputHop() const { return an_.hi; }
    // The input buffer, for checking the lead-in after a seek.
    const float* InputBuffer() const { return buffer_.Get(); }

protected:
    // Advances the analysis window by Hi and resynthesises every channel.
    virtual void ProcessFrame();
    void Prime();
    void ReadInto(int64_t frame, int64_t count);

    double factor_;
    uint8_t stretched_;
    LTimeStretchAnalysis an_;
    int64_t window_start_ = 0;
    int64_t capacity_ = 0;
    LSampleArray buffer_;
    std::vector<std::unique_ptr<LTimeStretchChannel>> channels_;
    int64_t read_index_ = 0;
    int64_t look_ahead_ = 0;
    bool needs_priming_ = true;
};

using TimeStretchRateCallback = double (*)(int64_t output_position, void* context, double input_position);

struct VariableTimeStretchParams
{
    RatePoint* const* curve = nullptr; // head of a curve owned by the caller, or null
    int64_t output_hop = 0;
    TimeStretchRateCallback callback = nullptr;
    void* context = nullptr;
    uint8_t stretched = 0;
};

// The same stream with the rate asked anew for every frame.
class LVariableTimeStretchSource : public LTimeStretchSource
{
public:
    LVariableTimeStretchSource(const LSoundSource& input, const VariableTimeStretchParams& params);

    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    // Output length on the stretched time line; rates of 0 or below keep the
    // previous hop, and no positive rate at all gives 0.
    void ComputeOutputLength();

    friend double RateFromListAtInput(int64_t, void*, double);

protected:
    void ProcessFrame() override;

private:
    // Input frames one hop consumes for a rate, 1 to N; rates of 0 or below
    // keep last. Length, Seek and processing all step by it.
    int64_t HopFor(double rate, int64_t last) const;

    RatePoint* const* curve_ = nullptr;
    int64_t hops_done_ = 0;
    int64_t consumed_ = 0;
    int64_t output_length_ = 0;
    const RatePoint* first_ = nullptr;
    const RatePoint* second_ = nullptr;
    TimeStretchRateCallback callback_ = nullptr;
    void* context_ = nullptr;
};

// Rate of the curve at input position p (lowered to a multiple of Ho); the
// end rates hold outside the curve. context is the variable stream.
double RateFromListAtInput(int64_t output_position, void* context, double input_position);

// A null stream when there is neither a callback nor a curve; a stream of
// status 3 for an output hop below 1.
void BuildVariableTimeStretch(LSoundSource& out, const VariableTimeStretchParams& params,
                              const LSoundSource& input);

void CreateTimeStretchSource(LSoundSource& out, const LSoundSource& input, double factor, uint8_t stretched);

// w[i] = cos(i pi / (n - 1) - pi / 2): a half sine from 0 through 1 to 0.
std::vector<float> MakeSineWindow(uint64_t n);

struct TempoSettings
{
    double factor = 1.0; // playback speed; negative plays backwards
    uint8_t flag = 0;    // own time line, handed on unchanged
};

// Reversal for negative factors; the granular stream above 8 times, the
// time stretch otherwise.
void CreateTempoSource(LSoundSource& out, const TempoSettings& settings, const LSoundSource& input);
