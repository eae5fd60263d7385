#pragma once
// What the audio file targets do with an opened source: read the start in
// blocks, seek before the start and into the middle, and read again.

#include "audio/stream/sound_source.h"

#include <cstddef>
#include <vector>

namespace fuzz {

inline void ReadAndSeek(LSoundSource& s)
{
    std::vector<float> buffer(size_t(kStreamBlockFrames) * s->GetChannels());
    LSoundTime length = s->GetLength();
    for (int i = 0; i < 4 && s->GetPosition() < length; i++)
        s->Read(buffer.data(), kStreamBlockFrames);
    s->Seek(-3);
    s->Read(buffer.data(), 7);
    s->Seek(length / 2);
    s->Read(buffer.data(), 100);
}

} // namespace fuzz
