#pragma once

// Streams played one after another at one rate and channel count: a thin
// form of LSequenceSource for readers that assemble a sound from parts.

#include "audio/stream/mix_source.h"
#include "audio/stream/sound_source.h"

#include <vector>

using LSoundSourceList = std::vector<LSoundSource>;

void AppendSoundSourceList(LSoundSourceList* list, const LSoundSource& source);

// A rate or channel count that is not positive gives 44100 Hz or 1 channel
// and status 3. The peak bound is the largest of the parts', at least that
// of 16-bit PCM; an empty list gives an empty stream with status 0.
void CreateConcatenatedSource(LSoundSource& out, const LSoundSourceList& list, int rate, int channels);
