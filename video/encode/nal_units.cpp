/*
 * Converts H.264 and HEVC data between start-code and length-prefixed form, and builds the
 * container records that describe it. SplitAnnexB is the base: it returns views into the caller's
 * buffer, which must outlive them, and drops empty units so that its callers can read the first
 * header byte unchecked. ExtractParameterSets sorts such units into a set, from which BuildAvcC or
 * BuildHvcC makes a record. NalLengthSizeOfRecord reads the length size back out of a record, in
 * the form LengthPrefixedToByteStream takes it. No state is kept between calls.
 */
#include "video/encode/nal_units.h"

namespace {

// Big-endian; bits above the low 16 are dropped, so the callers check sizes against 0xFFFF first.
// 300 goes out as 01 2C.
void PutU16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

const uint8_t kStartCode4[4] = {0, 0, 0, 1};
const uint8_t kStartCode3[3] = {0, 0, 1};

// The payload of a NAL unit with emulation-prevention bytes removed.
std::vector<uint8_t> Unescape(const std::vector<uint8_t>& nal)
{
    std::vector<uint8_t> out;
    out.reserve(nal.size());
    // Zeros seen in a row. After two of them a 3 is an inserted byte: 00 00 03 01 becomes 00 00
    // 01. The count restarts there, so a 3 right after the dropped one is kept as data.
    int zeros = 0;
    for (uint8_t b : nal) {
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    return out;
}

// Reads from the most significant bit down. Running off the end sets a sticky flag and yields 0,
// so a parser can read a whole header and test Over() once. The bytes are held by reference and
// must outlive the reader.
class BitReader
{
public:
    BitReader(const std::vector<uint8_t>& bytes, size_t startByte) : bytes_(bytes), bit_(startByte * 8) {}
    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            const size_t byte = bit_ / 8;
            if (byte >= bytes_.size()) {
                over_ = true;
                return 0;
            }
            v = (v << 1) | ((bytes_[byte] >> (7 - bit_ % 8)) & 1);
            bit_++;
        }
        return v;
    }
    // Unsigned Exp-Golomb: count the leading zeros, then read that many bits after the 1. For
    // 00101, zeros is 2 and the result is 3 + 1 = 4. A run of 32 zeros would not fit the shift and
    // counts as an overrun.
    uint32_t Golomb()
    {
        int zeros = 0;
        while (!over_ && Bits(1) == 0 && zeros < 32)
            zeros++;
        if (zeros >= 32)
            over_ = true;
        return over_ ? 0 : ((1u << zeros) - 1) + Bits(zeros);
    }
    void Skip(size_t n) { bit_ += n; }
    // Skip moves without a bounds check, so the position is compared here as well as the flag.
    bool Over() const { return over_ || bit_ > bytes_.size() * 8; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t bit_;
    bool over_ = false;
};

} // namespace

std::vector<LNalUnit> SplitAnnexB(const uint8_t* data, size_t size)
{
    std::vector<LNalUnit> units;
    if (!data)
        return units;
    // Start of each unit: just after a 00 00 01.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < size; i++) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            // With the loop's own step this resumes right after the start code.
            i += 2;
        }
    }
    for (size_t k = 0; k < starts.size(); k++) {
        // The next start, less its 3-byte code, ends this unit. In 00 00 01 67 42 00 00 00 01 68
        // the starts are 3 and 9, so the end is 6, and trimming the zero at 5 leaves 67 42.
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : size;
        // Zeros before the next start code (its 4-byte form, trailing zeros) are not the unit's.
        while (end > starts[k] && data[end - 1] == 0)
            end--;
        if (end > starts[k])
            units.push_back({data + starts[k], end - starts[k]});
    }
    return units;
}

std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    for (const LNalUnit& u : SplitAnnexB(data, size)) {
        // The length field is 32 bits, high byte first: a unit of 300 bytes gets 00 00 01 2C.
        const uint32_t n = uint32_t(u.size);
        const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        out.insert(out.end(), len, len + 4);
        out.insert(out.end(), u.data, u.data + u.size);
    }
    return out;
}

