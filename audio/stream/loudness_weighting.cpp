/*
 * Filters each channel through a high pass and then a high shelf, in place in the caller's buffer.
 * The constructor derives the coefficients from the input's rate. Read carries each channel's
 * filter history from one call to the next, so blocks must be read in stream order.
 */
#include "audio/stream/loudness_weighting.h"

#include <cmath>
#include <new>

namespace {

// Corner of the high pass (38.135 Hz) and of the shelf, as constants over the rate.
constexpr double kHighPassTanArg = 119.8061151453059;
constexpr double kShelfOmega = 76618.52975536621;
constexpr double kShelfGain = 1.2589254117941673; // 4 dB
constexpr double kShelfSlope = 1.586788932685566;

void Design(LLoudnessWeightingChannel& c, double rate)
{
    // A second-order Butterworth high pass, divided through by a0. The three b terms add up to 0,
    // which removes a constant offset.
    const double k = std::tan(kHighPassTanArg / rate);
    const double root2 = std::sqrt(2.0);
    const double a0 = 1.0 + root2 * k + k * k;
    c.hp_b0 = 1.0 / a0;
    c.hp_b1 = -2.0 / a0;
    c.hp_b2 = c.hp_b0;
    c.hp_a1 = (2.0 * k * k - 2.0) / a0;
    c.hp_a2 = (1.0 - root2 * k + k * k) / a0;

    // The shelf formulas apply a twice: high frequencies gain a * a = 1.585, which is the 4 dB,
    // while the lowest pass at 1.
    const double a = kShelfGain;
    const double w = kShelfOmega / rate;
    const double cw = std::cos(w);
    const double x = std::sin(w) / 1.4142 * kShelfSlope;
    const double s0 = (a + 1.0) - (a - 1.0) * cw + x;
    c.sh_b0 = a * ((a + 1.0) + (a - 1.0) * cw + x) / s0;
    c.sh_b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / s0;
    c.sh_b2 = a * ((a + 1.0) + (a - 1.0) * cw - x) / s0;
    c.sh_a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw) / s0;
    c.sh_a2 = ((a + 1.0) - (a - 1.0) * cw - x) / s0;
}

} // namespace

LLoudnessWeightingSource::LLoudnessWeightingSource(const LSoundSource& input)
    : LSoundFilterSource(input), records_(GetChannels())
{
    // A record stays unset (silent) when the input has no rate to design for.
    if (!input.IsEmpty() && input->GetRate() > 0) {
        for (LLoudnessWeightingChannel& c : records_)
            Design(c, double(input->GetRate()));
    }
}

void LLoudnessWeightingSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    input_->Read(buffer, frames);
    // On failure the buffer stays as the input left it and the histories do not advance.
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    const size_t count = records_.size();
    for (size_t ch = 0; ch < count; ++ch) {
        LLoudnessWeightingChannel& c = records_[ch];
        float* p = buffer + ch;
        for (LSoundTime i = 0; i < frames; ++i, p += count) {
            const double x = *p;
            const double v =
                c.hp_b0 * x + c.hp_b1 * c.hp_x1 + c.hp_b2 * c.hp_x2 - c.hp_a1 * c.hp_y1 - c.hp_a2 * c.hp_y2;
            // The older value is shifted before the newer one is overwritten, or both would hold
            // the same sample.
            c.hp_x2 = c.hp_x1;
            c.hp_x1 = x;
            c.hp_y2 = c.hp_y1;
            c.hp_y1 = v;
            const double y =
                c.sh_b0 * v + c.sh_b1 * c.sh_x1 + c.sh_b2 * c.sh_x2 - c.sh_a1 * c.sh_y1 - c.sh_a2 * c.sh_y2;
            c.sh_x2 = c.sh_x1;
            c.sh_x1 = v;
            c.sh_y2 = c.sh_y1;
            c.sh_y1 = y;
            *p = float(y);
        }
    }
}

LLoudnessWeightingSource* InitLoudnessWeightingSource(void* memory, const LSoundSource& input)
{
    // Only the object lies in memory; the records are the vector's own allocation, which the
    // destructor frees.
    return memory ? new (memory) LLoudnessWeightingSource(input) : nullptr;
}
