#pragma once

// A unit that is pulled for a number of frames at a sample time, and the
// adapter that pulls it into a stream's interleaved output. The General MIDI
// instrument is one such unit; a hosted effect plug-in would be another.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {

// The most frames one pull may ask for.
constexpr uint32_t kRenderMaxFrames = 8192;

struct RenderBuffers
{
    bool interleaved = false;
    uint32_t channels = 0;
    // Interleaved: one buffer of frames x channels floats; otherwise one
    // buffer of frames floats per channel.
    float* const* data = nullptr;
};

class RenderUnit
{
public:
    virtual ~RenderUnit() = default;
    // Fills frames of every buffer; non-zero when the unit rendered nothing
    // (the buffers then hold what they held).
    virtual int Render(int64_t sampleTime, uint32_t frames, const RenderBuffers& out) = 0;
    // Drops what the unit holds for one input element (sounding notes,
    // effect tails).
    virtual void Reset(uint32_t element) = 0;
    // An effect unit pulls its input through fn: frames interleaved floats
    // of its input's channels. Instruments have no input.
    using InputProc = void (*)(void* context, float* out, uint32_t frames);
    virtual void SetInput(InputProc /*fn*/, void* /*context*/) {}
};

// Pulls a unit for a stream: renders into its own per-channel buffers (or
// straight into the caller's interleaved output) and interleaves.
class AudioUnitRenderAdapter
{
public:
    AudioUnitRenderAdapter(int32_t rate, uint8_t channels);
    virtual ~AudioUnitRenderAdapter();
    AudioUnitRenderAdapter(const AudioUnitRenderAdapter&) = delete;
    AudioUnitRenderAdapter& operator=(const AudioUnitRenderAdapter&) = delete;

    // Whether the adapter creates and owns its unit.
    virtual bool AttachUnit() { return false; }

    // Borrowed unless owned; an owned unit is destroyed with the adapter.
    void SetUnit(RenderUnit* unit, bool owns);
    RenderUnit* Unit() const { return unit_; }
    // Non-interleaved: one zeroed buffer of kRenderMaxFrames floats per channel.
    void MakeBuffers();
    void SetInterleaved(bool on) { interleaved_ = on; }
    void SetSingleReset(bool on) { singleReset_ = on; }

    // Renders frames (at most kRenderMaxFrames) at sampleTime into out,
    // interleaved. Without a unit, or when it fails, out keeps what the
    // buffers hold (zeros before the first render).
    void Render(int64_t sampleTime, float* out, uint32_t frames);
    // A seek: resets input element 0 only, or elements 0 .. inputs - 1.
    void ResetInputs(uint32_t inputs);

    int32_t Rate() const { return rate_; }
    uint8_t Channels() const { return channels_; }

private:
    int32_t rate_;
    uint8_t channels_;
    bool ownsUnit_ = false;
    RenderUnit* unit_ = nullptr;
    std::vector<std::vector<float>> buffers_;
    bool singleReset_ = false;
    bool interleaved_ = false;
};

} // namespace media
} // namespace platform
