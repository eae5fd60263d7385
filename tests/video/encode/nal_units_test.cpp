// The bitstream plumbing between the encoder's start-code output and the
// writers: splitting, length prefixes, the configuration records and the
// byte-stream rewrite of the AVI export, on small hand-made units.

#include "video/encode/nal_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte runs so that a stream can be written as prefixes and named units. Mind the brackets
// in the arguments: braces list the bytes themselves, so {0, 3} is two bytes, while Bytes(21, 0)
// in parentheses is 21 zeros.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Expected values elsewhere are tied to these units: their sizes 6, 4, 5 and 3 appear as length
// prefixes, and the three bytes after the SPS header are repeated in the avcC record. Changing a
// unit means changing those too.
const Bytes kSps = {0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9};
const Bytes kPps = {0x68, 0xEB, 0xE3, 0xCB};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00, 0x33};
const Bytes kSlice = {0x41, 0x9A, 0x21};

TEST(NalUnits, SplitTakesThreeAndFourByteStartCodes)
{
    // A four-byte start code is a three-byte one with a zero in front. The one before the IDR unit
    // checks that this zero is not counted as the end of the PPS, which must stay 4 bytes long.
    const Bytes stream = Cat({{0, 0, 0, 1}, kSps, {0, 0, 1}, kPps, {0, 0, 0, 1}, kIdr});
    const std::vector<LNalUnit> units = SplitAnnexB(stream.data(), stream.size());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(Bytes(units[0].data, units[0].data + units[0].size), kSps);
    EXPECT_EQ(Bytes(units[1].data, units[1].data + units[1].size), kPps);
    // A unit that ends in a zero byte keeps it unless a start code follows.
    EXPECT_EQ(Bytes(units[2].data, units[2].data + units[2].size), kIdr);

    // Each start code, whether three or four bytes long, is replaced by a four-byte big-endian
    // size.
    EXPECT_EQ(AnnexBToLengthPrefixed(stream.data(), stream.size()),
              Cat({{0, 0, 0, 6}, kSps, {0, 0, 0, 4}, kPps, {0, 0, 0, 5}, kIdr}));
    EXPECT_TRUE(SplitAnnexB(nullptr, 0).empty());
}

TEST(NalUnits, ParameterSetsAndAvcRecord)
{
    const Bytes extra = Cat({{0, 0, 0, 1}, kSps, {0, 0, 0, 1}, kPps});
    LParameterSets sets;
    ASSERT_TRUE(ExtractParameterSets(extra.data(), extra.size(), false, &sets));
    EXPECT_EQ(sets.sps, kSps);
    EXPECT_EQ(sets.pps, kPps);
    // Version, profile, compatibility, level, 4-byte lengths, one SPS, then one PPS.
    EXPECT_EQ(BuildAvcC(sets), Cat({{1, 0x64, 0x00, 0x1F, 0xFF, 0xE1, 0, 6}, kSps, {1, 0, 4}, kPps}));
    // Reads the size back from the record's fifth byte: the low two bits of 0xFF are 3, and the
    // field stores the size minus one.
    EXPECT_EQ(NalLengthSizeOfRecord(BuildAvcC(sets), false), 4);

    const Bytes noPps = Cat({{0, 0, 0, 1}, kSps});
    EXPECT_FALSE(ExtractParameterSets(noPps.data(), noPps.size(), false, &sets));
    // The sets were complete after the first call, so the empty record shows that the failed call
    // did not leave the old PPS to be paired with the new SPS.
    EXPECT_TRUE(BuildAvcC(sets).empty());
}

TEST(NalUnits, LengthSizeFromTheRecordByte)
{
    // The size is the low two bits plus one, taken from byte 4 of an AVC record and byte 21 of an
    // HEVC one: 0xFD gives 1 + 1 = 2, 0x0E gives 2 + 1 = 3. A record that ends before that byte
    // gives 0.
    const struct
    {
        Bytes record;
        bool hevc;
        int size;
    } rows[] = {
        {{1, 0x64, 0, 0x1F, 0xFF}, false, 4},
        {{1, 0x64, 0, 0x1F, 0xFD}, false, 2},
        {{1, 0x64, 0, 0x1F, 0xFC}, false, 1},
        {{1, 0x64, 0, 0x1F}, false, 0},
        {Bytes(21, 0), true, 0},
        {Cat({Bytes(21, 0), {0x0E, 3}}), true, 3},
        {Cat({Bytes(21, 0), {0x0F, 3}}), true, 4},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NalLengthSizeOfRecord(row.record, row.hevc), row.size) << row.record.size();
}

