#pragma once

// The sample format of the file a sound came from, so a save keeps what the
// user had: a 24-bit source stays 24 bits and a float source stays float
// where the target can hold it. Only uncompressed and lossless files have
// one; a decoded lossy file (MP3, AAC, Vorbis) has none.

#include <cstdint>

struct LSampleFormat
{
    uint8_t bits = 0;    // 0: not known (no source file, or a lossy one)
    uint8_t isFloat = 0; // IEEE float samples of `bits` bits

    bool Known() const { return bits != 0; }
};

// WAV (PCM, float, and the extensible header by its subformat), AIFF and
// AIFC, Sun AU, FLAC and CAF (integer or float PCM, ALAC by its depth).
// Anything else, or a file that cannot be read, gives an unknown format.
LSampleFormat ProbeFileSampleFormat(const char* path);

// The integer depth a target without float takes: 24 for a float or deeper
// source, else the source's, 16 when not known.
uint8_t IntegerBitsFor(const LSampleFormat& source);
