#pragma once

// Ogg Opus files (RFC 7845) decoded through the run-time loaded libogg and
// libopus into a temporary 16-bit WAV file in the caches folder, from which a
// stream is opened. The stream deletes the file when it is destroyed.

#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

// status: 0 decoded, 1 cancelled, 2 failed (out is then the null stream).
void DecodeOpusFile(LSoundSource* out, LTaskContext* task, const char* path, int* status);

// Header of an Opus identification packet.
struct LOpusHead
{
    uint8_t version;
    uint8_t channels;
    uint16_t preSkip;
    int16_t gain; // Q7.8 dB
    uint8_t family;
    uint8_t streams;
    uint8_t coupled;
    uint8_t mapping[255];
};
// False for a header the decoder must refuse.
bool ParseOpusHead(const unsigned char* data, long length, LOpusHead* head);
