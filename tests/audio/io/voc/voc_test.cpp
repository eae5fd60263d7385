#include "audio/io/voc/voc_file.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class VocFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/klangor-voc-XXXXXX";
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

// A Creative Voice file from the layout.
struct Voc
{
    std::string bytes = std::string("Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11", 26);

    Voc& Block(uint8_t type, const std::string& body)
    {
        bytes.push_back(char(type));
        bytes.push_back(char(body.size() & 0xFF));
        bytes.push_back(char(body.size() >> 8 & 0xFF));
        bytes.push_back(char(body.size() >> 16 & 0xFF));
        bytes += body;
        return *this;
    }
    // Type 1: time constant, codec, data.
    Voc& Sound(uint8_t timeConstant, uint8_t codec, const std::string& data)
    {
        return Block(1, std::string{char(timeConstant), char(codec)} + data);
    }
    Voc& End()
    {
        bytes.push_back('\0');
        return *this;
    }
};

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

std::vector<float> ReadAll(LSoundSource& s)
{
    return ReadWholeStream(s);
}

TEST_F(VocFiles, SoxMadeFilesOpenWithSoxsSamples)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> format;
        int rate;
        int channels;
        int64_t frames;
        double tolerance;
    };
    const Case cases[] = {
        {"u8.voc", {"-r", "10000", "-c", "1", "-b", "8", "-e", "unsigned"}, 10000, 1, 1000, 1.0 / 64},
        {"s16.voc", {"-r", "22050", "-c", "2", "-b", "16", "-e", "signed"}, 22050, 2, 1000, 1e-4},
    };
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        // The rate goes on the input too, so synth makes exactly 1000 samples.
        std::vector<std::string> argv = {"sox", "-V1", "-r", std::to_string(c.rate), "-n"};
        argv.insert(argv.end(), c.format.begin(), c.format.end());
        argv.insert(argv.end(), {path, "synth", "1000s", "sine", "300"});
        ASSERT_TRUE(RunReferenceTool(argv)) << c.name;
        LSoundSource s;
        OpenVocFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), 0) << c.name;
        EXPECT_EQ(s->GetRate(), c.rate) << c.name;
        EXPECT_EQ(s->GetChannels(), c.channels) << c.name;
        // sox's own type-9 blocks state a length 8 bytes short of their data;
        // the length field rules, so the count comes from it.
        const std::string bytes = ReadFileBytes(path);
        const uint64_t field = uint8_t(bytes[27]) | uint8_t(bytes[28]) << 8 | uint8_t(bytes[29]) << 16;
        const uint64_t data = bytes[26] == 9 ? field - 12 : field - 2;
        const int64_t width = c.format[5] == "16" ? 2 : 1;
        const int64_t want = int64_t(data) / width / c.channels;
        EXPECT_GE(want, c.frames - 2) << c.name;
        ASSERT_EQ(s->GetLength(), want) << c.name;
        const std::vector<float> ours = ReadAll(s);
        const std::vector<float> sox = DecodeWithSox(path);
        ASSERT_GE(sox.size(), ours.size()) << c.name;
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(double(ours[i]) - sox[i]));
        EXPECT_LT(worst, c.tolerance) << c.name;
    }
}

// sox writes no G.711 blocks into Creative Voice files: type-9 blocks made
// here must decode as the same bytes do in a G.711 WAV file, and the signs
// and sizes the standard gives (u-law 0x80 +32124, 0x00 -32124, 0xFF zero;
// A-law 0xD5 +8, 0x55 -8) must come out.
TEST_F(VocFiles, G711BlocksDecodeAsInWaveFiles)
{
    struct Case
    {
        uint8_t codec;
        uint16_t waveTag;
        std::string data;
        std::vector<int> standard;
    };
    const Case cases[] = {
        {kVocMuLaw, 7, Bytes({0x80, 0x00, 0xFF, 0x7F}), {32124, -32124, 0, 0}},
        {kVocALaw, 6, Bytes({0xD5, 0x55, 0xAA}), {8, -8, 32256}},
    };
    for (const Case& c : cases) {
        Voc v;
        v.Block(9, Bytes({0x40, 0x1F, 0, 0, 8, 1, c.codec, 0, 0, 0, 0, 0}) + c.data).End();
        LSoundSource s;
        OpenVocFile(s, Write("g.voc", v.bytes).c_str());
        ASSERT_EQ(s->GetStatus(), 0);
        ASSERT_EQ(s->GetLength(), int64_t(c.data.size()));
        const std::vector<float> got = ReadAll(s);

        std::string wav = "RIFF" + Bytes({0, 0, 0, 0}) + "WAVEfmt " + Bytes({16, 0, 0, 0, c.waveTag, 0, 1, 0}) +
                          Bytes({0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0}) + "data" +
                          Bytes({int(c.data.size()), 0, 0, 0}) + c.data;
        LSoundSource w;
        OpenWaveFile(w, Write("g.wav", wav).c_str());
        ASSERT_EQ(w->GetStatus(), 0);
        const std::vector<float> want = ReadAll(w);
        ASSERT_EQ(want.size(), got.size());
        const double scale = std::fabs(got[0]) / std::fabs(double(c.standard[0]));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], want[i]) << int(c.codec) << " " << i;
            EXPECT_NEAR(got[i], c.standard[i] * scale, 1e-6) << int(c.codec) << " " << i;
        }
    }
}

