/*
 * Gives derived effects their input frames, or silence in every channel without an input.
 */
#include "effects/processors/effect_stream.h"

#include <algorithm>

void LEffectFilterSource::ReadInput(float* buffer, LSoundTime frames)
{
    if (input_.IsEmpty())
        std::fill(buffer, buffer + Samples(frames), 0.0f);
    else
        input_->Read(buffer, frames);
}
