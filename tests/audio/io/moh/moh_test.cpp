#include "audio/io/moh/moh_file.h"

#include "audio/io/private_caches_fixture.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Bits most significant first, as the parts carry them.
class BitWriter
{
public:
    void Put(uint32_t value, int bits)
    {
        for (int b = bits - 1; b >= 0; --b) {
            current_ = uint8_t(current_ << 1 | (value >> b & 1));
            if (++used_ == 8) {
                bytes.push_back(char(current_));
                current_ = 0;
                used_ = 0;
            }
        }
    }
    std::string Finish()
    {
        if (used_ > 0)
            bytes.push_back(char(current_ << (8 - used_)));
        used_ = 0;
        current_ = 0;
        return bytes;
    }
    std::string bytes;

private:
    uint8_t current_ = 0;
    int used_ = 0;
};

struct Part
{
    int32_t count; // negative: variant 12
    std::vector<std::pair<int, std::vector<uint32_t>>> groups; // width, raw values
    int checksumAdjust = 0;
    bool truncate = false;
};

std::string PartBytes(const Part& p)
{
    std::string header(12, '\0');
    for (int i = 0; i < 4; ++i)
        header[size_t(4 + i)] = char(uint32_t(p.count) >> (8 * i) & 0xFF);
    BitWriter w;
    for (const auto& g : p.groups) {
        w.Put(uint32_t(g.first), 4);
        for (uint32_t v : g.second)
            w.Put(v, g.first);
    }
    std::string body = w.Finish();
    uint32_t checksum = 125;
    for (char c : body)
        checksum += uint8_t(c);
    if (p.truncate)
        return header + body.substr(0, body.size() / 2);
    return header + body + char((checksum + uint32_t(p.checksumAdjust)) & 0xFF);
}

std::string MohBytes(const std::vector<Part>& parts, uint32_t skip = 5)
{
    std::string s(22, '\0');
    s[4] = char(skip);
    s += std::string(skip, '\x77');
    for (const Part& p : parts)
        s += PartBytes(p);
    return s;
}

class MohFiles : public PrivateCachesTest
{
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = dir_ + "/f.moh";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

std::vector<int> Samples(LSoundSource& s)
{
    std::vector<int> out;
    for (float v : ReadWholeStream(s))
        out.push_back(int(std::lround(v * 32768.0f)));
    return out;
}

// Worked through by hand from the decoding rules: width 15 (bias 16384),
// residuals 8000, 12000, 0 in variant 12. The second sample's update of A,
// 24 x 12000 x 8000 / (12000^2 + 8000^2 + 1) = 11, needs 64 bits (32 bits
// would give -9 and a third sample of -141 x 16).
TEST_F(MohFiles, Variant12FollowsThePredictor)
{
    Part p{-3, {{15, {16384 + 8000, 16384 + 12000, 16384}}}};
    LSoundSource s;
    OpenMohFile(s, Write(MohBytes({p})).c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetRate(), 11025);
    EXPECT_EQ(s->GetChannels(), 1);
    ASSERT_EQ(s->GetLength(), 3);
    // 8000 x 16 and 12000 x 16 wrap to 16 bits; then (12000 x 11 - 11 x 8000 + 128) >> 8 = 172.
    const std::vector<int> want = {int16_t(uint16_t(8000 * 16)), int16_t(uint16_t(12000 * 16)), 172 * 16};
    EXPECT_EQ(Samples(s), want);

    // The decoder alone, as a table: small residuals through width 4.
    MohPartDecoder d;
    EXPECT_EQ(d.Decode(4, false), 64);
    EXPECT_EQ(d.Decode(-4, false), -64);
    EXPECT_EQ(d.A, -11); // 24 x -4 x 4 / 33, truncated toward zero
    EXPECT_EQ(d.Decode(0, false), 0);
}

TEST_F(MohFiles, Variant8GivesMultiplesOf128AndGroupsOfEight)
{
    // 20 samples: two full groups of 8 and a last group of 4; a group of
    // width 0 carries residuals of 0.
    std::vector<uint32_t> first, second;
    for (int i = 0; i < 8; ++i) {
        first.push_back(uint32_t(i * 3 % 16));
        second.push_back(0);
    }
    Part p{20, {{4, first}, {0, second}, {5, {1, 31, 16, 7}}}};
    LSoundSource s;
    OpenMohFile(s, Write(MohBytes({p})).c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    ASSERT_EQ(s->GetLength(), 20);
    const std::vector<int> got = Samples(s);
    for (int v : got)
        EXPECT_EQ(v % 128, 0) << v;
    EXPECT_FALSE(got[0] == 0 && got[1] == 0 && got[2] == 0);
    // Recomputed with the decoder: the bit stream and groups line up.
    MohPartDecoder d;
    std::vector<int> want;
    for (uint32_t v : first)
        want.push_back(d.Decode(int32_t(v) - 8, true));
    for (int i = 0; i < 8; ++i)
        want.push_back(d.Decode(0, true));
    for (uint32_t v : {1u, 31u, 16u, 7u})
        want.push_back(d.Decode(int32_t(v) - 16, true));
    EXPECT_EQ(got, want);
}

TEST_F(MohFiles, PartsStopAtABadChecksumOrATruncatedPart)
{
    auto part = [](int32_t count, uint32_t base) {
        std::vector<uint32_t> v;
        for (int i = 0; i < 8; ++i)
            v.push_back((base + uint32_t(i)) % 64);
        return Part{count, {{6, v}}};
    };
    Part good1 = part(-8, 3), good2 = part(-8, 20), good3 = part(-8, 40);
    Part bad2 = good2;
    bad2.checksumAdjust = 1;
    Part cut3 = good3;
    cut3.truncate = true;
    struct Case
    {
        const char* name;
        std::vector<Part> parts;
        int64_t length;
    };
    const Case cases[] = {
        {"three good parts", {good1, good2, good3}, 24},
        {"bad checksum in part 2 of 3", {good1, bad2, good3}, 16},
        // Half of a 7-byte body: the width and three 6-bit samples.
        {"third part cut short", {good1, good2, cut3}, 16 + 3},
    };
    for (const Case& c : cases) {
        LSoundSource s;
        OpenMohFile(s, Write(MohBytes(c.parts)).c_str());
        ASSERT_EQ(s->GetStatus(), 0) << c.name;
        EXPECT_EQ(s->GetLength(), c.length) << c.name;
        EXPECT_EQ(int64_t(ReadWholeStream(s).size()), c.length) << c.name;
        // Part files never outlive the open, whatever happened to the parts.
        EXPECT_EQ(CacheEntries(), 0u) << c.name;
    }
}

TEST_F(MohFiles, EmptyUnreadableAndMissingFiles)
{
    LSoundSource empty;
    OpenMohFile(empty, Write("").c_str());
    EXPECT_EQ(empty->GetStatus(), 0);
    EXPECT_EQ(empty->GetLength(), 0);
    EXPECT_EQ(empty->GetRate(), 11025);
    // A header block longer than the file: no parts.
    std::string bytes(22, '\0');
    bytes[7] = char(0x7F);
    LSoundSource skip;
    OpenMohFile(skip, Write(bytes).c_str());
    EXPECT_EQ(skip->GetLength(), 0);
    LSoundSource missing;
    OpenMohFile(missing, (dir_ + "/none.moh").c_str());
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
}

} // namespace
