#include "audio/stream/biquad.h"

#include <cmath>
#include <numbers>

namespace {

// The filter may ring past full scale; the renderer limits by this bound.
constexpr float kBiquadPeakBound = 4194303.0f;

} // namespace

void InitHighPassBiquad(LBiquadState& state, int32_t hz, int32_t rate, uint8_t channels)
{
    const double f = hz <= 0 ? 10.0 : double(hz);
    const double r = rate <= 0 ? double(kDefaultSampleRate) : double(rate);
    const double w = 2.0 * std::numbers::pi * f / r;
    const double alpha = std::sin(w) / 1.414;
    const double c = std::cos(w);
    LBiquadChannel ch;
    ch.b0 = float((1.0 + c) / 2.0 / (1.0 + alpha));
    ch.b1 = float(-(1.0 + c) / (1.0 + alpha));
    ch.a1 = float(-2.0 * c / (1.0 + alpha));
    ch.a2 = float((1.0 - alpha) / (1.0 + alpha));
    state.channels.assign(channels, ch);
}

void RunBiquad(LBiquadState& state, float* samples, int64_t frames)
{
    const size_t count = state.channels.size();
    if (!samples || count == 0 || frames <= 0)
        return;
    for (size_t c = 0; c < count; ++c) {
        LBiquadChannel& s = state.channels[c];
        float* p = samples + c;
        for (int64_t i = 0; i < frames; ++i, p += count) {
            const float x = *p;
            // Single precision in this order: the filters that share the
            // section are checked against it bit for bit.
            float y = (s.x2 + x) * s.b0;
            y += s.x1 * s.b1;
            y -= s.y1 * s.a1;
            y -= s.y2 * s.a2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            *p = y;
        }
    }
}

LHighPassBiquadSource::LHighPassBiquadSource(const LSoundSource& input, int32_t hz)
    : LSoundFilterSource(input), hz_(hz)
{
    peak_bound_ = kBiquadPeakBound;
    if (input.IsEmpty() || input.Get() == GetNullSoundSource()) {
        // Without an input the filter is designed for 44100 Hz mono.
        rate_ = kDefaultSampleRate;
        channels_ = 1;
    }
    InitHighPassBiquad(state_, hz, rate_, channels_);
}

void LHighPassBiquadSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    RunBiquad(state_, buffer, frames);
}

void LHighPassBiquadSource::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    for (LBiquadChannel& c : state_.channels)
        c.x1 = c.x2 = c.y1 = c.y2 = 0;
}

void HighPassBiquadProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Without an input the filter still gets a format: 44100 Hz mono over the null stream.
    out = LSoundSource(new LHighPassBiquadSource(input.IsEmpty() ? LSoundSource() : input, hz_));
}
