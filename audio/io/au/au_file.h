#pragma once

// Sun/NeXT ".au" files (big-endian, magic ".snd") and the block files of
// Audacity projects: the same header stored little-endian and marked by its
// annotation.

#include "audio/io/wave/sound_file_source.h"
#include "audio/stream/sound_source.h"

// Always leaves a stream in out; a failure leaves an error stream of
// 11025 Hz, one channel, with status 4 (cannot open), 3 (short header or
// wrong magic) or 5 (an encoding this reader does not take).
void OpenAuFile(LSoundSource& out, const char* path);

// A block file's little-endian float samples: zeros before the start, after
// the end and for whatever a short read did not deliver.
class AuFloatFileSource : public LSoundFileSource
{
public:
    AuFloatFileSource(int& fd, int32_t rate, uint8_t channels, uint64_t dataSize)
        : LSoundFileSource(fd, rate, channels, LSampleLayout::kFloat32LE, dataSize)
    {
    }
};
