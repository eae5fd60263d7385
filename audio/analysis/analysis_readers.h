#pragma once

// The results the editor reads back from a cache id's ".audinfo": beats,
// transcript words and the musical key. Each call holds a shared lock only
// while it walks, so it never sees a half-appended chunk; a false answer only
// means "nothing to show".

#include "audio/analysis/transcript.h"

#include <cstdint>
#include <vector>

struct BeatInfo
{
    double tempo = 1.0;             // chunk 33
    uint32_t quality = 0;           // chunk 34: 1, 2 or 3
    uint8_t grid = 0;               // chunk 36
    std::vector<int64_t> positions; // chunk 35: ascending frames of the cached sound
};

// True when the side file has a chunk 32; only the first one is read.
bool ReadBeatInfo(uint16_t id, BeatInfo* info);
// Adds every stored word starting at `from` or later, in order; true when the
// list then holds a word. A batch holding anything but words ends the read
// with false, keeping the words added so far.
bool ReadTranscriptWords(uint16_t id, TranscriptWordList* words, int64_t from);
// Clears the outputs, then fills them from the chunks 192; true whenever the
// side file could be read, with or without a key.
bool ReadKeyInfo(uint16_t id, char text[260], double* tuning, double* confidence);

// Chunk 160 of the dereverb analyzer: its sub-chunk 161 (f32 reverb measure)
// and then 162 (i32 noise measure, limited to -127 ... 127). True only when
// both were found in that order.
bool ReadReverbAnalysis(uint16_t id, float* reverb, int32_t* noise);
// The first byte of chunk 224 (clipping found); false when the side file is
// missing, locked beyond its budget or has no such chunk.
bool ReadClippingFlag(uint16_t id, uint8_t* clipped);
