#pragma once

// Polyphase windowed-sinc sample-rate conversion: LResampleSource pulls (63
// taps per phase), LResampleSink pushes (15 taps). Both use one design: a
// rational ratio L/M and a Kaiser-windowed sinc per phase, cut off just below
// the lower of the two Nyquist frequencies.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

class LResampleFilter
{
public:
    // Quality 0 finds the exact ratio; a non-zero low byte approximates it
    // with a denominator below 256. An even tap count designs nothing.
    void Design(int32_t in_rate, int32_t out_rate, int taps, uint32_t quality);

    int32_t phases = 0; // L
    int32_t step = 0;   // M: input advances M/L frames per output frame
    int taps = 0;
    LSampleArray coefficients; // L rows of `taps` floats, row p for position p/L

    const float* Row(int32_t p) const { return coefficients.Get() + static_cast<int64_t>(p) * taps; }
    bool IsValid() const { return phases > 0 && coefficients.Get() != nullptr; }
};

class LResampleSource : public LSoundFilterSource
{
public:
    static constexpr int kTaps = 63;
    static constexpr int kHalf = kTaps / 2;            // 31
    static constexpr LSoundTime kHistory = 32768;      // frames after the preamble
    static constexpr LSoundTime kWrapAt = 32768 - 256; // refill position that wraps

    LResampleSource(const LSoundSource& input, int32_t target_rate, uint32_t quality);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool Query(uint32_t code, void* data) override;

    const LResampleFilter& Filter() const { return filter_; }

private:
    void Refill();

    LResampleFilter filter_;
    LSoundTime window_start_ = kHalf + 1;
    int64_t accumulator_ = 0;
    LSoundTime filled_ = 0;
    LSampleArray history_;
};

// Accepts one rate and writes another into an inner sink.
class LResampleSink : public LSoundSinkBase
{
public:
    static constexpr int kTaps = 15;

    LResampleSink(int32_t accepted_rate, LSoundSinkBase* inner);
    ~LResampleSink() override;

    void Write(const float* buffer, LSoundTime frames) override;
    void Truncate(LSoundTime frames) override;
    float GetPeakKept() const override { return inner_->GetPeakKept(); }

private:
    void AppendSilence(LSoundTime frames);
    void Process();
    void StartHistory();

    LResampleFilter filter_;
    LSoundSinkBase* inner_;
    int64_t history_count_ = 0; // floats
    int64_t phase_ = 0;
    LSampleArray history_;
    LSampleArray output_;
};

// The inner sink itself when the rates agree, else an LResampleSink over it.
LSoundSink CreateResampleSink(int32_t accepted_rate, const LSoundSink& inner);

class ResampleProcess : public LSoundProcess
{
public:
    ResampleProcess(int32_t target_rate, uint32_t quality) : target_rate_(target_rate), quality_(quality) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    int32_t target_rate_;
    uint32_t quality_;
};

// Brings a stream in place to a rate and channel count: fewer channels
// first, then the rate, then more channels, so the resampler works on the
// smaller count.
void ConvertSourceFormat(int32_t rate, uint8_t channels, LSoundSource& stream);
