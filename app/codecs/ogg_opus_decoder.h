#pragma once

// Ogg Opus files (RFC 7845) decoded through the run-time loaded libogg and
// libopus into the temporary 16-bit WAV that the open dispatch reserved; the
// dispatch opens it as a stream that deletes the file when it goes.

#include <cstdint>

class LTaskContext;

// Writes path's audio to tempPath (48000 Hz, 16 bits, dithered): 0 decoded,
// 1 cancelled, 2 failed. Nothing is left at tempPath unless it succeeded.
int DecodeOpusFile(LTaskContext* task, const char* path, const char* tempPath);

// Makes DecodeOpusFile the ".opus" stage of the open dispatch.
void InstallOpusOpenStage();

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
