#pragma once

// ID3v2 tags: reading versions 2.2 to 2.4 into a tag set, writing version 2.3.
// MP3 files carry the tag at their start, WAV and AIFF files in a chunk.

#include <cstdint>
#include <string>

class TagSet;

// A 28-bit syncsafe integer: four bytes of 7 bits, most significant first
// (the top bit of each byte is ignored).
inline uint32_t ID3SyncsafeInt(const uint8_t* b)
{
    return uint32_t(b[0] & 0x7F) << 21 | uint32_t(b[1] & 0x7F) << 14 | uint32_t(b[2] & 0x7F) << 7 | (b[3] & 0x7F);
}

// Reads the tag starting at offset of the open file. True when an ID3v2 tag
// of version 2, 3 or 4 starts there, even when none of its frames could be read.
bool ReadID3v2Tag(TagSet* tags, int fd, uint64_t offset);

// Text in an ID3v2 encoding (0 ISO-8859-1, 1 UTF-16 with or without a mark,
// 2 UTF-16 big-endian, 3 UTF-8) from at most max bytes, as UTF-8. Returns
// the bytes consumed, terminator included; 0 for an unknown encoding.
uint64_t ReadID3Text(std::string* out, uint8_t encoding, const uint8_t* data, uint64_t max);

// The tag key of a frame id; an id without a key of its own maps to itself.
const char* ID3FrameToTagKey(const char* frameId);

struct ID3v2HeaderInfo
{
    uint8_t majorVersion = 3;
    uint8_t revision = 0;
    uint8_t flags = 0;
    uint32_t tagSize = 0;     // every frame's bytes, headers included
    uint32_t headerLength = 10;
};

// Writes an ID3v2.3 tag from the tag set at the start of the open file. False
// for an invalid descriptor or a failed write; the caller then discards the file.
bool WriteID3v2Tag(int fd, ID3v2HeaderInfo* info, const TagSet& tags);
