#pragma once

// A loaded track next to the 16-bit stereo samples of its disc image.

#include "audio/storage/cache_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cdimage {

// The edit list's samples that differ from the raw little-endian ones;
// SIZE_MAX when the lengths differ.
inline size_t DifferingSamples(const LCutListAudio& list, const std::string& raw)
{
    LSoundSource source;
    CreateCutListSource(source, list);
    const size_t frames = raw.size() / 4;
    if (source->GetLength() != LSoundTime(frames))
        return SIZE_MAX;
    std::vector<float> got(frames * 2);
    for (size_t at = 0; at < frames; at += kStreamBlockFrames)
        source->Read(got.data() + at * 2, std::min<LSoundTime>(kStreamBlockFrames, LSoundTime(frames - at)));
    size_t differ = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        int16_t s;
        std::memcpy(&s, raw.data() + i * 2, 2);
        differ += got[i] != s / 32768.0f;
    }
    return differ;
}

} // namespace cdimage
