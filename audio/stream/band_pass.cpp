/*
 * Band-passes a stream by running each channel through its own chain of second-order sections,
 * low-pass ones first and high-pass ones after. The design step computes Butterworth coefficients
 * with the bilinear transform; after that only the sections' short sample history changes. That
 * history carries over from one Read to the next, so blocks must be read in sequence, and a jump
 * has to go through Seek, which clears and re-primes it.
 */
#include "audio/stream/band_pass.h"

#include <cmath>
#include <numbers>

namespace {

constexpr LSoundTime kLeadInFrames = 512;

enum class Kind
{
    kLow,
    kHigh
};

void DesignSections(std::vector<std::unique_ptr<LFilterSection>>& out, uint64_t n, int32_t rate, double fc,
                    Kind kind)
{
    out.clear();
    const double fs = static_cast<double>(rate);
    // Prewarps the cutoff so that it lands on fc after the bilinear transform; fc is expected
    // between 0 and half the rate. At rate 48000 and fc 12000 the tangent is 1 and w is 96000.
    const double w = 2.0 * fs * std::tan(std::numbers::pi * fc / fs);
    for (uint64_t k = 1; k <= n; ++k) {
        auto s = std::make_unique<LFilterSection>();
        if (rate != 0) {
            // Pole angles of a Butterworth filter of order 2n, in the left half-plane: n = 1 gives
            // 3/4 pi, n = 2 gives 5/8 pi and 7/8 pi.
            const double theta =
                static_cast<double>(2 * k + 2 * n - 1) * std::numbers::pi / static_cast<double>(4 * n);
            const double c = 4.0 * fs * std::cos(theta);
            const double a0 = 4.0 * fs * fs - w * c + w * w;
            if (kind == Kind::kLow) {
                s->b[0] = w * w;
                s->b[1] = 2.0 * w * w;
                s->b[2] = w * w;
            } else {
                s->b[0] = 4.0 * fs * fs;
                s->b[1] = -8.0 * fs * fs;
                s->b[2] = 4.0 * fs * fs;
            }
            s->gain = 1.0 / a0;
            // Stored with the sign flipped, so Process adds the feedback terms.
            s->a[0] = -(2.0 * w * w - 8.0 * fs * fs) / a0;
            s->a[1] = -(4.0 * fs * fs + w * c + w * w) / a0;
        }
        out.push_back(std::move(s));
    }
}

} // namespace

float LFilterSection::Process(float in)
{
    // The gain is applied on the way in, so x holds scaled input and b stays unnormalised.
    const float v = static_cast<float>(gain) * in;
    x[2] = x[1];
    x[1] = x[0];
    x[0] = v;
    const float f =
        static_cast<float>(b[0]) * x[0] + static_cast<float>(b[1]) * x[1] + static_cast<float>(b[2]) * x[2];
    const float out = f + static_cast<float>(a[0]) * y[0] + static_cast<float>(a[1]) * y[1];
    y[1] = y[0];
    y[0] = out;
    return out;
}

void LBandFilterBank::DesignLowPass(uint64_t sections, int32_t rate, double hz)
{
    DesignSections(low_, sections, rate, hz, Kind::kLow);
}

void LBandFilterBank::DesignHighPass(uint64_t sections, int32_t rate, double hz)
{
    DesignSections(high_, sections, rate, hz, Kind::kHigh);
}

float LBandFilterBank::ProcessSample(float x)
{
    for (auto& s : low_)
        x = s->Process(x);
    for (auto& s : high_)
        x = s->Process(x);
    return x;
}

void LBandFilterBank::Reset()
{
    for (auto* list : {&low_, &high_})
        for (auto& s : *list) {
            s->x[0] = s->x[1] = s->x[2] = 0.0f;
            s->y[0] = s->y[1] = 0.0f;
        }
}

void LBandFilterBank::Free()
{
    high_.clear();
    low_.clear();
}

LBandPassSource::LBandPassSource(const LSoundSource& input, double low_hz, double high_hz, uint64_t sections)
    : LSoundFilterSource(input)
{
    const int32_t rate = input.IsEmpty() ? kDefaultSampleRate : GetRate();
    for (int c = 0; c < GetChannels(); ++c) {
        auto bank = std::make_unique<LBandFilterBank>();
        // The low-pass takes the upper edge and the high-pass the lower one, leaving the band
        // between them.
        bank->DesignLowPass(sections, rate, high_hz);
        bank->DesignHighPass(sections, rate, low_hz);
        banks_.push_back(std::move(bank));
    }
}

LBandPassSource::~LBandPassSource()
{
    for (auto& bank : banks_)
        bank->Free();
}

void LBandPassSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || input_.IsEmpty())
        return;
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
    const int ch = GetChannels();
    for (int c = 0; c < ch; ++c) {
        LBandFilterBank& bank = *banks_[static_cast<size_t>(c)];
        for (LSoundTime f = 0; f < frames; ++f)
            buffer[f * ch + c] = bank.ProcessSample(buffer[f * ch + c]);
    }
}

void LBandPassSource::Seek(LSoundTime frame)
{
    if (input_.IsEmpty())
        return;
    for (auto& bank : banks_)
        bank->Reset();
    if (frame <= 0) {
        // Nothing lies before the start to settle on; a negative target keeps
        // its leading silence instead of starting early.
        input_->Seek(frame);
        return;
    }
    // Running up to 512 frames before the target through the filters gives them a history to start
    // from. For frame 1000 the input goes to 488 and Read carries it to 1000; for frame 100 the
    // lead is just 100.
    const LSoundTime lead = frame < kLeadInFrames ? frame : kLeadInFrames;
    input_->Seek(frame - lead);
    std::vector<float> scratch(static_cast<size_t>(lead) * GetChannels());
    Read(scratch.data(), lead);
}

void BandPassProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LBandPassSource(input, low_hz, high_hz, sections));
}
