#pragma once

// AIFF and AIFC files: the big-endian chunk walk that the tag readers share,
// the header reader and the opener that picks a file-backed stream by form,
// compression type and sample width.

#include "audio/stream/sound_source.h"

#include <cstdint>

// A four-character chunk id as a big-endian number: IffId("SSND").
constexpr uint32_t IffId(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
           uint32_t(uint8_t(id[3]));
}

// Reads 8-byte chunk headers from the descriptor's position; header[0] gets
// the id and header[1] the body size in host order. True at the first chunk
// with the id (fd then stands at its body); other chunks are skipped with the
// pad byte of an odd size. False at a short read, a size above 2^31 - 1 or
// without a descriptor.
bool FindIffChunk(int& fd, uint32_t header[2], uint32_t id);

constexpr uint32_t kAifcCommMaxBody = 282;
constexpr uint32_t kAiffCommBody = 18;

// The first 18 bytes of the "COMM" chunk, searched from byte 12 (channels,
// frames, bits, the 80-bit rate at 8); false without a whole one.
bool ReadAiffCommChunk(int& fd, uint8_t comm[kAiffCommBody]);

struct AiffHeader
{
    uint8_t file[12] = {};
    uint32_t commHeader[2] = {};
    uint8_t comm[kAifcCommMaxBody] = {};
    uint16_t channels = 0;
    uint32_t frames = 0; // as the "COMM" chunk states it; the length does not use it
    uint16_t bits = 0;
    // Size is the sound-data size: the chunk size minus its 8-byte field pair.
    uint32_t ssndHeader[2] = {};
    uint32_t offset = 0;
    uint32_t blockSize = 0;

    bool IsAifc() const;
    // The AIFC compression type (zero for plain AIFF).
    uint32_t Compression() const;
    const uint8_t* ExtendedRate() const { return comm + 8; }
};

// 0 ok (fd stands at the first sample frame), 3 not an AIFF/AIFC file or a
// damaged header, 4 no descriptor.
int ReadAiffHeader(int& fd, AiffHeader& header);

// Always leaves a stream in out; failures give the null stream with status
// 4 (cannot open), 3 (damaged) or 7 (sample format not read here). "ima4"
// files go to the platform decoder.
void OpenAiffFile(LSoundSource& out, const char* path);
