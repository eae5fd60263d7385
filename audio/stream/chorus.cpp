#include "audio/stream/chorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

ChorusStream::ChorusStream(const LSoundSource& input, int32_t delay_ms, double frequency,
                           int32_t depth_percent, int32_t gain_percent)
    : LSoundFilterSource(input)
{
    const int32_t rate = input.IsEmpty() ? 0 : input->GetRate();
    delay_ = MillisecondsToFrames(std::clamp(delay_ms, 0, 100), rate);
    const int64_t percent = std::clamp(depth_percent, 0, 100);
    depth_ = double((percent * delay_) / 100);
    ring_frames_ = delay_ + 2 + LSoundTime(depth_);
    ring_.assign(size_t(ring_frames_) * GetChannels(), 0.0f);
    g1_ = gain_percent / 100.0;
    g2_ = g1_ / 2.0;
    const double r = double(rate_);
    step1_ = 1.5 * std::numbers::pi * frequency / r;
    step2_ = 2.5 * std::numbers::pi * frequency / r;
}

void ChorusStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    const int64_t ch = GetChannels();
    const int64_t len = int64_t(ring_.size());
    float* ring = ring_.data();
    float* p = buffer;
    for (LSoundTime f = 0; f < frames; ++f) {
        const double d1 = double(delay_) + depth_ * std::sin(phase1_);
        const double d2 = double(delay_) + depth_ * std::sin(phase2_);
        const int64_t i1 = int64_t(d1), i2 = int64_t(d2);
        const double f1 = d1 - double(i1), f2 = d2 - double(i2);
        int64_t a1 = (len + write_ - i1 * ch) % len;
        int64_t b1 = (len + write_ - (i1 + 1) * ch) % len;
        int64_t a2 = (len + write_ - i2 * ch) % len;
        int64_t b2 = (len + write_ - (i2 + 1) * ch) % len;
        for (int64_t c = 0; c < ch; ++c, ++p) {
            const float x = *p;
            ring[write_] = x; // stored first, so a zero delay taps the dry sample
            const bool even = (c & 1) == 0;
            float y = float(x + (ring[b1] * f1 + ring[a1] * (1.0 - f1)) * (even ? g1_ : g2_));
            y = float(y + (ring[b2] * f2 + ring[a2] * (1.0 - f2)) * (even ? g2_ : g1_));
            *p = y;
            write_ = (write_ + 1) % len;
            a1 = (a1 + 1) % len;
            b1 = (b1 + 1) % len;
            a2 = (a2 + 1) % len;
            b2 = (b2 + 1) % len;
        }
        phase1_ += step1_;
        phase2_ += step2_;
    }
}

void ChorusStream::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    std::fill(ring_.begin(), ring_.end(), 0.0f);
}

void ChorusProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new ChorusStream(input.IsEmpty() ? LSoundSource() : input, delay_ms, frequency,
                                        depth_percent, gain_percent));
}

void ChorusProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Chorus");
}
