#include "audio/io/mp3/mpeg_frame_header.h"

namespace {

// Layer III bit rates in kbit/s by index; 0 is free format, 15 is invalid.
constexpr int32_t kBitratesMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int32_t kBitratesMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int32_t kSampleRates[3] = {44100, 48000, 32000};

} // namespace

uint32_t MpegFrameLength(uint8_t version, int32_t bitrateKbps, int32_t sampleRate, uint8_t padding)
{
    if (sampleRate <= 0 || bitrateKbps <= 0)
        return 0;
    const int64_t coefficient = version == kMpegVersion1 ? 144 : 72;
    return uint32_t(coefficient * bitrateKbps * 1000 / sampleRate + padding);
}

bool ParseMpegFrameHeader(const uint8_t b[4], LMpegFrameHeader* out)
{
    if (!IsMpegSync(b))
        return false;
    const uint8_t versionBits = (b[1] >> 3) & 3;
    const uint8_t layerBits = (b[1] >> 1) & 3;
    if (versionBits == 1 || layerBits != 1)
        return false;
    LMpegFrameHeader h;
    h.version = versionBits == 3 ? kMpegVersion1 : versionBits == 2 ? kMpegVersion2 : kMpegVersion25;
    h.protection = b[1] & 1;
    h.bitrateIndex = b[2] >> 4;
    h.sampleRateIndex = (b[2] >> 2) & 3;
    h.padding = (b[2] >> 1) & 1;
    h.channelMode = b[3] >> 6;
    h.modeExtension = (b[3] >> 4) & 3;
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.sampleRateIndex == 3)
        return false;
    h.bitrate = h.version == kMpegVersion1 ? kBitratesMpeg1[h.bitrateIndex] : kBitratesMpeg2[h.bitrateIndex];
    h.sampleRate = kSampleRates[h.sampleRateIndex] >> h.version;
    h.frameLength = MpegFrameLength(h.version, h.bitrate, h.sampleRate, h.padding);
    h.samplesPerFrame = h.version == kMpegVersion1 ? 1152 : 576;
    const bool mono = h.channelMode == kMpegChannelModeMono;
    if (h.version == kMpegVersion1)
        h.sideInfoSize = mono ? 17 : 32;
    else
        h.sideInfoSize = mono ? 9 : 17;
    *out = h;
    return true;
}
