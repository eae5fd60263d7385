#pragma once

// Opening a float cache file that the user names directly (an ".aud" beside
// its ".audinfo"), as the file opener does for files of our own cache format.

#include "audio/stream/sound_source.h"

#include <cstdint>

// Status of a cache file whose format companion is missing or unreadable.
constexpr uint8_t kStreamNoCacheInfo = 19;

// A stream over path with the format of path + "info". Never an empty handle:
// without the companion the stream carries status 19; with it but without a
// readable ".aud", status 4. Whole frames only; peak bound 16.
void OpenCacheAudioFile(LSoundSource& out, const char* path);

// The id under which the opened file is known while the stream lives;
// kNoCacheId for streams that did not come from OpenCacheAudioFile.
uint16_t OpenedCacheFileId(const LSoundSourceBase* stream);