bool ExtractParameterSets(const uint8_t* extradata, size_t size, bool hevc, LParameterSets* out)
{
    *out = LParameterSets();
    for (const LNalUnit& u : SplitAnnexB(extradata, size)) {
        std::vector<uint8_t>* slot = nullptr;
        if (hevc) {
            // The HEVC type sits in the six bits below the top one: 0x40 gives 32, 0x42 gives 33
            // and 0x44 gives 34. H.264 uses the low five bits, so 0x67 gives 7.
            const int type = (u.data[0] >> 1) & 0x3F;
            slot = type == 32 ? &out->vps : type == 33 ? &out->sps : type == 34 ? &out->pps : nullptr;
        } else {
            const int type = u.data[0] & 0x1F;
            slot = type == 7 ? &out->sps : type == 8 ? &out->pps : nullptr;
        }
        // The first of each kind counts.
        if (slot && slot->empty())
            slot->assign(u.data, u.data + u.size);
    }
    return !out->sps.empty() && !out->pps.empty() && (!hevc || !out->vps.empty());
}

std::vector<uint8_t> BuildAvcC(const LParameterSets& sets)
{
    std::vector<uint8_t> out;
    // Three bytes after the SPS header are copied into the record, hence the minimum of 4; the
    // sizes must fit the 16-bit fields.
    if (sets.sps.size() < 4 || sets.pps.empty() || sets.sps.size() > 0xFFFF || sets.pps.size() > 0xFFFF)
        return out;
    out = {1, sets.sps[1], sets.sps[2], sets.sps[3], 0xFF /* 4-byte lengths */, 0xE1 /* one SPS */};
    PutU16(out, sets.sps.size());
    out.insert(out.end(), sets.sps.begin(), sets.sps.end());
    // One PPS follows.
    out.push_back(1);
    PutU16(out, sets.pps.size());
    out.insert(out.end(), sets.pps.begin(), sets.pps.end());
    return out;
}

std::vector<uint8_t> BuildHvcC(const LParameterSets& sets)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>* s : {&sets.vps, &sets.sps, &sets.pps})
        if (s->size() < 3 || s->size() > 0xFFFF)
            return out;
    // Fields are read from the unescaped copy, because an inserted byte would shift everything
    // after it. The record itself stores the original, still escaped units.
    const std::vector<uint8_t> sps = Unescape(sets.sps);
    // Two header bytes, then the VPS id, the sub-layer count and the nesting
    // flag, then the 12 bytes of the general profile, tier and level.
    if (sps.size() < 15)
        return out;
    const int maxSubLayersMinus1 = (sps[2] >> 1) & 7;
    const int temporalIdNested = sps[2] & 1;
    BitReader r(sps, 15);
    if (maxSubLayersMinus1 > 0) {
        bool profilePresent[8] = {}, levelPresent[8] = {};
        for (int i = 0; i < maxSubLayersMinus1; i++) {
            profilePresent[i] = r.Bits(1);
            levelPresent[i] = r.Bits(1);
        }
        // Once there is at least one sub-layer, the flag pairs are padded to eight entries, so 16
        // bits are consumed whatever the count.
        for (int i = maxSubLayersMinus1; i < 8; i++)
            r.Bits(2);
        for (int i = 0; i < maxSubLayersMinus1; i++)
            r.Skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
    }
    r.Golomb(); // sps_seq_parameter_set_id
    const uint32_t chromaFormat = r.Golomb();
    // Only 4:4:4 carries the separate colour plane flag.
    if (chromaFormat == 3)
        r.Bits(1);
    r.Golomb(); // width
    r.Golomb(); // height
    // The conformance window, when present, has four offsets. They are read just to reach the bit
    // depths.
    if (r.Bits(1)) {
        for (int i = 0; i < 4; i++)
            r.Golomb();
    }
    const uint32_t lumaMinus8 = r.Golomb();
    const uint32_t chromaMinus8 = r.Golomb();
    // The limits match the record's fields: two bits for the chroma format, three for each depth.
    // An overrun in any read above also ends here.
    if (r.Over() || chromaFormat > 3 || lumaMinus8 > 7 || chromaMinus8 > 7)
        return out;

    out.push_back(1);
    out.insert(out.end(), sps.begin() + 3, sps.begin() + 15);
    out.push_back(0xF0); // min_spatial_segmentation_idc 0
    out.push_back(0x00);
    out.push_back(0xFC);                         // parallelismType 0
    out.push_back(uint8_t(0xFC | chromaFormat)); // byte 16
    out.push_back(uint8_t(0xF8 | lumaMinus8));
    out.push_back(uint8_t(0xF8 | chromaMinus8));
    out.push_back(0); // avgFrameRate unknown
    out.push_back(0);
    // constantFrameRate 0, numTemporalLayers, temporalIdNested, 4-byte lengths.
    out.push_back(uint8_t(((maxSubLayersMinus1 + 1) << 3) | (temporalIdNested << 2) | 3));
    out.push_back(3); // arrays: VPS, SPS, PPS
    const int types[3] = {32, 33, 34};
    const std::vector<uint8_t>* nals[3] = {&sets.vps, &sets.sps, &sets.pps};
    for (int i = 0; i < 3; i++) {
        out.push_back(uint8_t(0x80 | types[i])); // array_completeness 1
        PutU16(out, 1);
        PutU16(out, nals[i]->size());
        out.insert(out.end(), nals[i]->begin(), nals[i]->end());
    }
    return out;
}

