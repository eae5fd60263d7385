#pragma once

// Band levels of recorded audio: a pass-through sink that splits the mono mix
// of what it writes into bands spaced evenly in log frequency (40 Hz up to
// 7 kHz for seven) and keeps the latest level of each. It runs on the
// recorder's thread; the main thread reads the levels.

#include "audio/stream/band_pass.h"
#include "audio/stream/sound_sink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct LSpectrumBand
{
    double low, centre, high; // Hz
};

// Band k of n: centre 40 x base^k with base = 175^(1/(n - 1)) (1 for one band),
// edges the centre divided and multiplied by base^(1/6).
LSpectrumBand SpectrumBandLayout(uint64_t bands, uint64_t k);

// 20 x log10 of a mean square to the nearest whole dB, at most 127; -127 when the
// mean is not positive or the level is at or below -127. This is twice the
// power level in dB; the display's scale is laid out for it.
signed char BandLevelOfMeanSquare(double meanSquare);

class LSndSpectrumSinkBase : public LSoundSinkBase
{
public:
    // Rate and channels are the downstream sink's.
    LSndSpectrumSinkBase(const LSoundSink& downstream, uint64_t bandCount);

    // Writes downstream, then (when enabled) measures every frame of the block.
    void Write(const float* buffer, LSoundTime frames) override;
    void Truncate(LSoundTime frames) override;
    void Finish() override;

    uint64_t BandCount() const { return bands_.size(); }
    // Any thread.
    signed char Level(uint64_t band) const;
    bool IsEnabled() const { return enabled_.load(std::memory_order_acquire); }
    // Any thread: a change sets every level to 0 and restarts the filters.
    void SetEnabled(bool on);

private:
    struct Band
    {
        LBandFilterBank filter;
        std::atomic<signed char> level{-127};
    };
    LSoundSink downstream_;
    std::vector<std::unique_ptr<Band>> bands_;
    std::atomic<bool> enabled_{true};
    std::atomic<bool> resetPending_{false};
    std::vector<float> mono_;
    std::vector<double> sums_;
};
