#pragma once

// Audio through hosted VST plug-ins as pull streams: each read is split into
// blocks of at most kVSTHostBlockFrames copied between the interleaved stream
// world and the per-channel buffers a plug-in expects. Buffers are made once,
// when the stream is built; building a stream runs the plug-in's set-up calls
// (stop, suspend, rate, block size kVSTHostBlockFrames, resume, start).

#include "audio/stream/counted_ptr.h"
#include "audio/stream/sound_source.h"
#include "effects/plugins/vst/vst2_abi.h"
#include "effects/plugins/vst/vst_block.h"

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
    void ReadBlock(float* buffer, LSoundTime frames);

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
    void ReadBlock(float* buffer, LSoundTime frames);

    LCountedPtr<VSTPluginInstance> instance_;
    VST3PluginInstance* v3_;
    int32_t inputs_;
    int32_t outputs_;
    std::vector<float> scratch_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPtr_, outPtr_;
};

// A MIDI sequence played by an instrument plug-in. The stream plays a
// private copy of the sequence: one track (positioned at every block, so
// controller values are re-sent) or all tracks (each keeping its cursor).
class VSTInstrumentStream : public LSoundSourceBase
{
public:
    static constexpr int32_t kMaxEvents = 1024;
    static constexpr int32_t kMaxChannels = 256;

    // library: the plug-in's library handle (VST 2); without one a VST 2
    // plug-in is not ready and the stream yields nothing.
    VSTInstrumentStream(const MidiSequence* sequence, uint32_t track, int32_t rate, bool allTracks,
                        bool allNotesOff, const LCountedPtr<VSTPluginInstance>& instance, void* library);
    ~VSTInstrumentStream() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return rendered_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    // Milliseconds at a frame, and frames of a millisecond count, in integers.
    static int64_t FramesToMs(int64_t frames, int32_t rate);
    static int64_t MsToFrames(int64_t ms, int32_t rate);

private:
    void ReadBlock(float* buffer, LSoundTime frames);

    LCountedPtr<VSTPluginInstance> instance_;
    VSTHostObject* host_ = nullptr;
    bool hostLooked_ = false;
    bool ready_ = false;
    bool replacing_ = false;
    int32_t outputs_ = 0;
    int64_t rendered_ = 0;
    int64_t length_ = 0;
    bool allTracks_;
    std::unique_ptr<MidiSequence> copy_;
    MidiTrack* track_ = nullptr;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> inPtr_, outPtr_;
    // The event list as the published layout has it: a count, then pointers.
    std::vector<uint8_t> list_;
    std::vector<VstMidiEvent> events_;
};

// Runs the set-up calls a stream is built with.
void PrepareVSTForStream(VSTPluginInstance* instance, int32_t rate);
