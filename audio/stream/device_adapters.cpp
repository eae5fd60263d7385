/*
 * Chooses a channel-converting sink for a playback target, measures peaks of interleaved samples,
 * and sets up and feeds mixers through calls that accept a null mixer or null memory.
 */
#include "audio/stream/device_adapters.h"

#include "audio/stream/channel_convert.h"

#include <algorithm>
#include <cmath>
#include <new>

LSoundSink CreateChannelAdapterSink(const LSoundSink& target, uint8_t channels)
{
    if (target.IsEmpty())
        return LSoundSink();
    LSoundSinkBase* t = target.Get();
    const uint8_t to = t->GetChannels();
    // Equal counts need no conversion, so the target itself is returned.
    if (channels == to)
        return target;
    if (channels == 2 && to == 1)
        return LSoundSink(new LDownmix2To1Sink(t));
    if (channels == 1 && to == 2)
        return LSoundSink(new LUpmix1To2Sink(t));
    if (channels == 2 && to == 6)
        return LSoundSink(new LUpmix2To6Sink(t));
    if (channels == 6 && to == 2)
        return LSoundSink(new LDownmix6To2Sink(t));
    if (channels == 8 && to == 2)
        return LSoundSink(new LDownmix8To2Sink(t));
    // Reached for pairs without an adapter, such as 6 to 1; this sink is not connected to the
    // target.
    return LSoundSink(new LNullSoundSink(kDefaultSampleRate, 1, true));
}

float ChannelPeak(int channel, const float* samples, int64_t frames, int channels)
{
    if (!samples || frames < 1 || channels < 1 || channel < 0 || channel >= channels)
        return 0.0f;
    float peak = 0.0f;
    // Starts at the channel's first sample and steps by whole frames: channel 1 of 2 visits
    // samples 1, 3, 5.
    for (const float* p = samples + channel; frames > 0; --frames, p += channels)
        peak = std::max(peak, std::fabs(*p));
    return peak;
}

float PeakAbsValue(const float* samples, uint64_t frames, uint32_t channels)
{
    if (!samples)
        return 0.0f;
    // The larger of the top and the negated bottom, both from 0: NaNs never win.
    float top = 0.0f, bottom = 0.0f;
    for (uint64_t i = 0, n = frames * channels; i < n; ++i) {
        top = std::max(top, samples[i]);
        bottom = std::min(bottom, samples[i]);
    }
    // Samples 0.3 and -0.8 give top 0.3 and bottom -0.8, hence 0.8.
    return std::max(top, -bottom);
}

// Constructs in place, so the memory must be large enough and aligned for an LMixSource, and plain
// delete must not be used on the result unless the memory came from a matching operator new.
LMixSource* InitTwoInputMixSource(void* memory, int32_t rate, uint8_t channels)
{
    return memory ? new (memory) LMixSource(rate, channels, 2) : nullptr;
}

bool AddMixInput(LMixSource* mixer, const LSoundSource& input)
{
    return mixer && mixer->AddInput(input);
}

void AddMixInputIfAny(LMixSource* mixer, const LSoundSource& input)
{
    if (mixer)
        AddMixInput(mixer, input);
}
