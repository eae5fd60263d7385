/*
 * Pulls a unit for a bounded number of frames and hands the result on as interleaved floats,
 * either by letting the unit write the caller's buffer or by way of per-channel buffers that keep
 * their contents between calls.
 */
#include "platform/media/render_unit.h"

#include <algorithm>

namespace platform {
namespace media {

AudioUnitRenderAdapter::AudioUnitRenderAdapter(int32_t rate, uint8_t channels)
    : rate_(rate), channels_(channels)
{
}

AudioUnitRenderAdapter::~AudioUnitRenderAdapter()
{
    SetUnit(nullptr, false);
}

void AudioUnitRenderAdapter::SetUnit(RenderUnit* unit, bool owns)
{
    // Setting the same unit again changes only the ownership; deleting it here would leave unit_
    // dangling.
    if (ownsUnit_ && unit_ != unit)
        delete unit_;
    unit_ = unit;
    ownsUnit_ = owns && unit;
}

void AudioUnitRenderAdapter::MakeBuffers()
{
    buffers_.assign(channels_, std::vector<float>(kRenderMaxFrames, 0.0f));
}

void AudioUnitRenderAdapter::Render(int64_t sampleTime, float* out, uint32_t frames)
{
    frames = std::min(frames, kRenderMaxFrames);
    if (frames == 0)
        return;
    if (interleaved_) {
        if (unit_) {
            float* const data[1] = {out};
            unit_->Render(sampleTime, frames, RenderBuffers{true, channels_, data});
        }
        return;
    }
    // The first non-interleaved render allocates here unless MakeBuffers was called before.
    if (buffers_.size() != channels_)
        MakeBuffers();
    std::vector<float*> data(channels_);
    for (uint8_t c = 0; c < channels_; c++)
        data[c] = buffers_[c].data();
    if (unit_)
        unit_->Render(sampleTime, frames, RenderBuffers{false, channels_, data.data()});
    // Two channels come out as L0 R0 L1 R1.
    for (uint32_t i = 0; i < frames; i++)
        for (uint8_t c = 0; c < channels_; c++)
            *out++ = data[c][i];
}

void AudioUnitRenderAdapter::ResetInputs(uint32_t inputs)
{
    if (!unit_)
        return;
    if (singleReset_) {
        unit_->Reset(0);
        return;
    }
    // A count of 0 still resets element 0.
    for (uint32_t e = 0; e < std::max<uint32_t>(inputs, 1); e++)
        unit_->Reset(e);
}

} // namespace media
} // namespace platform
