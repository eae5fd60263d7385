/*
 * Shifts positions by a fixed amount: the offset is added to what the inner stream reports and
 * taken off again before a seek, while the samples pass through unchanged.
 */
#include "playback/transport/offset_source.h"

#include <algorithm>

LOffsetSoundSource::LOffsetSoundSource(const LSoundSource& inner, LSoundTime offset)
    : LSoundFilterSource(inner), offset_(offset)
{
}

void LOffsetSoundSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    if (!HasInner()) {
        std::fill(buffer, buffer + frames * std::max<int>(GetChannels(), 1), 0.0f);
        return;
    }
    input_->Read(buffer, frames);
}

LSoundTime LOffsetSoundSource::GetPosition()
{
    return (HasInner() ? input_->GetPosition() : 0) + offset_;
}

LSoundTime LOffsetSoundSource::GetLength()
{
    // An end position rather than a duration: 1000 inner frames at offset 500 give 1500.
    return (HasInner() ? input_->GetLength() : 0) + offset_;
}

void LOffsetSoundSource::Seek(LSoundTime position)
{
    if (HasInner())
        input_->Seek(position - offset_);
}
