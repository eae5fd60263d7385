/*
 * Stores a band as three chunks and reads them back by position, not by id, so Read depends on the
 * order Write uses.
 */
#include "audio/stream/peaking_band.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cstring>
#include <vector>

namespace {

// The first four bytes of the current chunk's data; false when fewer exist.
bool ReadFour(LSDFReader& reader, const LSDFChunkIterator& it, uint8_t out[4])
{
    std::vector<uint8_t> data;
    if (!reader.ReadData(it.Current(), &data) || data.size() < 4)
        return false;
    std::memcpy(out, data.data(), 4);
    return true;
}

uint32_t Le32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

void LPeakingBand::Write(LSDFWriter& writer) const
{
    writer.WriteUInt32(kPeakingBandCentreChunk, centre, -1);
    writer.WriteUInt32(kPeakingBandGainChunk, uint32_t(int32_t(gain)), -1);
    writer.WriteFloat(kPeakingBandQChunk, q, -1);
}

void LPeakingBand::Read(LSDFReader& reader, LSDFChunkIterator& it)
{
    uint8_t b[4];
    if (ReadFour(reader, it, b))
        centre = Le32(b);
    // When the chunks run out, the remaining fields keep their values.
    if (!it.Next())
        return;
    // Data too short gives a gain of 0, whereas centre and q stay unchanged.
    const int32_t g = ReadFour(reader, it, b) ? int32_t(Le32(b)) : 0;
    // Limits to -127..127 before narrowing: 300 becomes 127, and -128 becomes -127.
    gain = g > 126 ? 127 : g < -126 ? -127 : int8_t(g);
    if (!it.Next())
        return;
    if (ReadFour(reader, it, b))
        std::memcpy(&q, b, 4);
}
