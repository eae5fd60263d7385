#pragma once

// Channel-count conversion: converter streams on the pull side (picked by
// ChannelConvertProcess) and adapter sinks on the push side. Note the stereo
// to mono difference: the stream sums the two channels, the sink averages.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

// -3 dB weighting of centre and surround channels, 10^(-3/20).
constexpr float kMinus3dB = 0.70794576f;

// One mono sample per frame of `channels` (low 8 bits) interleaved channels.
void DownmixToMono(const float* in, int32_t channels, int64_t frames, float* out);

class ChannelConvertProcess : public LSoundProcess
{
public:
    explicit ChannelConvertProcess(uint8_t target_channels) : target_(target_channels) {}
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    uint8_t target_;
};

// Base of the ten converter streams: reads a block of input frames and
// converts it; position, length and seeking are the input's.
class LChannelConvertSource : public LSoundFilterSource
{
public:
    LChannelConvertSource(const LSoundSource& input, uint8_t target);
    void Read(float* buffer, LSoundTime frames) override;

protected:
    virtual void Convert(const float* in, float* out, LSoundTime frames) = 0;
    uint8_t in_channels_;

private:
    LSampleArray block_;
};

#define KLANGOR_CONVERTER(Name)                                                                              \
    class Name : public LChannelConvertSource                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        using LChannelConvertSource::LChannelConvertSource;                                                  \
                                                                                                             \
    protected:                                                                                               \
        void Convert(const float* in, float* out, LSoundTime frames) override;                               \
    };
KLANGOR_CONVERTER(LChannelMapSource)
KLANGOR_CONVERTER(LDownmix8To6Source)
KLANGOR_CONVERTER(LDownmix4To2Source)
KLANGOR_CONVERTER(LDownmix6To2Source)
KLANGOR_CONVERTER(LDownmix8To2Source)
KLANGOR_CONVERTER(LUpmix1To2Source)
KLANGOR_CONVERTER(LDownmixToMonoSource)
KLANGOR_CONVERTER(LDownmix6To1Source)
KLANGOR_CONVERTER(LDownmix8To1Source)
KLANGOR_CONVERTER(LDownmix2To1Source)
#undef KLANGOR_CONVERTER

// Base of the six adapter sinks: accepts `accepts` channels, writes the inner
// sink's count, at the inner sink's rate.
class LChannelAdapterSink : public LSoundSinkBase
{
public:
    LChannelAdapterSink(LSoundSinkBase* inner, uint8_t accepts);
    ~LChannelAdapterSink() override;
    void Write(const float* buffer, LSoundTime frames) override;
    void Truncate(LSoundTime frames) override;
    float GetPeakKept() const override { return inner_->GetPeakKept(); }

protected:
    virtual void Convert(const float* in, float* out, LSoundTime frames) = 0;
    LSoundSinkBase* inner_;
    uint8_t out_channels_;

private:
    std::vector<float> block_;
};

#define KLANGOR_ADAPTER(Name)                                                                                \
    class Name : public LChannelAdapterSink                                                                  \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(LSoundSinkBase* inner);                                                                \
                                                                                                             \
    protected:                                                                                               \
        void Convert(const float* in, float* out, LSoundTime frames) override;                               \
    };
KLANGOR_ADAPTER(LDownmix2To1Sink)
KLANGOR_ADAPTER(LUpmix1To2Sink)
KLANGOR_ADAPTER(LUpmix2To6Sink)
KLANGOR_ADAPTER(LDownmix4To2Sink)
KLANGOR_ADAPTER(LDownmix8To2Sink)
KLANGOR_ADAPTER(LDownmix6To2Sink)
#undef KLANGOR_ADAPTER
