#pragma once

// ".flac" files: ID3v2 tags before the stream are passed over, then "fLaC",
// STREAMINFO and the other metadata blocks; the stream starts decoding
// after the last block. Tags inside the file are read elsewhere.

#include "audio/io/flac/flac_decoder.h"
#include "audio/stream/sound_source.h"

constexpr uint32_t kFlacStreamInfoBytes = 34;

// The 34-byte STREAMINFO body from the descriptor's position; false (and
// nothing read) without a descriptor or when the file ends first.
bool ReadFlacStreamInfo(FlacStreamInfo* info, int* fd);
// The same fields from bytes already in memory.
void ParseFlacStreamInfo(FlacStreamInfo* info, const uint8_t body[kFlacStreamInfoBytes]);

// Always leaves a stream in out. Status 4: the file cannot be opened; 3: no
// "fLaC" after the ID3v2 tags, a first block other than STREAMINFO, an
// unusable rate or channel count, a second STREAMINFO, or metadata that the
// file ends inside; 9: no memory for the channels (the stream is silent).
void OpenFlacFile(LSoundSource& out, const char* path);