uint8_t NalLengthSizeOfRecord(const std::vector<uint8_t>& record, bool hevc)
{
    if (hevc)
        return record.size() >= 23 ? uint8_t((record[21] & 3) + 1) : 0;
    return record.size() >= 5 ? uint8_t((record[4] & 3) + 1) : 0;
}

std::vector<uint8_t> LengthPrefixedToByteStream(const uint8_t* data, size_t size, uint8_t lengthSize, bool key,
                                                bool hevc, const LParameterSets& sets)
{
    if (!data || lengthSize < 1 || lengthSize > 4)
        return std::vector<uint8_t>(data, data ? data + size : data);
    std::vector<uint8_t> out;
    out.reserve(size + sets.vps.size() + sets.sps.size() + sets.pps.size() + 64);
    if (key && !sets.sps.empty() && !sets.pps.empty()) {
        if (hevc && !sets.vps.empty()) {
            out.insert(out.end(), kStartCode4, kStartCode4 + 4);
            out.insert(out.end(), sets.vps.begin(), sets.vps.end());
        }
        out.insert(out.end(), kStartCode4, kStartCode4 + 4);
        out.insert(out.end(), sets.sps.begin(), sets.sps.end());
        out.insert(out.end(), kStartCode4, kStartCode4 + 4);
        out.insert(out.end(), sets.pps.begin(), sets.pps.end());
    }
    size_t pos = 0;
    while (pos + lengthSize <= size) {
        // Big-endian length of lengthSize bytes. With 4, the sample 00 00 00 02 41 9A becomes 00
        // 00 01 41 9A.
        size_t n = 0;
        for (int i = 0; i < lengthSize; i++)
            n = (n << 8) | data[pos + size_t(i)];
        pos += lengthSize;
        // Comparing with what remains, not pos + n with size, cannot overflow. Units already
        // written are kept.
        if (n > size - pos)
            break;
        out.insert(out.end(), kStartCode3, kStartCode3 + 3);
        out.insert(out.end(), data + pos, data + pos + n);
        pos += n;
    }
    return out;
}

bool IsReferencedFrame(const std::vector<LNalUnit>& units, bool hevc)
{
    bool sawSlice = false;
    for (const LNalUnit& u : units) {
        if (hevc) {
            const int type = (u.data[0] >> 1) & 0x3F;
            // Types above 31 are not slices: parameter sets, SEI and the like.
            if (type > 31)
                continue;
            sawSlice = true;
            // Types 0 to 14 with an even number are sub-layer non-reference pictures.
            if (!(type <= 14 && type % 2 == 0))
                return true;
        } else {
            const int type = u.data[0] & 0x1F;
            if (type != 1 && type != 5)
                continue;
            sawSlice = true;
            // One slice with a non-zero nal_ref_idc settles it: 0x41 has 2 there, 0x01 has 0.
            if ((u.data[0] >> 5) & 3)
                return true;
        }
    }
    // Without a slice there is nothing to tell; count it as referenced.
    return !sawSlice;
}
