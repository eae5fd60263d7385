/*
 * Turns the four bytes of an MPEG audio header into rates and sizes by table lookup and integer
 * arithmetic. There are two separate paths. ParseMpegFrameHeader accepts layer III only and checks
 * each index before using it. MpegAnyLayerFrameLength checks no bit-rate index itself, so
 * IsMpegFrameCandidate has to accept the bytes first.
 */
#include "audio/io/mp3/mpeg_frame_header.h"

namespace {

// Layer III bit rates in kbit/s by index; 0 is free format, 15 is invalid.
constexpr int32_t kBitratesMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Serves layer II as well as layer III for MPEG-2 and 2.5.
constexpr int32_t kBitratesMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// The MPEG-1 rates; shifting right by the version value halves them for MPEG-2 and quarters them
// for 2.5, so 44100 becomes 22050 or 11025.
constexpr int32_t kSampleRates[3] = {44100, 48000, 32000};
constexpr int32_t kBitratesMpeg1Layer1[15] = {0,   32,  64,  96,  128, 160, 192, 224,
                                              256, 288, 320, 352, 384, 416, 448};
constexpr int32_t kBitratesMpeg1Layer2[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                              128, 160, 192, 224, 256, 320, 384};
constexpr int32_t kBitratesMpeg2Layer1[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                              128, 144, 160, 176, 192, 224, 256};

} // namespace

uint32_t MpegFrameLength(uint8_t version, int32_t bitrateKbps, int32_t sampleRate, uint8_t padding)
{
    if (sampleRate <= 0 || bitrateKbps <= 0)
        return 0;
    // Samples per frame over 8 bits: 1152 / 8 or 576 / 8. The division truncates before padding is
    // added: 128 kbit/s at 44100 Hz is 417 bytes, or 418 padded.
    const int64_t coefficient = version == kMpegVersion1 ? 144 : 72;
    return uint32_t(coefficient * bitrateKbps * 1000 / sampleRate + padding);
}

bool ParseMpegFrameHeader(const uint8_t b[4], LMpegFrameHeader* out, uint32_t freeFormatLength)
{
    if (!IsMpegSync(b))
        return false;
    const uint8_t versionBits = (b[1] >> 3) & 3;
    const uint8_t layerBits = (b[1] >> 1) & 3;
    // Version bits 01 are reserved, and layer bits 01 mean layer III.
    if (versionBits == 1 || layerBits != 1)
        return false;
    // Filled locally and copied at the end, so a rejected header leaves *out untouched.
    LMpegFrameHeader h;
    h.version = versionBits == 3 ? kMpegVersion1 : versionBits == 2 ? kMpegVersion2 : kMpegVersion25;
    h.protection = b[1] & 1;
    h.bitrateIndex = b[2] >> 4;
    h.sampleRateIndex = (b[2] >> 2) & 3;
    h.padding = (b[2] >> 1) & 1;
    h.channelMode = b[3] >> 6;
    h.modeExtension = (b[3] >> 4) & 3;
    // Must come before the lookups: bit-rate index 15 and sample-rate index 3 lie past the ends of
    // their tables.
    if ((h.bitrateIndex == 0 && freeFormatLength == 0) || h.bitrateIndex == 15 || h.sampleRateIndex == 3)
        return false;
    h.sampleRate = kSampleRates[h.sampleRateIndex] >> h.version;
    if (h.bitrateIndex == 0) {
        const int64_t coefficient = h.version == kMpegVersion1 ? 144 : 72;
        // Tested before the general case, which would otherwise take the all-ones marker for a
        // real length.
        if (freeFormatLength == kMpegFreeFormatProbe) {
            h.frameLength = 0;
            h.bitrate = 0;
        } else {
            h.frameLength = freeFormatLength + h.padding;
            // Rounded: 1,306 bytes at 44.1 kHz are 400 kbit/s, not 399.
            h.bitrate = int32_t((int64_t(freeFormatLength) * h.sampleRate + coefficient * 500) / (coefficient * 1000));
        }
    } else {
        h.bitrate = h.version == kMpegVersion1 ? kBitratesMpeg1[h.bitrateIndex] : kBitratesMpeg2[h.bitrateIndex];
        h.frameLength = MpegFrameLength(h.version, h.bitrate, h.sampleRate, h.padding);
    }
    h.samplesPerFrame = h.version == kMpegVersion1 ? 1152 : 576;
    const bool mono = h.channelMode == kMpegChannelModeMono;
    if (h.version == kMpegVersion1)
        h.sideInfoSize = mono ? 17 : 32;
    else
        h.sideInfoSize = mono ? 9 : 17;
    *out = h;
    return true;
}

bool IsMpegFrameCandidate(const uint8_t b[4])
{
    const uint8_t bitrateIndex = b[2] >> 4;
    // The range 1 to 14 keeps the index inside the 15-entry tables and rules out free format,
    // whose length the header cannot give.
    return b[0] == 0xFF && b[1] >= 0xE0 && ((b[1] >> 3) & 3) != 1 && bitrateIndex >= 1 && bitrateIndex <= 14;
}

uint32_t MpegAnyLayerFrameLength(const uint8_t b[4])
{
    const uint8_t versionBits = (b[1] >> 3) & 3;
    const uint8_t version = versionBits == 3   ? kMpegVersion1
                            : versionBits == 2 ? kMpegVersion2
                                               : kMpegVersion25;
    const uint8_t layerBits = (b[1] >> 1) & 3; // 3 is layer I, 2 layer II, 1 layer III
    const uint8_t bitrateIndex = b[2] >> 4;
    const uint8_t rateIndex = (b[2] >> 2) & 3;
    const int64_t padding = (b[2] >> 1) & 1;
    const int64_t rate = (rateIndex == 3 ? 44100 : kSampleRates[rateIndex]) >> version;
    const bool mpeg1 = version == kMpegVersion1;
    if (layerBits == 3) {
        const int64_t kbps = mpeg1 ? kBitratesMpeg1Layer1[bitrateIndex] : kBitratesMpeg2Layer1[bitrateIndex];
        return uint32_t((12 * kbps * 1000 / rate + padding) * 4);
    }
    if (layerBits == 2) {
        const int64_t kbps = mpeg1 ? kBitratesMpeg1Layer2[bitrateIndex] : kBitratesMpeg2[bitrateIndex];
        // Layer II frames hold 1152 samples in each version, so 144 does not vary here.
        return uint32_t(144 * kbps * 1000 / rate + padding);
    }
    // The reserved layer bits 00 also arrive here and are measured as layer III.
    const int64_t kbps = mpeg1 ? kBitratesMpeg1[bitrateIndex] : kBitratesMpeg2[bitrateIndex];
    return uint32_t((mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding);
}
