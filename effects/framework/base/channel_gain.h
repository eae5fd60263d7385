#pragma once

// "Amplify Advanced (Separate Channels)", chain type 39: one linear gain per
// channel. Its stream multiplies each channel by its own gain; a gain of
// exactly 1.0 leaves its channel alone. A one-channel input gives a stream
// with status 10: mono material takes the joint Amplify instead.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>

constexpr int kMaxGainChannels = 256;

class ChannelGainStream : public LSoundFilterSource
{
public:
    // gains holds the first `count` gains; the rest are 1.0.
    ChannelGainStream(const LSoundSource& input, const float* gains, int count);

    void Read(float* buffer, LSoundTime frames) override;
    float Gain(int channel) const { return gains_[channel]; }
    void MarkMono() { SetStatus(kStreamNoChannels); }

private:
    float gains_[kMaxGainChannels];
};

class ChannelGainProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 39;
    // Chunk of channel i's gain: 8448 + i.
    static constexpr uint16_t kFirstGainChunk = 8448;

    ChannelGainProcess();

    // Takes the input's channel count first.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return channelCount; }
    // Index i: channel i's level as a signed dB byte (129: silence).
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    // The channel count is not stored; it keeps its value.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    void SetDefaults() override;

    // gains[channel] := the level's amplitude; other channels are ignored.
    void SetGain(const LdB<signed char>* level, int32_t channel);

    float gains[kMaxGainChannels];
    uint8_t channelCount = 2;
};

// The name some callers use for it.
using SeparateChannelsAmplifyProcess = ChannelGainProcess;
