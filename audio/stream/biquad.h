#pragma once

// The second-order high pass that several effects and the mastering chain
// share: coefficients, the in-place run over interleaved frames, the stream
// and the effect object that builds it.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

// One channel's filter: history and coefficients in single precision (b2 = b0).
struct LBiquadChannel
{
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float a1 = 0, a2 = 0, b0 = 0, b1 = 0;
};

struct LBiquadState
{
    std::vector<LBiquadChannel> channels;
};

// High pass with Q = 1/1.414 at hz (10 Hz when hz <= 0) for rate (44100 when
// rate <= 0); one cleared record per channel.
void InitHighPassBiquad(LBiquadState& state, int32_t hz, int32_t rate, uint8_t channels);

// Filters frames interleaved frames of the state's channel count in place:
// all frames of channel 0, then channel 1, ...; the history carries over to
// the next call. Nothing happens for 0 frames or less.
void RunBiquad(LBiquadState& state, float* samples, int64_t frames);

class LHighPassBiquadSource : public LSoundFilterSource
{
public:
    LHighPassBiquadSource(const LSoundSource& input, int32_t hz);

    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

    const LBiquadState& State() const { return state_; }

private:
    LBiquadState state_;
    int32_t hz_;
};

class HighPassBiquadProcess : public LSoundProcess
{
public:
    explicit HighPassBiquadProcess(int32_t hz) : hz_(hz) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    int32_t hz_;
};
