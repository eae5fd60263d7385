#pragma once

// One band of a band-list equaliser (centre, gain, Q) and its three chunks
// inside an effect chain or preset file.

#include <cstdint>

class LSDFReader;
class LSDFWriter;
class LSDFChunkIterator;

constexpr uint16_t kPeakingBandCentreChunk = 8194; // u32 Hz
constexpr uint16_t kPeakingBandGainChunk = 8195;   // gain in dB, sign-extended to 32 bits
constexpr uint16_t kPeakingBandQChunk = 8196;      // float

class LPeakingBand
{
public:
    LPeakingBand() = default;
    LPeakingBand(uint32_t centre, int8_t gain, float q) : centre(centre), gain(gain), q(q) {}
    virtual ~LPeakingBand() = default;

    virtual void Write(LSDFWriter& writer) const;
    // it stands on the first of the band's three chunks; it ends on the last.
    // The chunks are taken in the order Write produced them, ids unchecked.
    virtual void Read(LSDFReader& reader, LSDFChunkIterator& it);

    LPeakingBand* next = nullptr; // link in the equaliser's band list
    uint32_t centre = 0;
    int8_t gain = 0; // -127 .. 127 dB
    float q = 0.0f;
};
