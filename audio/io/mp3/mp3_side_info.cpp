/*
 * Reads and rewrites fields of raw layer III side information by bit position, leaving the rest
 * packed. The field functions derive an offset from the header's version and channel count, then
 * go through TakeBits or PutBits. sideInfo must point past the header and any CRC word. The CRC
 * covers these bytes, so for a protected frame MP3FrameCrc has to run after the last edit.
 */
#include "audio/io/mp3/mp3_side_info.h"

#include <cmath>

namespace {

// Most significant bit first: bit 9 is the 0x40 bit of p[1].
uint32_t TakeBits(const uint8_t* p, uint32_t bit, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit)
        v = v << 1 | ((p[bit >> 3] >> (7 - (bit & 7))) & 1);
    return v;
}

// Clears bits as well as setting them, so the old field need not be zeroed first; bits of value
// above count are dropped.
void PutBits(uint8_t* p, uint32_t bit, int count, uint32_t value)
{
    for (int i = count - 1; i >= 0; --i, ++bit) {
        const uint8_t mask = uint8_t(0x80 >> (bit & 7));
        if ((value >> i) & 1)
            p[bit >> 3] |= mask;
        else
            p[bit >> 3] &= uint8_t(~mask);
    }
}

// Bit offset of the first part2_3_length field and the distance between
// consecutive granule/channel records.
uint32_t FirstRecordBit(const LMpegFrameHeader& h)
{
    // MPEG-1 stereo has 9 bits of main_data_begin, 3 private and 2 x 4 scfsi bits, so 20; mono has
    // 9 + 5 + 4. The other versions have 8 bits plus 1 or 2 private ones, and no scfsi.
    const bool mono = h.Channels() == 1;
    if (h.version == kMpegVersion1)
        return mono ? 18 : 20;
    return mono ? 9 : 10;
}

uint32_t RecordBits(const LMpegFrameHeader& h)
{
    return h.version == kMpegVersion1 ? 59 : 63;
}

int Granules(const LMpegFrameHeader& h)
{
    return h.version == kMpegVersion1 ? 2 : 1;
}

// part2_3_length (12 bits) and big_values (9 bits) come before global_gain.
constexpr uint32_t kGlobalGainAfter = 21;

} // namespace

uint32_t MP3MainDataBegin(const LMpegFrameHeader& h, const uint8_t* sideInfo)
{
    return TakeBits(sideInfo, 0, h.version == kMpegVersion1 ? 9 : 8);
}

void SetMP3MainDataBegin(const LMpegFrameHeader& h, uint8_t* sideInfo, uint32_t value)
{
    PutBits(sideInfo, 0, h.version == kMpegVersion1 ? 9 : 8, value);
}

uint32_t MP3MainDataBits(const LMpegFrameHeader& h, const uint8_t* sideInfo)
{
    const int records = Granules(h) * h.Channels();
    uint32_t bits = 0;
    for (int i = 0; i < records; ++i)
        bits += TakeBits(sideInfo, FirstRecordBit(h) + uint32_t(i) * RecordBits(h), 12);
    return bits;
}

uint8_t MP3ScaledGlobalGain(uint8_t globalGain, float gain)
{
    // Written as a negation so that a NaN gain also ends here.
    if (!(gain > 0.0f))
        return 0;
    const float scaled = std::exp2((float(globalGain) - 210.0f) / 4.0f) * gain;
    // A field of 210 with gain 0.5 gives 4 x -1 + 210 = 206.
    const float value = std::round(4.0f * std::log2(scaled)) + 210.0f;
    if (value <= 0.0f)
        return 0;
    return value >= 255.0f ? 255 : uint8_t(value);
}

bool ApplyMP3GlobalGain(const LMpegFrameHeader& h, uint8_t* sideInfo, float gain)
{
    bool changed = false;
    const int records = Granules(h) * h.Channels();
    for (int i = 0; i < records; ++i) {
        const uint32_t at = FirstRecordBit(h) + uint32_t(i) * RecordBits(h) + kGlobalGainAfter;
        const uint32_t old = TakeBits(sideInfo, at, 8);
        const uint8_t now = MP3ScaledGlobalGain(uint8_t(old), gain);
        // Judged after rounding: a gain of 1.05 is 0.28 of a step and changes nothing.
        changed = changed || now != old;
        PutBits(sideInfo, at, 8, now);
    }
    return changed;
}

uint8_t MP3GlobalGain(const LMpegFrameHeader& h, const uint8_t* sideInfo, int granule, int channel)
{
    const int record = granule * h.Channels() + channel;
    return uint8_t(
        TakeBits(sideInfo, FirstRecordBit(h) + uint32_t(record) * RecordBits(h) + kGlobalGainAfter, 8));
}

uint16_t MP3FrameCrc(const uint8_t* header, const uint8_t* sideInfo, uint32_t sideInfoSize)
{
    uint16_t crc = 0xFFFF;
    auto feed = [&](uint8_t byte) {
        for (int i = 7; i >= 0; --i) {
            // Comparing with the outgoing top bit feeds the data in at the high end, so no zero
            // bits need to be appended.
            const bool bit = ((byte >> i) & 1) != ((crc >> 15) & 1);
            crc = uint16_t(crc << 1);
            if (bit)
                crc ^= 0x8005;
        }
    };
    feed(header[2]);
    feed(header[3]);
    for (uint32_t i = 0; i < sideInfoSize; ++i)
        feed(sideInfo[i]);
    return crc;
}
