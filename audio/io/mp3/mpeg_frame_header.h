#pragma once

// MPEG audio layer III frame headers: the bit-rate and sample-rate tables and
// the sizes that follow from a header (frame length, side information,
// samples per frame).

#include <cstdint>

enum : uint8_t
{
    kMpegVersion1 = 0,
    kMpegVersion2 = 1,
    kMpegVersion25 = 2,
};

constexpr uint8_t kMpegChannelModeMono = 3;

struct LMpegFrameHeader
{
    uint8_t version = kMpegVersion1;
    // The header's protection bit: 0 means a 16-bit CRC follows the header.
    uint8_t protection = 1;
    uint8_t bitrateIndex = 0;
    uint8_t sampleRateIndex = 0;
    uint8_t padding = 0;
    uint8_t channelMode = 0;
    uint8_t modeExtension = 0; // joint stereo: bit 1 mid/side, bit 0 intensity
    int32_t bitrate = 0;       // kbit/s
    int32_t sampleRate = 0;
    uint32_t frameLength = 0; // bytes, header included
    uint32_t samplesPerFrame = 0;
    uint32_t sideInfoSize = 0; // bytes after the header before the main data

    bool FreeFormat() const { return bitrateIndex == 0; }

    uint8_t Channels() const { return channelMode == kMpegChannelModeMono ? 1 : 2; }
};

// The eleven sync bits: 0xFF, then a byte with its top three bits set.
inline bool IsMpegSync(const uint8_t* b)
{
    return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
}

// Parses four header bytes. False for anything but a layer III header with a
// known version, a bit rate from the table and a known sample rate. A
// free-format header (bit-rate index 0) is taken only with the stream's
// free-format length: the bytes of an unpadded frame, found once from the
// distance between its first two headers; kMpegFreeFormatProbe takes it with
// a frame length of 0, for that search.
constexpr uint32_t kMpegFreeFormatProbe = ~uint32_t(0);
bool ParseMpegFrameHeader(const uint8_t b[4], LMpegFrameHeader* out, uint32_t freeFormatLength = 0);

// The longest free-format frame taken, without its padding slot: 640 kbit/s
// at 32 kHz, the most lame writes (2,880 bytes).
constexpr uint32_t kMpegLargestFreeFormatFrame = 2880;

// Bytes of a frame: (144 for MPEG-1, 72 otherwise) x bitrate / rate + padding.
uint32_t MpegFrameLength(uint8_t version, int32_t bitrateKbps, int32_t sampleRate, uint8_t padding);

// The lossless frame reader's looser test: the sync byte, a second byte of at
// least 0xE0, version bits other than 01 and a bit-rate index of 1 .. 14. The
// layer and the sample-rate index are not checked.
bool IsMpegFrameCandidate(const uint8_t b[4]);

// Bytes of any layer's frame from a header that passed IsMpegFrameCandidate,
// header included; a reserved sample-rate index counts as 44100 Hz.
uint32_t MpegAnyLayerFrameLength(const uint8_t b[4]);
