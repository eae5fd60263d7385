// The thirteen sample-format adaptors: their scales at the edges, counts in
// samples with a partial trailing sample left unread, the packet's start
// frame, and the vector loops against one-sample conversions.

#include "audio/io/mp4/sample_format_adaptors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Sets pts and dts to the same stamp. The defaults give stamp 0 in a 1/1 time base, so a packet
// made from bytes alone starts at frame 0.
LMediaPacket Packet(std::vector<uint8_t> bytes, int64_t pts = 0, int32_t num = 1, int32_t den = 1)
{
    LMediaPacket p;
    p.data = std::move(bytes);
    p.pts = pts;
    p.dts = pts;
    p.timeNum = num;
    p.timeDen = den;
    return p;
}

// Returns just the samples the adaptor says it wrote, so the size of the result is also the count
// under test. The 99 fill lies outside the expected values, so a sample that was counted but never
// written shows up as a mismatch. A negative return is clamped to 0 and gives an empty vector.
std::vector<float> ReadAll(LSampleFormatAdaptor& a, int64_t count)
{
    std::vector<float> out(size_t(count) + 4, 99.0f);
    int64_t n = a.ReadSamples(out.data(), count);
    out.resize(size_t(std::max<int64_t>(n, 0)));
    return out;
}

// One format with its raw input bytes. The length of expected also fixes how many samples those
// bytes must yield.
struct EdgeCase
{
    const char* name;
    uint32_t codec, bits;
    bool big, isFloat;
    std::vector<uint8_t> bytes;
    std::vector<double> expected;
};

TEST(SampleFormatAdaptors, EdgeValuesByFormat)
{
    // 0.25 is exact in float, while -0.7 is not, so the 64-bit rows expect double(float(-0.7)),
    // the value left after narrowing to float output.
    double f32 = 0.25, f64 = -0.7;
    uint8_t f32le[4], f64le[8];
    float f32f = float(f32);
    memcpy(f32le, &f32f, 4);
    memcpy(f64le, &f64, 8);
    // memcpy copies in host order, so calling these bytes little-endian relies on a little-endian
    // host. The big-endian rows use the same bytes reversed.
    std::vector<uint8_t> le32(f32le, f32le + 4), be32(le32.rbegin(), le32.rend());
    std::vector<uint8_t> le64(f64le, f64le + 8), be64(le64.rbegin(), le64.rend());
    // Integer formats divide by their largest positive value, so the most negative input lands
    // slightly below -1 and is not clamped: u8 0x00 gives (0 - 128) / 127, about -1.008. 24-bit
    // samples are scaled as the top three bytes of a 32-bit one: 0x7FFFFF becomes 0x7FFFFF00 =
    // 2147483392, over 2147483647.
    const std::vector<EdgeCase> cases = {
        {"u8", kMp4CodecPcm, 8, false, false, {0x80, 0xFF, 0x00}, {0.0, 1.0, -128.0 / 127.0}},
        {"s16be", kMp4CodecPcm, 16, true, false, {0x80, 0x00, 0x7F, 0xFF}, {-32768.0 / 32767.0, 1.0}},
        {"s16le",
         kMp4CodecPcm,
         16,
         false,
         false,
         {0x00, 0x80, 0x01, 0x00},
         {-32768.0 / 32767.0, 1.0 / 32767.0}},
        {"s24be",
         kMp4CodecPcm,
         24,
         true,
         false,
         {0x7F, 0xFF, 0xFF, 0x80, 0, 0},
         {2147483392.0 / 2147483647.0, -2147483648.0 / 2147483647.0}},
        {"s24le", kMp4CodecPcm, 24, false, false, {0xFF, 0xFF, 0x7F}, {2147483392.0 / 2147483647.0}},
        {"s32be", kMp4CodecPcm, 32, true, false, {0x40, 0, 0, 0}, {1073741824.0 / 2147483647.0}},
        {"s32le", kMp4CodecPcm, 32, false, false, {0, 0, 0, 0xC0}, {-1073741824.0 / 2147483647.0}},
        {"f32be", kMp4CodecFloat32, 32, true, true, be32, {0.25}},
        {"f32le", kMp4CodecFloat32, 32, false, true, le32, {0.25}},
        {"f64be", kMp4CodecFloat64, 64, true, true, be64, {double(float(-0.7))}},
        {"f64le", kMp4CodecFloat64, 64, false, true, le64, {double(float(-0.7))}},
        {"lpcm float 32 be", kMp4CodecPcm, 32, true, true, be32, {0.25}},
        {"lpcm float 64 le", kMp4CodecPcm, 64, false, true, le64, {double(float(-0.7))}},
        // A-law 0xD5 is G.711's 8, times 16; 0x55 its negative. Mu-law 0xFF
        // is 0; 0x80 and 0x00 are the largest, (15 << 14) + 268224.
        {"alaw", kMp4CodecALaw, 8, false, false, {0xD5, 0x55}, {128.0 / 516096, -128.0 / 516096}},
        {"mulaw",
         kMp4CodecMuLaw,
         8,
         false,
         false,
         {0xFF, 0x80, 0x00},
         {0.0, ((15 << 14) + 268224) / 516096.0, -((15 << 14) + 268224) / 516096.0}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = CreateSampleFormatAdaptor(c.codec, c.bits, c.big, c.isFloat, 44100, 1);
        ASSERT_TRUE(a);
        LMediaPacket p = Packet(c.bytes);
        a->SetPacket(p);
        // 100 is more than any row holds, so the read is ended by the data and not by the request.
        std::vector<float> got = ReadAll(*a, 100);
        // Must stop the test on a mismatch, since the loop below indexes expected by the size of
        // got.
        ASSERT_EQ(got.size(), c.expected.size());
        // The tolerance leaves room for float rounding near 1 (about 6e-8) yet still tells the
        // largest 24-bit sample from 1.0, as they differ by about 1.19e-7.
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.expected[i], 1e-7) << i;
    }
}

