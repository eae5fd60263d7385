#pragma once

// Ogg pages (little-endian fields) as the Vorbis comment rewrite needs them:
// reading one page, finding the comment header's page, lacing values and
// the page checksum.

#include <cstdint>
#include <string>
#include <vector>

struct OggPage
{
    uint32_t capture = 0;
    uint8_t version = 0;
    uint8_t headerType = 0;
    uint64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint32_t checksum = 0; // as read, not verified
    std::vector<uint8_t> segments;
    std::vector<uint8_t> body; // the sum of the lacing values
};

// The next page from the descriptor's position, passing over bytes that do
// not start "OggS"; offset receives where the page starts. False at the end
// of the file or a page cut short.
bool ReadOggPage(OggPage* page, int fd, uint64_t* offset);
// Pages from the descriptor's position up to the first whose body holds the
// Vorbis comment header (3 "vorbis").
bool FindVorbisCommentPage(OggPage* page, int fd, uint64_t* offset);

// "key=value".
std::string FormatVorbisComment(const char* key, const char* value);

// Copies count bytes from the source's position to the destination's; false
// when the source ends first or a read or write fails.
bool CopyFileBytes(int destination, int source, uint64_t count);

// The lacing values of a packet of first bytes that ends on the page,
// followed by total - first - tail bytes of a packet that goes on; 0 when
// more than 255 values would be needed.
uint32_t CountLacingValues(uint64_t first, uint64_t total, uint32_t tail);
void WriteLacingValues(uint64_t first, uint64_t total, uint32_t tail, uint8_t* out);

// The page's CRC-32 (polynomial 0x04C11DB7, no reflection, start 0) over
// the page with its checksum field taken as zero.
uint32_t OggPageChecksum(const uint8_t* page, uint64_t size);
// The page's bytes with its checksum filled in.
std::vector<uint8_t> SerializeOggPage(const OggPage& page);
