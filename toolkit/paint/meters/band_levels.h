#pragma once

// Band levels of played and recorded audio. Both analysers split the mono mix
// of what passes through them into bands spaced evenly in log frequency (40 Hz
// up to 7 kHz for seven). The playback one is a stream pulled by the player's
// feeder thread that stores one level per band and 60 ms window in rings the
// main thread drains; the recording one is a sink written by the recorder's
// thread that keeps the latest level of each band.

#include "audio/stream/band_pass.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "core/threads/signal_object.h"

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

// The playback analyser. Read and Seek run on the feeder thread; PopLevel,
// Available, SetEnabled and the signals are for the main thread. Each band's
// ring is single-producer single-consumer: the feeder owns the write index,
// the main thread the read index, and both are atomics so neither needs a lock.
class LSndSpectrumSourceBase : public LSoundFilterSource
{
public:
    LSndSpectrumSourceBase(const LSoundSource& input, uint64_t bandCount);

    // The frames pass unchanged; when enabled every frame is measured.
    void Read(float* buffer, LSoundTime frames) override;
    // When enabled, restarts the analysis at the target and runs up to 512
    // frames before it through the filters.
    void Seek(LSoundTime frame) override;

    uint64_t BandCount() const { return bands_.size(); }
    // Samples per window: rate x 60 / 1000 (0 below a rate of 1).
    LSoundTime WindowLength() const { return windowLength_; }
    // Entries of each ring; it holds one fewer window (equal indices mean empty).
    uint64_t RingSize() const { return ringSize_; }

    // Main thread: windows waiting in a band's ring.
    uint64_t Available(uint64_t band) const;
    // Main thread: takes the oldest waiting level of a band; false when none.
    bool PopLevel(uint64_t band, signed char* level);
    // The level of a band's latest finished window (-127 before the first).
    signed char LatestLevel(uint64_t band) const;
    // Gets one byte for every level stored in the band's ring; the consumer drains it.
    const LSignalObject& DataSignal(uint64_t band) const { return bands_[band]->dataSignal; }
    // Stream position where the analysis of the current window started its count.
    LSoundTime AnalysisPosition() const { return position_.load(std::memory_order_acquire); }

    bool IsEnabled() const { return enabled_.load(std::memory_order_acquire); }
    // Any thread: a change empties the rings now; the feeder restarts the
    // filters and takes the stream's position before its next read.
    void SetEnabled(bool on);

private:
    struct Band
    {
        LBandFilterBank filter;
        double sumSquares = 0;
        LSoundTime count = 0;
        std::atomic<signed char> level{-127};
        std::unique_ptr<std::atomic<signed char>[]> ring;
        // Monotonic counts; the slot is the count modulo the ring size.
        std::atomic<uint64_t> writeCount{0};
        std::atomic<uint64_t> readCount{0};
        // The feeder empties its ring by raising this floor for the reader.
        std::atomic<uint64_t> flushCount{0};
        LSignalObject dataSignal;
        LSignalObject spareSignal;
    };
    void Analyse(const float* mono, LSoundTime frames);
    void Restart();
    LSoundTime windowLength_ = 0;
    uint64_t ringSize_ = 1;
    std::vector<std::unique_ptr<Band>> bands_;
    std::atomic<bool> enabled_{true};
    std::atomic<bool> restartPending_{false};
    std::atomic<LSoundTime> position_{0};
    std::vector<float> mono_;
    std::vector<float> scratch_;
};