TEST(SampleFormatAdaptors, ChoiceByCodecBitsAndFlags)
{
    struct Row
    {
        uint32_t codec, bits;
        bool big, isFloat;
        const std::type_info* type; // null: no adaptor
    };
    // Integer widths round up to the next whole-byte format: 12 bits picks a 16-bit adaptor, 20 a
    // 24-bit one and 25 a 32-bit one. Widths of 0 or past the largest format (33 for integer, 65
    // for float) give no adaptor, as do the compressed codecs AAC and AC-3.
    const Row rows[] = {
        {kMp4CodecPcm, 1, false, false, &typeid(LSampleFormatAdaptorU8)},
        {kMp4CodecPcm, 12, true, false, &typeid(LSampleFormatAdaptorS16BE)},
        {kMp4CodecPcm, 16, false, false, &typeid(LSampleFormatAdaptorS16LE)},
        {kMp4CodecPcm, 20, false, false, &typeid(LSampleFormatAdaptorS24LE)},
        {kMp4CodecPcm, 24, true, false, &typeid(LSampleFormatAdaptorS24BE)},
        {kMp4CodecPcm, 32, true, false, &typeid(LSampleFormatAdaptorS32BE)},
        {kMp4CodecPcm, 25, false, false, &typeid(LSampleFormatAdaptorS32LE)},
        {kMp4CodecPcm, 0, false, false, nullptr},
        {kMp4CodecPcm, 33, false, false, nullptr},
        {kMp4CodecPcm, 32, false, true, &typeid(LSampleFormatAdaptorF32LE)},
        {kMp4CodecPcm, 64, true, true, &typeid(LSampleFormatAdaptorF64BE)},
        {kMp4CodecPcm, 65, false, true, nullptr},
        {kMp4CodecPcm, 0, false, true, nullptr},
        {kMp4CodecFloat32, 32, false, true, &typeid(LSampleFormatAdaptorF32LE)},
        {kMp4CodecFloat32, 32, true, true, &typeid(LSampleFormatAdaptorF32BE)},
        {kMp4CodecFloat64, 64, false, true, &typeid(LSampleFormatAdaptorF64LE)},
        {kMp4CodecMuLaw, 8, false, false, &typeid(LSampleFormatAdaptorMuLaw)},
        {kMp4CodecALaw, 8, false, false, &typeid(LSampleFormatAdaptorALaw)},
        {kMp4CodecAac, 16, false, false, nullptr},
        {kMp4CodecAc3, 16, false, false, nullptr},
    };
    for (const Row& r : rows) {
        auto a = CreateSampleFormatAdaptor(r.codec, r.bits, r.big, r.isFloat, 8000, 2);
        SCOPED_TRACE(testing::Message() << "codec " << r.codec << " bits " << r.bits);
        // A null row ends here, because the typeid check below dereferences the adaptor.
        if (!r.type) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        // typeid on the dereferenced object gives its dynamic type, so this checks the concrete
        // class behind the base interface.
        EXPECT_EQ(typeid(*a), *r.type);
    }
}

