#include "toolkit/paint/meters/band_levels.h"

#include "audio/stream/channel_convert.h"

#include <algorithm>
#include <cmath>

LSpectrumBand SpectrumBandLayout(uint64_t bands, uint64_t k)
{
    const double base = bands > 1 ? std::pow(175.0, 1.0 / double(bands - 1)) : 1.0;
    const double r = std::pow(base, 1.0 / 6.0);
    const double centre = 40.0 * std::pow(base, double(k));
    return {centre / r, centre, centre * r};
}

signed char BandLevelOfMeanSquare(double meanSquare)
{
    if (!(meanSquare > 0))
        return -127;
    const double db = std::round(20.0 * std::log10(meanSquare)); // halves away from zero
    if (db >= 127)
        return 127;
    if (db <= -127)
        return -127;
    return static_cast<signed char>(db);
}

LSndSpectrumSinkBase::LSndSpectrumSinkBase(const LSoundSink& downstream, uint64_t bandCount)
    : LSoundSinkBase(downstream->GetRate(), downstream->GetChannels()), downstream_(downstream)
{
    for (uint64_t k = 0; k < bandCount; ++k) {
        auto band = std::make_unique<Band>();
        const LSpectrumBand edges = SpectrumBandLayout(bandCount, k);
        band->filter.DesignLowPass(2, rate_, edges.high);
        band->filter.DesignHighPass(2, rate_, edges.low);
        bands_.push_back(std::move(band));
    }
}

signed char LSndSpectrumSinkBase::Level(uint64_t band) const
{
    return band < bands_.size() ? bands_[band]->level.load(std::memory_order_acquire) : -127;
}

void LSndSpectrumSinkBase::SetEnabled(bool on)
{
    if (enabled_.load(std::memory_order_acquire) == on)
        return;
    // The filters belong to the writing thread: it clears them before its next block.
    resetPending_.store(true, std::memory_order_release);
    for (auto& band : bands_)
        band->level.store(0, std::memory_order_release);
    enabled_.store(on, std::memory_order_release);
}

void LSndSpectrumSinkBase::Truncate(LSoundTime frames)
{
    downstream_->Truncate(frames);
    frames_written_ = downstream_->GetFramesWritten();
}

void LSndSpectrumSinkBase::Finish()
{
    downstream_->Finish();
}

void LSndSpectrumSinkBase::Write(const float* buffer, LSoundTime frames)
{
    downstream_->Write(buffer, frames);
    frames_written_ = downstream_->GetFramesWritten();
    if (!buffer || frames < 1 || !IsEnabled() || bands_.empty())
        return;
    if (resetPending_.exchange(false, std::memory_order_acq_rel))
        for (auto& band : bands_)
            band->filter.Reset();
    // Every frame of the block counts, mixed in pieces of a block's size.
    sums_.assign(bands_.size(), 0.0);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min<LSoundTime>(frames - done, kStreamBlockFrames);
        const float* piece = buffer + done * channels_;
        if (channels_ >= 2) {
            mono_.resize(size_t(n));
            DownmixToMono(piece, channels_, n, mono_.data());
            piece = mono_.data();
        }
        for (size_t b = 0; b < bands_.size(); ++b) {
            double sum = 0;
            for (LSoundTime i = 0; i < n; ++i) {
                const double y = bands_[b]->filter.ProcessSample(piece[i]);
                sum += y * y;
            }
            sums_[b] += sum;
        }
        done += n;
    }
    for (size_t b = 0; b < bands_.size(); ++b)
        bands_[b]->level.store(BandLevelOfMeanSquare(sums_[b] / double(frames)), std::memory_order_release);
}
