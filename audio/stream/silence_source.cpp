/*
 * Serves zeros at any position, so Read advances position_ without comparing it with length_.
 */
#include "audio/stream/silence_source.h"

#include <cstring>

LSilenceSource::LSilenceSource(int32_t rate, uint8_t channels, LSoundTime length)
    : LSoundSourceBase(rate, channels, kPeakBoundUnit), length_(length)
{
}

void LSilenceSource::Read(float* buffer, LSoundTime frames)
{
    // A negative count would turn into a huge size in the cast below.
    if (!buffer || frames < 1)
        return;
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels_ * sizeof(float));
    position_ += frames;
}
