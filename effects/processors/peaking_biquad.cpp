#include "effects/processors/peaking_biquad.h"

#include <algorithm>
#include <cmath>

PeakingBiquadStream::PeakingBiquadStream(const LSoundSource& input, int8_t gain, int32_t frequency, double q)
    : LSoundFilterSource(input), gain_(gain), frequency_(frequency), q_(q)
{
    if (rate_ <= 0) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    if (!input.IsEmpty() && input->GetStatus() != kStreamOk)
        SetStatus(kStreamInputMissing);
    history_.resize(channels_);

    // A centre at or above half the rate (or a Q that is not positive) lies
    // outside what the rate can hold, and the cookbook's formulas give poles
    // outside the unit circle there: the band passes the signal instead.
    if (2.0 * frequency_ >= rate_ || frequency_ <= 0 || !(q_ > 0.0))
        return;
    // The cookbook's peaking equaliser, normalised by a0.
    const double A = std::pow(10.0, static_cast<double>(gain_) / 40.0);
    const double w0 = 2.0 * M_PI * static_cast<double>(frequency_) / static_cast<double>(rate_);
    const double alpha = std::sin(w0) / (2.0 * q_);
    const double a0 = 1.0 + alpha / A;
    b0 = (1.0 + alpha * A) / a0;
    b1 = -2.0 * std::cos(w0) / a0;
    b2 = (1.0 - alpha * A) / a0;
    a1 = b1;
    a2 = (1.0 - alpha / A) / a0;
}

void PeakingBiquadStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (input_.IsEmpty())
        std::fill(buffer, buffer + frames * ch, 0.0f);
    else
        input_->Read(buffer, frames);
    for (LSoundTime f = 0; f < frames; ++f) {
        float* frame = buffer + f * ch;
        for (int c = 0; c < ch; ++c) {
            History& h = history_[c];
            const float x = frame[c];
            // a1 = b1, so the feedback term of y1 folds into the b1 term.
            const float y = static_cast<float>(b0 * x + b1 * (static_cast<double>(h.x1) - h.y1) + b2 * h.x2 -
                                               a2 * h.y2);
            h.x2 = h.x1;
            h.x1 = x;
            h.y2 = h.y1;
            h.y1 = y;
            frame[c] = y;
        }
    }
}

void PeakingBiquadProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new PeakingBiquadStream(input, gain, frequency, q));
}
