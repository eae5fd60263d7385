/*
 * Plays the inner stream through a render unit. Rendering is what moves the inner stream on: the
 * unit's input callback reads from it, so Read never advances it itself. The callback holds a bare
 * pointer to this object, which is why the destructor takes it off the unit.
 */
#include "playback/units/audio_unit_effect_stream.h"

#include <algorithm>

AudioUnitEffectStream::AudioUnitEffectStream(const LSoundSource& input, platform::media::RenderUnit* unit,
                                             bool ownsUnit, bool singleReset, bool interleaved)
    : LSoundFilterSource(input), adapter_(rate_, channels_)
{
    adapter_.SetUnit(unit, ownsUnit);
    adapter_.SetSingleReset(singleReset);
    adapter_.SetInterleaved(interleaved);
    if (!interleaved)
        adapter_.MakeBuffers();
    // Without a unit, this status makes Read return silence before it reaches the adapter.
    if (!unit)
        SetStatus(kStreamUnsupported);
    else if (GetStatus() == kStreamOk)
        unit->SetInput(&AudioUnitEffectStream::PullInput, this);
}

AudioUnitEffectStream::~AudioUnitEffectStream()
{
    // A borrowed unit must not pull a stream that is gone.
    if (adapter_.Unit())
        adapter_.Unit()->SetInput(nullptr, nullptr);
}

void AudioUnitEffectStream::PullInput(void* context, float* out, uint32_t frames)
{
    static_cast<AudioUnitEffectStream*>(context)->input_->Read(out, LSoundTime(frames));
}

void AudioUnitEffectStream::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    if (GetStatus() != kStreamOk) {
        std::fill_n(buffer, size_t(frames) * channels_, 0.0f);
        return;
    }
    for (LSoundTime at = 0; at < frames;) {
        const uint32_t n = uint32_t(std::min<LSoundTime>(frames - at, platform::media::kRenderMaxFrames));
        // The position is asked for again for each piece, as the piece before has moved it: 20000
        // frames go as 8192, 8192 and 3616.
        adapter_.Render(input_->GetPosition(), buffer + size_t(at) * channels_, n);
        at += n;
    }
}

void AudioUnitEffectStream::Seek(LSoundTime frame)
{
    if (input_.IsEmpty()) {
        adapter_.ResetInputs(1);
        return;
    }
    input_->Seek(frame);
    adapter_.ResetInputs(input_->GetChannels());
}
