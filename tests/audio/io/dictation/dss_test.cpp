#include "audio/io/dictation/dss_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST(DssParts, BitReaderReadsMostSignificantFirst)
{
    const uint8_t bytes[] = {0b10110010, 0b01111111};
    DssBitReader in(bytes, 2);
    EXPECT_EQ(in.Read(0), 0u);
    EXPECT_EQ(in.Read(3), 0b101u);
    EXPECT_EQ(in.Read(7), 0b1001001u);
    EXPECT_EQ(in.Read(6), 0b111111u);
    EXPECT_EQ(in.Left(), 0);
    EXPECT_EQ(in.Read(4), 0u); // nothing past the frame
}

TEST(DssParts, ModesAddUpToTheirFrameSizes)
{
    for (int code : {0, 6}) {
        const DssMode* m = DssModeFor(code);
        ASSERT_NE(m, nullptr);
        int bits = 0;
        for (int i = 0; i < m->order; ++i)
            bits += m->coefficientBits[i];
        bits += 4 * ((code == 6 ? 8 : 0) + m->pitchGainBits + m->pulsePositionBits + m->fixedGainBits + 3 * m->pulses);
        bits += code == 0 ? 24 : 0;
        EXPECT_EQ(bits, m->frameBytes * 8) << code;
        EXPECT_EQ(m->frameSamples, 4 * m->subframeLength);
    }
    EXPECT_EQ(DssModeFor(3), nullptr);
}

// The combinatorial number system: positions p1 > p2 > ... > pk encode as
// the sum of C(p_i, k - i + 1); decoding gives them back.
TEST(DssParts, PulsePositionsRoundTripThroughTheirIndex)
{
    EXPECT_EQ(DssBinomial(72, 7), 1473109704u);
    std::mt19937 rng(4);
    for (int code : {0, 6}) {
        const DssMode& m = *DssModeFor(code);
        for (int round = 0; round < 300; ++round) {
            std::vector<int> all(size_t(m.subframeLength));
            for (int i = 0; i < m.subframeLength; ++i)
                all[size_t(i)] = i;
            std::shuffle(all.begin(), all.end(), rng);
            std::vector<int> chosen(all.begin(), all.begin() + m.pulses);
            std::sort(chosen.rbegin(), chosen.rend());
            uint64_t index = 0;
            for (int i = 0; i < m.pulses; ++i)
                index += DssBinomial(chosen[size_t(i)], m.pulses - i);
            int positions[kDssMaxPulses] = {};
            DecodeDssPulsePositions(m, index, positions);
            for (int i = 0; i < m.pulses; ++i)
                ASSERT_EQ(positions[i], chosen[size_t(i)]) << code << " " << round << " " << i;
        }
    }
    // SP clamps a 31-bit index below C(72, 7): the largest set, 71 down to 65.
    int positions[kDssMaxPulses] = {};
    DecodeDssPulsePositions(*DssModeFor(0), 0x7FFFFFFF, positions);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(positions[i], 71 - i);
}

TEST(DssParts, LagsFollowTheirRules)
{
    struct Case
    {
        int code;
        int fields[4];
        uint32_t combined;
        int lags[4];
    };
    // SP: fields 5, 10, 20, 30 packed as 5 + 151 x (10 + 48 x 20 + 48^2 x 30).
    const uint32_t sp = 5 + 151 * (10 + 48 * 20 + 48 * 48 * 30);
    const Case cases[] = {
        {6, {10, 20, 0, 255}, 0, {55, 65, 45, 300}},
        // Above max - base/2 the start is max - base + 1.
        {6, {200, 3, 0, 0}, 0, {245, 48, 45, 45}},
        {0, {0, 0, 0, 0}, sp, {41, 46, 56, 66}},
        // From the top of the range: 186, then 139 + 47, then 139, then 116.
        {0, {0, 0, 0, 0}, 150 + 151 * 47, {186, 186, 139, 116}},
    };
    for (const Case& c : cases) {
        int lags[4];
        DecodeDssLags(*DssModeFor(c.code), c.fields, c.combined, lags);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(lags[k], c.lags[k]) << c.code << " sub-frame " << k;
    }
}

TEST(DssParts, LatticeFilterAndDeemphasis)
{
    // Order 1: y[n] = x[n] - k y[n-1], so an impulse gives 1, -k, k^2, ...
    const double k1[1] = {0.5};
    double state1[2] = {};
    const double impulse[4] = {1, 0, 0, 0};
    double out[4];
    DssSynthesisFilter(impulse, 4, 1, k1, state1, out);
    EXPECT_DOUBLE_EQ(out[0], 1);
    EXPECT_DOUBLE_EQ(out[1], -0.5);
    EXPECT_DOUBLE_EQ(out[2], 0.25);
    EXPECT_DOUBLE_EQ(out[3], -0.125);
    // Order 2 worked by hand: out[1] = -k0 k1 - k0.
    const double k2[2] = {0.5, 0.25};
    double state2[3] = {};
    DssSynthesisFilter(impulse, 2, 2, k2, state2, out);
    EXPECT_DOUBLE_EQ(out[0], 1);
    EXPECT_DOUBLE_EQ(out[1], -0.625);

    const double in[6] = {100, 0, 0, 40000, -0.5, 0.5};
    double carried = 0;
    int16_t samples[6];
    DssDeemphasis(in, 6, &carried, samples);
    EXPECT_EQ(samples[0], 100);
    EXPECT_EQ(samples[1], 10);
    EXPECT_EQ(samples[2], 1);
    EXPECT_EQ(samples[3], 32767); // 40000.1, limited
    EXPECT_EQ(samples[4], 4000);  // 3999.51 rounded
    EXPECT_EQ(samples[5], 400);   // 400.451
    // A second call carries y on.
    const double more[1] = {0};
    int16_t next[1];
    DssDeemphasis(more, 1, &carried, next);
    EXPECT_NEAR(carried, 40.0451, 1e-9);
    EXPECT_EQ(next[0], 40);
}

