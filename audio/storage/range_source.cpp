/*
 * Maps a window of another stream onto frames 0 to length_ and fills everything around it with
 * zeros. The range has no cursor of its own: its position is the source's position minus start_,
 * so anything else that seeks or reads the same source moves the range too. Read therefore works
 * in three steps, silence before the range, source frames, silence after it, and seeks the source
 * over the silent parts.
 */
#include "audio/storage/range_source.h"

#include "audio/stream/sample_array.h"

#include <algorithm>
#include <cstring>

LSoundRangeSource::LSoundRangeSource(const LSoundSource& source, LSoundTime start, LSoundTime length)
    : LSoundSourceBase(source.IsEmpty() ? kDefaultSampleRate : source->GetRate(),
                       source.IsEmpty() ? 1 : source->GetChannels(),
                       source.IsEmpty() ? kPeakBoundUnknown : source->GetPeakBound()),
      source_(source), start_(start), length_(length)
{
    if (source.IsEmpty())
        source_.Release(); // a copy of an empty handle points at the null stream
    // A failed source fails the range too, so callers need test only one status.
    if (!source.IsEmpty() && source->GetStatus() != kStreamOk)
        SetStatus(source->GetStatus());
    // Rate and channels are replaced by usable values even on failure, so Read's frame size is
    // never zero; the status carries the error.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
}

LSoundTime LSoundRangeSource::GetPosition()
{
    // With an empty source this stays at -start_, and Seek does nothing.
    return (source_.IsEmpty() ? 0 : source_->GetPosition()) - start_;
}

void LSoundRangeSource::Seek(LSoundTime position)
{
    if (!source_.IsEmpty())
        source_->Seek(start_ + position);
}

void LSoundRangeSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    const size_t frameFloats = channels_;
    LSoundTime p = GetPosition();
    // With start_ 1000 and the source at frame 900, p is -100: a read of 256 zeroes 100 frames,
    // seeks to frame 1000 and reads 156.
    if (p < 0) {
        const LSoundTime z = std::min(-p, frames);
        memset(buffer, 0, static_cast<size_t>(z) * frameFloats * sizeof(float));
        buffer += static_cast<size_t>(z) * frameFloats;
        frames -= z;
        p += z;
        Seek(p);
    }
    if (frames > 0 && p < length_) {
        const LSoundTime k = std::min(length_ - p, frames);
        if (source_.IsEmpty())
            memset(buffer, 0, static_cast<size_t>(k) * frameFloats * sizeof(float)); // whole frames
        else
            source_->Read(buffer, k);
        buffer += static_cast<size_t>(k) * frameFloats;
        frames -= k;
        p += k;
    }
    if (frames > 0) {
        memset(buffer, 0, static_cast<size_t>(frames) * frameFloats * sizeof(float));
        Seek(p + frames); // the position keeps advancing past the end
    }
}

void CreateRangeSource(LSoundSource& out, const LSoundSource& source, LSoundTime start, LSoundTime length)
{
    // Built before out is assigned, so out and source may be the same handle.
    auto* stream = new LSoundRangeSource(source, start, length);
    out = LSoundSource(stream);
    stream->Seek(0);
}

float ChannelMeanSquare(uint32_t channel, const float* interleaved, LSoundTime frames, uint8_t channels)
{
    if (channels == 1)
        return MeanSquare(interleaved, frames, 1);
    if (frames < 1 || !interleaved || channels == 0)
        return 0.0f;
    // Channel 257 of a stereo buffer reads channel 1; channel 2 gives 0.
    const uint32_t c = channel % 256u;
    if (c >= channels)
        return 0.0f;
    float sum = 0.0f;
    for (LSoundTime i = 0; i < frames; ++i) {
        const float s = interleaved[static_cast<size_t>(i) * channels + c];
        sum += s * s;
    }
    return sum / static_cast<float>(frames);
}
