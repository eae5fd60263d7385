#pragma once

// Vorbis lays its channels out in its own order (front left, centre, front
// right, ... the low-frequency channel last), where our sounds and WAV keep
// front left, front right, centre, low-frequency, ... An encoder program fed
// our order would put each channel in another's place; this adapter moves
// every sample into Vorbis's order before the writer sees it.

#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <memory>

// Where output channel i takes its samples from, for 1 to 8 channels of the
// WAV order; nullptr for any other count (kept as it is).
const uint8_t* VorbisChannelOrder(uint8_t channels);

// Replaces *sink with an adapter over it that writes in Vorbis's order; a
// count with nothing to move leaves the writer as it is.
void PutInVorbisChannelOrder(LSoundSink* sink);
