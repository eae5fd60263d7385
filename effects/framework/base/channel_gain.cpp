/*
 * Scales the channels of a sound separately, as a stream that alters samples while they are read.
 * The process object holds the gains and the channel count; CreateStream takes the count from its
 * input and copies the gains into a new stream, so later edits reach sound only through another
 * stream. Parameters pass in and out as decibel bytes, while the gains are kept, stored and
 * applied as linear factors.
 */
#include "effects/framework/base/channel_gain.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* ChannelName(int index, int count, char* text, size_t size)
{
    static const char* const kStereo[] = {"Left Gain", "Right Gain"};
    static const char* const kSurround[] = {"FL Gain",  "FR Gain",  "Center Gain", "LFE Gain",
                                            "RL Gain ", "RR Gain ", "SL Gain",     "SR Gain"};
    // The stereo names need a total below three: index 1 is "Right Gain" of 2 channels but "FR
    // Gain" of 6. From index 8 on the name carries the one-based number, so index 8 shows 9.
    if (index < 2 && count < 3)
        std::snprintf(text, size, "%s", kStereo[index]);
    else if (index < 8)
        std::snprintf(text, size, "%s", kSurround[index]);
    else
        std::snprintf(text, size, "Channle %d Gain Percentage", index + 1);
    return text;
}

} // namespace

ChannelGainStream::ChannelGainStream(const LSoundSource& input, const float* gains, int count)
    : LSoundFilterSource(input)
{
    // Filled first so that channels past count, or all of them when gains is null, pass unchanged.
    std::fill(std::begin(gains_), std::end(gains_), 1.0f);
    if (gains)
        std::copy(gains, gains + std::clamp(count, 0, kMaxGainChannels), gains_);
}

void ChannelGainStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int channels = GetChannels();
    // An empty input yields silence, so the caller's buffer is filled either way.
    if (input_.IsEmpty())
        std::fill(buffer, buffer + frames * channels, 0.0f);
    else
        input_->Read(buffer, frames);
    // Samples are interleaved, so a channel is walked with a stride of channels. With 2 channels,
    // 6 frames and c = 1, the block of four scales samples 1, 3, 5 and 7, and the tail scales 9
    // and 11.
    for (int c = 0; c < channels; ++c) {
        const float g = gains_[c];
        if (g == 1.0f)
            continue;
        float* p = buffer + c;
        LSoundTime f = 0;
        for (; f + 4 <= frames; f += 4, p += 4 * channels) {
            p[0] *= g;
            p[channels] *= g;
            p[2 * channels] *= g;
            p[3 * channels] *= g;
        }
        for (; f < frames; ++f, p += channels)
            *p *= g;
    }
}

ChannelGainProcess::ChannelGainProcess()
{
    std::fill(std::begin(gains), std::end(gains), 1.0f);
}

void ChannelGainProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const bool present = !input.IsEmpty();
    const int channels = present ? input->GetChannels() : 1;
    channelCount = uint8_t(channels);
    auto* stream = new ChannelGainStream(present ? input : LSoundSource(), gains, channels);
    if (channels == 1 || !present)
        stream->MarkMono();
    out = LSoundSource(stream);
}

void ChannelGainProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Amplify Advanced (Separate Channels)");
}

LSoundProcess* ChannelGainProcess::Clone() const
{
    auto* copy = new ChannelGainProcess;
    copy->channelCount = channelCount;
    // Gains past channelCount are not carried over; the copy keeps the 1.0 its constructor set.
    std::copy(gains, gains + channelCount, copy->gains);
    return copy;
}

void ChannelGainProcess::SetParam(int32_t index, const void* value)
{
    if (!value || index < 0 || index >= channelCount)
        return;
    LdB<signed char> level(*static_cast<const signed char*>(value));
    SetGain(&level, index);
}

void ChannelGainProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index < 0 || index >= channelCount)
        return;
    char name[64];
    const signed char lo = -40, hi = 12;
    info.SetByte(LSoundProcessParamInfo::kDecibel, &lo, &hi, ChannelName(index, channelCount, name, sizeof name),
                 "dB");
    // The linear gain is turned back into a decibel byte, so a gain of 1.0 reports 0.
    info.current.Put<signed char>(LdB<signed char>::FromAmplitude(gains[index]).value);
}

void ChannelGainProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < channelCount; ++i)
        writer.WriteFloat(uint16_t(kFirstGainChunk + i), gains[i]);
}

void ChannelGainProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        // The bound is the array size, not channelCount, so gains beyond the current count still
        // load. Chunk 8450 fills gains[2].
        if (c.id < kFirstGainChunk || c.id >= kFirstGainChunk + kMaxGainChannels)
            return false;
        ReadChunkValue(reader, c, &gains[c.id - kFirstGainChunk]);
        return true;
    });
}

void ChannelGainProcess::SetDefaults()
{
    std::fill(gains, gains + channelCount, 1.0f);
}

void ChannelGainProcess::SetGain(const LdB<signed char>* level, int32_t channel)
{
    if (level && channel >= 0 && channel < kMaxGainChannels)
        gains[channel] = level->Amplitude();
}
