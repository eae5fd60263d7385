#pragma once

// The processing stream of a hosted effect unit: each read pulls the unit,
// which pulls the inner stream, through the render adapter. Linux has no
// Audio Unit components, so the plug-in host never hands one over and such a
// stream stays unsupported (status 7, silence); a unit of our own kind is
// rendered the same way.

#include "audio/stream/sound_source.h"
#include "platform/media/render_unit.h"

class AudioUnitEffectStream : public LSoundFilterSource
{
public:
    // The unit's output has the inner stream's rate and channels. singleReset:
    // a seek resets input element 0 only, else one element per inner channel.
    AudioUnitEffectStream(const LSoundSource& input, platform::media::RenderUnit* unit, bool ownsUnit,
                          bool singleReset, bool interleaved);
    ~AudioUnitEffectStream() override;

    // Renders at the inner stream's position; frames above 8192 are read in
    // pieces.
    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

private:
    static void PullInput(void* context, float* out, uint32_t frames);

    platform::media::AudioUnitRenderAdapter adapter_;
};