TEST_F(VocFiles, RatesChannelsAndTheFirstBlockThatStatesThem)
{
    // L = 1002 at time constant 0x9C: 1000 frames at 10000 Hz.
    Voc plain;
    plain.Sound(0x9C, 0, std::string(1000, '\x80')).End();
    // Type 8 (0xD234, stereo) then a type 1 with another time constant.
    Voc extended;
    extended.Block(8, Bytes({0x34, 0xD2, 4, 1})).Sound(0x9C, 4, std::string(400, '\0')).End();
    // Silence: a length field of 999 adds 1000 zero samples.
    Voc silence;
    silence.Sound(0x9C, 0, std::string(10, '\xC0')).Block(3, Bytes({0xE7, 0x03, 0x9C})).End();
    struct Case
    {
        const char* name;
        std::string bytes;
        int rate;
        int channels;
        int64_t frames;
    };
    const Case cases[] = {
        {"plain", plain.bytes, 10000, 1, 1000},
        {"extended", extended.bytes, 256000000 / (2 * 11724), 2, 100},
        {"silence", silence.bytes, 10000, 1, 1010},
    };
    for (const Case& c : cases) {
        const std::string path = Write(std::string(c.name) + ".voc", c.bytes);
        LSoundSource s;
        OpenVocFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), 0) << c.name;
        EXPECT_EQ(s->GetRate(), c.rate) << c.name;
        EXPECT_EQ(s->GetChannels(), c.channels) << c.name;
        EXPECT_EQ(s->GetLength(), c.frames) << c.name;
    }
    LSoundSource s;
    OpenVocFile(s, Write("s.voc", silence.bytes).c_str());
    const std::vector<float> all = ReadAll(s);
    EXPECT_NEAR(all[0], float(0x40) / 127.0f, 1e-6); // 0xC0 xor 0x80, over 127
    for (size_t i = 10; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0.0f) << i;
}