// One adaptor is carried through all the steps, so each expectation depends on the reads and
// packets before it.
TEST(SampleFormatAdaptors, CountsInSamplesPartialSampleUnreadAndStartFrame)
{
    // Stereo 16-bit: 5 bytes are two whole samples and one stray byte.
    auto a = CreateSampleFormatAdaptor(kMp4CodecPcm, 16, false, false, 48000, 2);
    ASSERT_EQ(a->BytesPerFrame(), 4u);
    // 3 s in a 1/90000 time base is frame 144000 at 48 kHz.
    LMediaPacket p = Packet({1, 0, 2, 0, 3}, 270000, 1, 90000);
    a->SetPacket(p);
    EXPECT_EQ(a->GetPosition(), 144000);
    float out[4] = {};
    EXPECT_EQ(a->ReadSamples(out, 1), 1);
    // The position is the packet's start frame plus whole frames read: one stereo sample is 1 / 2
    // = 0 frames, and the second brings it to 144001.
    EXPECT_EQ(a->GetPosition(), 144000); // half a frame read
    // The request for 10 exceeds the four floats in out, which works because no more than the
    // packet's remaining whole samples are written; here that is one.
    EXPECT_EQ(a->ReadSamples(out, 10), 1);
    EXPECT_FLOAT_EQ(out[0], 2.0f / 32767);
    EXPECT_EQ(a->GetPosition(), 144001);
    EXPECT_EQ(a->ReadSamples(out, 10), 0); // the stray byte stays
    // The next packet starts fresh; the old data comes back to the caller.
    LMediaPacket q = Packet({0, 0x40}, 0);
    // SetPacket exchanges buffers, so it needs a named packet and q then holds the previous five
    // bytes. The stray 3 must not be joined to the new data: the first sample has to be 0x4000 =
    // 16384.
    a->SetPacket(q);
    EXPECT_EQ(q.data.size(), 5u);
    EXPECT_EQ(a->ReadSamples(out, 10), 1);
    EXPECT_FLOAT_EQ(out[0], 16384.0f / 32767);
    // A huge stamp in a fine time base does not overflow; a zero denominator counts as 1.
    LMediaPacket big = Packet({}, int64_t(1) << 50, 1, 1000000000);
    a->SetPacket(big);
    // 2^50 * 48000 is about 5.4e19, past the int64 limit of about 9.2e18, so the product needs 128
    // bits before the division. The result, 54043195528, fits again, with the fraction dropped.
    EXPECT_EQ(a->GetPosition(), int64_t((__int128(1) << 50) * 48000 / 1000000000));
    LMediaPacket zero = Packet({}, 7, 1, 0);
    a->SetPacket(zero);
    EXPECT_EQ(a->GetPosition(), 7 * 48000);
    // Reset takes the position from 336000 back to 0, and a read after it returns 0 samples.
    EXPECT_EQ(a->Reset(), 0);
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(a->ReadSamples(out, 10), 0);
}

TEST(SampleFormatAdaptors, BlockConversionEqualsOneSampleAtATime)
{
    // 8-wide loops and their remainder: 8 x 5 + 3 samples in one call
    // against 43 single-sample calls, for every format.
    std::mt19937 rng(7);
    const struct
    {
        uint32_t codec, bits;
        bool big, isFloat;
    } formats[] = {{kMp4CodecPcm, 8, false, false},     {kMp4CodecPcm, 16, true, false},
                   {kMp4CodecPcm, 16, false, false},    {kMp4CodecPcm, 24, true, false},
                   {kMp4CodecPcm, 24, false, false},    {kMp4CodecPcm, 32, true, false},
                   {kMp4CodecPcm, 32, false, false},    {kMp4CodecFloat32, 32, true, true},
                   {kMp4CodecFloat32, 32, false, true}, {kMp4CodecFloat64, 64, true, true},
                   {kMp4CodecFloat64, 64, false, true}, {kMp4CodecMuLaw, 8, false, false},
                   {kMp4CodecALaw, 8, false, false}};
    for (const auto& f : formats) {
        // Two adaptors are needed because each keeps its own read position within its packet.
        auto block = CreateSampleFormatAdaptor(f.codec, f.bits, f.big, f.isFloat, 8000, 1);
        auto single = CreateSampleFormatAdaptor(f.codec, f.bits, f.big, f.isFloat, 8000, 1);
        const size_t bytes = f.bits / 8, count = 43;
        std::vector<uint8_t> data(bytes * count);
        for (size_t i = 0; i < count; i++) {
            // Floats are built from real values in [-1, 1), since random bits could form a NaN,
            // which never equals itself and would fail the comparison below. For the other formats
            // every byte pattern is a valid sample.
            if (f.isFloat) {
                double v = std::uniform_real_distribution<double>(-1, 1)(rng);
                uint8_t raw[8];
                if (bytes == 4) {
                    float fv = float(v);
                    memcpy(raw, &fv, 4);
                } else {
                    memcpy(raw, &v, 8);
                }
                // raw is in host order, taken as little-endian, so big-endian formats read it
                // backwards: with 4 bytes, output byte 0 comes from raw[3].
                for (size_t b = 0; b < bytes; b++)
                    data[i * bytes + b] = f.big ? raw[bytes - 1 - b] : raw[b];
            } else {
                for (size_t b = 0; b < bytes; b++)
                    data[i * bytes + b] = uint8_t(rng());
            }
        }
        // Each adaptor gets its own copy, because SetPacket takes the packet's data away.
        LMediaPacket p1 = Packet(data), p2 = Packet(data);
        block->SetPacket(p1);
        single->SetPacket(p2);
        std::vector<float> all(count);
        ASSERT_EQ(block->ReadSamples(all.data(), int64_t(count)), int64_t(count));
        for (size_t i = 0; i < count; i++) {
            // -5 is outside the range of the formats' results, so a sample left unwritten cannot
            // match by chance.
            float one = -5;
            ASSERT_EQ(single->ReadSamples(&one, 1), 1);
            // The comparison is exact on purpose: block and single conversion must round the same
            // way, or output would depend on how a caller splits its reads.
            EXPECT_EQ(all[i], one) << "bits " << f.bits << " codec " << f.codec << " sample " << i;
        }
    }
}

} // namespace
