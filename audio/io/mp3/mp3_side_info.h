#pragma once

// The layer III side information as the lossless paths read and change it
// without decoding: main_data_begin, the part2_3_length fields that size a
// frame's main data, and the global_gain fields that set its loudness.

#include "audio/io/mp3/mpeg_frame_header.h"

#include <cstdint>

// How far back main_data_begin points into earlier frame bodies, in bytes.
uint32_t MP3MainDataBegin(const LMpegFrameHeader& h, const uint8_t* sideInfo);
void SetMP3MainDataBegin(const LMpegFrameHeader& h, uint8_t* sideInfo, uint32_t value);

// The main-data bits of a frame: the sum of its part2_3_length fields.
uint32_t MP3MainDataBits(const LMpegFrameHeader& h, const uint8_t* sideInfo);

// How far main_data_begin can reach back.
inline uint32_t MP3ReservoirLimit(const LMpegFrameHeader& h)
{
    return h.version == kMpegVersion1 ? 511 : 255;
}

// The new value of an 8-bit global_gain field scaled by a linear gain: one
// step is a quarter power of two (1.5 dB). A gain of 0 or below mutes (0),
// and the result is held within the field's 0 .. 255.
uint8_t MP3ScaledGlobalGain(uint8_t globalGain, float gain);

// Rewrites every granule and channel's global_gain in place; true when any
// field changed. A gain of 1.0 leaves every bit as it was.
bool ApplyMP3GlobalGain(const LMpegFrameHeader& h, uint8_t* sideInfo, float gain);

// The global_gain field of one granule and channel (granule 0 only for
// MPEG-2 and 2.5); for tests and tools that look at single fields.
uint8_t MP3GlobalGain(const LMpegFrameHeader& h, const uint8_t* sideInfo, int granule, int channel);

// CRC-16 of protected layer III frames (polynomial 0x8005, start 0xFFFF) over
// header bytes 2 and 3 and the side information.
uint16_t MP3FrameCrc(const uint8_t* header, const uint8_t* sideInfo, uint32_t sideInfoSize);