TEST_F(VocFiles, RepeatedBlocksPlayAgainAndSeeksLandInOneRepetition)
{
    std::string first;
    std::string second;
    for (int i = 0; i < 100; ++i) {
        first.push_back(char(0x80 + i));
        second.push_back(char(0x7F - i));
    }
    Voc v;
    v.Block(6, Bytes({2, 0})).Sound(0x9C, 0, first).Block(7, "").Sound(0x9C, 0, second).End();
    const std::string path = Write("r.voc", v.bytes);
    LSoundSource s;
    OpenVocFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    ASSERT_EQ(s->GetLength(), 400);
    const std::vector<float> all = ReadAll(s);
    for (int i = 0; i < 100; ++i) {
        const float a = float(int8_t(uint8_t(first[size_t(i)]) ^ 0x80)) / 127.0f;
        const float b = float(int8_t(uint8_t(second[size_t(i)]) ^ 0x80)) / 127.0f;
        for (int rep = 0; rep < 3; ++rep)
            ASSERT_EQ(all[size_t(rep * 100 + i)], a) << rep << " " << i;
        ASSERT_EQ(all[size_t(300 + i)], b) << i;
    }
    // Into the third play of the first block, and across into the second.
    s->Seek(250);
    std::vector<float> part(100);
    s->Read(part.data(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(part[size_t(i)], all[size_t(250 + i)]) << i;
    // Past the end: zeros for every frame beyond the length.
    s->Seek(390);
    std::vector<float> tail(30, 1.0f);
    s->Read(tail.data(), 30);
    for (int i = 10; i < 30; ++i)
        EXPECT_EQ(tail[size_t(i)], 0.0f);
}

// Codes worked through by hand from the rules: 4-bit codes (reference 128,
// then +1, -7 with the shift rising, +5 << 1, 0), and 16-bit codes.
TEST_F(VocFiles, AdpcmFollowsItsStepRules)
{
    Voc four;
    four.Sound(0x9C, kVocAdpcm4, Bytes({128, 0x1F, 0x50})).End();
    LSoundSource s;
    OpenVocFile(s, Write("a4.voc", four.bytes).c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    ASSERT_EQ(s->GetLength(), 5); // 2n - 1
    const std::vector<float> got = ReadAll(s);
    const int predictors[5] = {128, 129, 122, 132, 132};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(got[size_t(i)], float(predictors[i] * 256 - 32768) / 32767.0f) << i;

    // 2-bit codes: the magnitude moves by 1 << (s + 2); the shift rises on
    // every non-zero code and falls on zero. 0b01'00'11'00: +4 (s 1), +0
    // (s 0), -4 (s 1), +0 (s 0).
    Voc two;
    two.Sound(0x9C, kVocAdpcm2, Bytes({100, 0b01001100})).End();
    OpenVocFile(s, Write("a2.voc", two.bytes).c_str());
    ASSERT_EQ(s->GetLength(), 5); // 4n - 3
    const std::vector<float> g2 = ReadAll(s);
    const int p2[5] = {100, 104, 104, 100, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(g2[size_t(i)], float(p2[i] * 256 - 32768) / 32767.0f) << i;

    // 16-bit: reference word 1000, then codes 0x7, 0x0, 0xF, 0x1 with S
    // starting at 0 (diff 0, S limited up to 511) and P x 254 / 256.
    Voc wide;
    wide.Block(9, std::string("\x40\x1F\x00\x00\x10\x01\x00\x20\x00\x00\x00\x00", 12) +
                      Bytes({0xE8, 0x03, 0x1F, 0x70}))
        .End();
    OpenVocFile(s, Write("a16.voc", wide.bytes).c_str());
    ASSERT_EQ(s->GetStatus(), 0);
    EXPECT_EQ(s->GetRate(), 8000);
    ASSERT_EQ(s->GetLength(), 8); // 2n
    const std::vector<float> g16 = ReadAll(s);
    int32_t p = 1000, step = 0;
    const int nibbles[4] = {0x7, 0x0, 0x1, 0xF};
    const int adapt[8] = {230, 230, 230, 230, 307, 409, 512, 614};
    for (int i = 0; i < 4; ++i) {
        const int m = nibbles[i] & 7;
        const int32_t diff = int16_t(step * (2 * m + 1) / 8);
        p = std::clamp((p * 254) / 256 + ((nibbles[i] & 8) ? -diff : diff), -32769, 32767);
        step = std::clamp((step * adapt[m]) >> 8, 511, 32767);
        EXPECT_FLOAT_EQ(g16[size_t(i)], float(p) / 32767.0f) << i;
    }
    // Seeking back and reading again replays the predictor from the start.
    s->Seek(2);
    float again[2];
    s->Read(again, 2);
    EXPECT_EQ(again[0], g16[2]);
    EXPECT_EQ(again[1], g16[3]);
}

TEST_F(VocFiles, RefusedFilesAndTheirStatuses)
{
    Voc fortyNine;
    Voc fifty;
    for (int i = 0; i < 50; ++i) {
        if (i < 49)
            fortyNine.Sound(0x9C, 0, "ab");
        fifty.Sound(0x9C, 0, "ab");
    }
    fortyNine.End();
    fifty.End();
    Voc empty;
    empty.End();
    std::string rca = std::string(26, ' ');
    rca.replace(6, 9, "_VOC_File");
    // A block whose length runs far past the file: its missing bytes read as
    // zeros, nothing is read past the data.
    Voc longBlock;
    longBlock.Sound(0x9C, 0, "abc");
    longBlock.bytes[27] = char(0xFF);
    longBlock.bytes[28] = char(0xFF);
    // 51 bytes: a type-8 block whose stereo byte 255 makes 0 channels, then
    // a sound block. No rate may be divided by that count.
    const std::string header("Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11", 26);
    const std::string zeroChannels = header + Bytes({0x08, 0x04, 0x00, 0x00, 0x34, 0xD2, 0x00, 0xFF}) +
                                     Bytes({0x01, 0x0C, 0x00, 0x00, 0x9C, 0x00}) + std::string(10, '\x80') +
                                     std::string(1, '\0');
    // 48 bytes: repeat 0xFFFF, then one type-1 block claiming 16 MB of which
    // 10 bytes exist: 65536 plays of 10 frames, not of 16,777,213.
    const std::string claims16MB = header + Bytes({0x06, 0x02, 0x00, 0x00, 0xFF, 0xFF}) +
                                   Bytes({0x01, 0xFF, 0xFF, 0xFF, 0x9C, 0x00}) + std::string(10, '\x80');
    ASSERT_EQ(zeroChannels.size(), 51u);
    ASSERT_EQ(claims16MB.size(), 48u);
    struct Case
    {
        const char* name;
        std::string bytes;
        int status;
        int64_t frames = -1; // -1: not checked
    };
    const Case cases[] = {
        {"49", fortyNine.bytes, 0},
        {"50", fifty.bytes, 8},
        {"empty", empty.bytes, 3},
        {"rca", rca, 5},
        {"short", "Creative Vo", 3},
        {"foreign", std::string(40, 'x'), 3},
        {"long", longBlock.bytes, 0, 3},
        {"zeroChannels", zeroChannels, 3},
        {"claims16MB", claims16MB, 0, 65536 * 10},
    };
    for (const Case& c : cases) {
        LSoundSource s;
        OpenVocFile(s, Write(std::string(c.name) + ".voc", c.bytes).c_str());
        EXPECT_EQ(s->GetStatus(), c.status) << c.name;
        if (c.frames >= 0) {
            ASSERT_EQ(s->GetLength(), c.frames) << c.name; // before reading it all
        }
        if (c.status == 0) {
            const std::vector<float> all = ReadAll(s);
            EXPECT_EQ(int64_t(all.size()), s->GetLength());
        }
    }
    LSoundSource missing;
    OpenVocFile(missing, (dir_ + "/none.voc").c_str());
    EXPECT_EQ(missing->GetStatus(), 4);
}

} // namespace
