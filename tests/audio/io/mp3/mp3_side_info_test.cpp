// The side-information fields the lossless paths read and rewrite, at the
// bit positions of the layer III layouts, and the global_gain formula.

#include "audio/io/mp3/mp3_side_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Bits count from the top of byte 0, as in the MPEG bitstream, and the value goes in highest bit
// first. Zeros are written as well as ones, so a field laid over random bytes holds exactly the
// value: 5 in 3 bits at bit 6 sets bit 6, clears bit 7 and sets the top bit of the next byte.
void Put(std::vector<uint8_t>& p, uint32_t bit, int count, uint32_t value)
{
    for (int i = count - 1; i >= 0; --i, ++bit) {
        const uint8_t mask = uint8_t(0x80 >> (bit & 7));
        p[bit >> 3] = ((value >> i) & 1) ? uint8_t(p[bit >> 3] | mask) : uint8_t(p[bit >> 3] & ~mask);
    }
}

uint32_t Get(const std::vector<uint8_t>& p, uint32_t bit, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit)
        v = v << 1 | ((p[bit >> 3] >> (7 - (bit & 7))) & 1);
    return v;
}

} // namespace

// One step of global_gain is a factor of 2^(1/4), so a gain adds 4 * log2(gain), rounded to a
// whole step: 1.5 gives 2.34, hence 102, and 0.1 gives -13.29, hence 87.
TEST(MP3SideInfo, ScaledGlobalGainFollowsTheQuarterPowerFormula)
{
    struct Case
    {
        int globalGain;
        float gain;
        int expected;
    } cases[] = {
        {100, 2.0f, 104},
        {210, 2.0f, 214},
        {0, 2.0f, 4},
        {100, 0.5f, 96},
        {4, 0.5f, 0},
        {100, 1.5f, 102},
        {100, 10.0f, 113},
        {100, 0.1f, 87},
        {150, 0.25f, 142},
        // Held within the 8-bit field instead of wrapping.
        {253, 2.0f, 255},
        {3, 0.5f, 0},
        {255, 16.0f, 255},
        // A muted segment: no log2 of 0.
        {100, 0.0f, 0},
        {100, -1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MP3ScaledGlobalGain(uint8_t(c.globalGain), c.gain), c.expected)
            << c.globalGain << " x " << c.gain;
    // Unity gain has to return each of the 256 field values unchanged.
    for (int g = 0; g < 256; ++g)
        ASSERT_EQ(MP3ScaledGlobalGain(uint8_t(g), 1.0f), g);
}

// main_data_begin, part2_3_length and global_gain sit where each layout puts
// them; a gain rewrite touches the global_gain bits and nothing else.
TEST(MP3SideInfo, FieldsSitAtTheLayoutsBitPositions)
{
    // Each row's records end on the last bit of its side information: for MPEG-1 stereo 20 + 4 *
    // 59 = 256 bits, which is 32 bytes.
    struct Layout
    {
        const char* name;
        uint8_t version;
        uint8_t channelMode;
        uint32_t bytes;
        int beginBits;
        uint32_t firstRecord;
        uint32_t step;
        int records;
    } layouts[] = {
        {"MPEG-1 mono", kMpegVersion1, kMpegChannelModeMono, 17, 9, 18, 59, 2},
        {"MPEG-1 stereo", kMpegVersion1, 0, 32, 9, 20, 59, 4},
        {"MPEG-2 mono", kMpegVersion2, kMpegChannelModeMono, 9, 8, 9, 63, 1},
        {"MPEG-2 stereo", kMpegVersion2, 1, 17, 8, 10, 63, 2},
        {"MPEG-2.5 joint", kMpegVersion25, 1, 17, 8, 10, 63, 2},
    };
    std::mt19937 random(7);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        LMpegFrameHeader h;
        h.version = l.version;
        h.channelMode = l.channelMode;
        // Random bytes around the fields make a stray write or a misplaced read show.
        std::vector<uint8_t> side(l.bytes);
        for (uint8_t& b : side)
            b = uint8_t(random());
        // Close to the field's maximum, 509 in 9 bits or 253 in 8, so a read of the wrong width
        // gives another number.
        const uint32_t begin = (1u << l.beginBits) - 3;
        Put(side, 0, l.beginBits, begin);
        uint32_t bits = 0;
        std::vector<uint32_t> gains;
        for (int r = 0; r < l.records; ++r) {
            const uint32_t length = 100 + 37 * uint32_t(r);
            Put(side, l.firstRecord + uint32_t(r) * l.step, 12, length);
            bits += length;
            const uint32_t gain = 120 + 9 * uint32_t(r);
            // global_gain follows the 12 bits of part2_3_length and 9 of big_values. The largest
            // value here, 147, stays clear of the clamp at 255 when raised by 4.
            Put(side, l.firstRecord + uint32_t(r) * l.step + 21, 8, gain);
            gains.push_back(gain);
        }
        EXPECT_EQ(MP3MainDataBegin(h, side.data()), begin);
        EXPECT_EQ(MP3MainDataBits(h, side.data()), bits);

        std::vector<uint8_t> raised = side;
        EXPECT_TRUE(ApplyMP3GlobalGain(h, raised.data(), 2.0f));
        std::vector<uint8_t> restored = raised;
        for (int r = 0; r < l.records; ++r) {
            const uint32_t at = l.firstRecord + uint32_t(r) * l.step + 21;
            EXPECT_EQ(Get(raised, at, 8), gains[size_t(r)] + 4) << r;
            // Records run channel by channel within a granule: in MPEG-1 stereo, record 3 is
            // granule 1, channel 1.
            EXPECT_EQ(MP3GlobalGain(h, raised.data(), r / h.Channels(), r % h.Channels()),
                      gains[size_t(r)] + 4);
            // Putting the old gains back leaves only unintended changes for the comparison after
            // the loop.
            Put(restored, at, 8, gains[size_t(r)]);
        }
        EXPECT_EQ(restored, side); // no other bit moved

        std::vector<uint8_t> same = side;
        EXPECT_FALSE(ApplyMP3GlobalGain(h, same.data(), 1.0f));
        EXPECT_EQ(same, side);

        SetMP3MainDataBegin(h, same.data(), 5);
        EXPECT_EQ(MP3MainDataBegin(h, same.data()), 5u);
        // The 8 bits after main_data_begin must survive its rewrite.
        EXPECT_EQ(Get(same, uint32_t(l.beginBits), 8), Get(side, uint32_t(l.beginBits), 8));
    }
}