// A file from the layout: header blocks, then data blocks whose 16-bit
// units are stored with their bytes swapped.
class DssFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-dss-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

std::string HeaderBlocks(int count, const char* magic = "ds2")
{
    std::string s(size_t(kDssBlockBytes) * size_t(count), '\0');
    s[0] = char(count);
    s.replace(1, 3, magic);
    return s;
}

std::string DataBlock(int mode, int frames, const std::string& data)
{
    std::string plain(kDssBlockHeaderBytes, '\0');
    plain[2] = char(frames);
    plain[4] = char(mode);
    plain += data;
    plain.resize(kDssBlockBytes, '\0');
    for (size_t i = 0; i + 1 < plain.size(); i += 2)
        std::swap(plain[i], plain[i + 1]);
    return plain;
}

std::string Frames(int count, int size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (int i = 0; i < count * size; ++i)
        s.push_back(char(rng() & 0xFF));
    return s;
}

TEST_F(DssFiles, FramesAcrossBlocksModesAndTheLastRate)
{
    // SP: 506 data bytes hold 12 frames of 41 and 14 bytes of a 13th; the
    // next block completes it with 27 bytes and holds 11 more.
    const std::string sp = Frames(24, 41, 1);
    const std::string first = sp.substr(0, 506);
    const std::string second = sp.substr(506);
    const std::string file = HeaderBlocks(2) + DataBlock(0, 13, first) + DataBlock(0, 11, second);
    DssFileInfo info = ParseDssFile(Write("sp.ds2", file).c_str());
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.headerBlocks, 2);
    EXPECT_EQ(info.dataBlocks, 2);
    EXPECT_EQ(info.frames, 24);
    EXPECT_EQ(info.rate, 12000);

    // The split frame reads as the same frame whole.
    DssFrameDecoder split, whole;
    const DssMode& m = *DssModeFor(0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(sp.data());
    split.Decode(m, bytes + 12 * 41, 14);
    split.Decode(m, bytes + 12 * 41 + 14, 27);
    whole.Decode(m, bytes + 12 * 41, 41);
    ASSERT_EQ(split.Frames(), 1);
    ASSERT_EQ(whole.Frames(), 1);
    EXPECT_EQ(std::memcmp(&split.Last(), &whole.Last(), sizeof(DssFrameFields)), 0);

    // SP then QP: the carried SP piece is dropped; the rate is QP's.
    const std::string qp = Frames(3, 56, 2);
    const std::string changed = HeaderBlocks(1) + DataBlock(0, 13, first) + DataBlock(6, 3, qp);
    info = ParseDssFile(Write("mixed.ds2", changed).c_str());
    EXPECT_EQ(info.frames, 12 + 3);
    EXPECT_EQ(info.rate, 16000);

    // A file ending inside a frame counts its whole frames only.
    const std::string cut = (HeaderBlocks(1) + DataBlock(0, 13, first)).substr(0, 512 + 6 + 5 * 41 + 20);
    info = ParseDssFile(Write("cut.ds2", cut).c_str());
    EXPECT_EQ(info.frames, 5);
}

TEST_F(DssFiles, RefusalsAndTheirTexts)
{
    const std::string data = DataBlock(0, 2, Frames(2, 41, 3));
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
        const char* message;
    };
    const Case cases[] = {
        {"plain", HeaderBlocks(1) + data, true, nullptr},
        {"encrypted", HeaderBlocks(1, "enc") + data, false, "This file is encrypted"},
        {"foreign", HeaderBlocks(1, "xyz") + data, false, nullptr},
        // Claims three header blocks and has two blocks in all.
        {"short header", HeaderBlocks(1).replace(0, 1, 1, '\3') + data, false, nullptr},
        {"bad mode", HeaderBlocks(1) + DataBlock(2, 1, Frames(1, 41, 4)), false, nullptr},
        {"tiny", "\1ds", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = Write("f.ds2", c.bytes);
        EXPECT_EQ(ParseDssFile(path.c_str()).valid, c.valid) << c.name;
        RecordingContext ctx;
        int32_t rate = 0;
        // Parsed, then refused: the codec's tables are not ours to use.
        EXPECT_EQ(DecodeDssFile(&ctx, path.c_str(), (dir_ + "/out.raw").c_str(), &rate), 2) << c.name;
        EXPECT_EQ(rate, c.valid ? 12000 : 0) << c.name;
        if (c.message) {
            ASSERT_EQ(ctx.messages.size(), 1u) << c.name;
            EXPECT_EQ(ctx.messages[0], c.message);
        } else {
            EXPECT_TRUE(ctx.messages.empty()) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.raw")) << c.name;
    }
}

} // namespace
