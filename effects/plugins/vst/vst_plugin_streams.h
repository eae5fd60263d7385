#pragma once

// Audio through hosted VST plug-ins as pull streams: blocks of at most 8192
// frames copied between the interleaved stream world and the per-channel
// buffers a plug-in expects. Buffers are made once, when the stream is
// built; building a stream runs the plug-in's set-up calls (stop, suspend,
// rate, block size 8192, resume, start).

#include "audio/stream/counted_ptr.h"
#include "audio/stream/sound_source.h"
#include "effects/plugins/vst/vst2_abi.h"

#include <cstdint>
#include <memory>
#include <vector>

class VSTPluginInstance;
class VST3PluginInstance;
class VSTHostObject;
class MidiSequence;
class MidiTrack;

// Status of a stream whose plug-in failed its processing call.
constexpr uint8_t kStreamPluginFailed = 20;

// Channel c of an interleaved block of n channels into out, and back.
void DeinterleaveChannel(const float* in, int32_t channels, int32_t c, float* out, int64_t frames);
void InterleaveChannel(const float* in, float* out, int32_t channels, int32_t c, int64_t frames);

// The time record a plug-in reads during processing.
void FillVSTTimeInfo(VstTimeInfo* info, int64_t position, int32_t rate);

class VSTEffectStream : public LSoundFilterSource
{
public:
    // library: the plug-in's library handle; without one the input passes
    // through unchanged.
    VSTEffectStream(const LSoundSource& input, const LCountedPtr<VSTPluginInstance>& instance, void* library);
    void Read(float* buffer, LSoundTime frames) override;

private:
    LCountedPtr<VSTPluginInstance> instance_;
    VSTHostObject* host_ = nullptr;
    bool hostLooked_ = false;
    void* library_;
    bool replacing_;
    int32_t inputs_;
    int32_t outputs_;
    std::vector<float> scratch_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPtr_, outPtr_;
};

class VST3EffectStream : public LSoundFilterSource
{
public:
    VST3EffectStream(const LSoundSource& input, const LCountedPtr<VSTPluginInstance>& instance);
    void Read(float* buffer, LSoundTime frames) override;

private:
    LCountedPtr<VSTPluginInstance> instance_;
    VST3PluginInstance* v3_;
    int32_t inputs_;
    int32_t outputs_;
    std::vector<float> scratch_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPtr_, outPtr_;
};

// Runs the set-up calls a stream is built with.
void PrepareVSTForStream(VSTPluginInstance* instance, int32_t rate);