TEST(NalUnits, ByteStreamRewrite)
{
    LParameterSets sets;
    sets.sps = kSps;
    sets.pps = kPps;
    LParameterSets hevcSets;
    hevcSets.vps = {0x40, 0x01, 0x0C};
    hevcSets.sps = {0x42, 0x01, 0x01};
    hevcSets.pps = {0x44, 0x01, 0xC1};
    const Bytes keySample = Cat({{0, 0, 0, 5}, kIdr});
    // Two-byte prefixes: 3 for the slice, 5 for the IDR unit.
    const Bytes twoUnits = Cat({{0, 3}, kSlice, {0, 5}, kIdr});
    const struct
    {
        const char* name;
        Bytes sample;
        uint8_t lengthSize;
        // The caller's flag decides whether parameter sets go in front, not the unit's type: the
        // "other frame" row passes the same IDR unit with false and gets none. Sets take four-byte
        // start codes and the sample's units three-byte ones.
        bool key;
        bool hevc;
        // Points at the sets declared above, which must outlive the table.
        const LParameterSets* sets;
        Bytes expected;
    } rows[] = {
        {"key frame", keySample, 4, true, false, &sets,
         Cat({{0, 0, 0, 1}, kSps, {0, 0, 0, 1}, kPps, {0, 0, 1}, kIdr})},
        {"other frame", keySample, 4, false, false, &sets, Cat({{0, 0, 1}, kIdr})},
        {"two-byte lengths", twoUnits, 2, false, false, &sets, Cat({{0, 0, 1}, kSlice, {0, 0, 1}, kIdr})},
        {"hevc key frame", keySample, 4, true, true, &hevcSets,
         Cat({{0, 0, 0, 1}, hevcSets.vps, {0, 0, 0, 1}, hevcSets.sps, {0, 0, 0, 1}, hevcSets.pps, {0, 0, 1}, kIdr})},
        // A unit longer than what is left ends the walk.
        {"truncated", Cat({{0, 0, 0, 5}, kIdr, {0, 0, 0, 9}, kSlice}), 4, false, false, &sets,
         Cat({{0, 0, 1}, kIdr})},
        // Before any record the size is unknown: copied unchanged, and the rewrite ends.
        {"no record yet", keySample, 0, true, false, &sets, keySample},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(LengthPrefixedToByteStream(row.sample.data(), row.sample.size(), row.lengthSize, row.key,
                                             row.hevc, *row.sets),
                  row.expected)
            << row.name;
    }
    // Without both parameter sets a key frame gets none.
    LParameterSets onlySps;
    // The SPS alone is not written either; the frame's own unit still is.
    onlySps.sps = kSps;
    EXPECT_EQ(LengthPrefixedToByteStream(keySample.data(), keySample.size(), 4, true, false, onlySps),
              Cat({{0, 0, 1}, kIdr}));
}

TEST(NalUnits, ReferencedFramesFromTheSliceHeaders)
{
    // H.264 keeps nal_ref_idc in bits 5 and 6 of the first byte: 0x41 gives 2, 0x01 gives 0. HEVC
    // keeps the unit type in the six bits above the lowest: 0x02 is type 1, 0x00 type 0, 0x26 type
    // 19.
    const struct
    {
        Bytes unit;
        bool hevc;
        bool referenced;
    } rows[] = {
        {{0x41, 0x9A}, false, true},  // nal_ref_idc 2
        {{0x01, 0x9A}, false, false}, // nal_ref_idc 0
        {{0x65, 0x88}, false, true},  // IDR
        {{0x02, 0x01}, true, true},   // TRAIL_R
        {{0x00, 0x01}, true, false},  // TRAIL_N
        {{0x26, 0x01}, true, true},   // IDR_W_RADL
    };
    for (const auto& row : rows) {
        // The unit only points into the row's bytes, so the row has to stay alive during the call.
        const std::vector<LNalUnit> units = {{row.unit.data(), row.unit.size()}};
        // Without the cast the byte would be printed as a character.
        EXPECT_EQ(IsReferencedFrame(units, row.hevc), row.referenced) << int(row.unit[0]);
    }
}

} // namespace
