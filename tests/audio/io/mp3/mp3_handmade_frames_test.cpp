// Layer III frames lame never writes, assembled bit by bit: side
// information, scale factors and Huffman pairs by the standard's tables (the
// codes read off the code trees). A stream serves only when mpg123 and ffmpeg
// agree on it within the full-accuracy rule; ours is then held to mpg123's
// decode by that rule, its length mpg123's less 529 (no tag).

#include "audio/io/mp3/mp3_huffman_trees.h"
#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

class BitWriter
{
public:
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; i--) {
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1)
                bytes_.back() |= uint8_t(0x80 >> (count_ % 8));
            count_++;
        }
    }
    void PutCode(const std::string& code)
    {
        for (char c : code)
            Put(c == '1', 1);
    }
    size_t Bits() const { return count_; }
    std::vector<uint8_t> bytes_;

private:
    size_t count_ = 0;
};

// Code words of a tree: a negative entry -d reads a bit, 1 skipping the d
// entries of the 0 branch.
void Codes(const int16_t* tree, int at, const std::string& prefix, std::map<int, std::string>* out)
{
    if (tree[at] >= 0) {
        (*out)[tree[at]] = prefix;
        return;
    }
    Codes(tree, at + 1, prefix + "0", out);
    Codes(tree, at + 1 - tree[at], prefix + "1", out);
}

const std::map<int, std::string>& PairCodes(int table)
{
    static std::map<int, std::map<int, std::string>> made;
    auto& codes = made[table];
    if (codes.empty()) {
        const int16_t* tree = table == 5 ? kHuffmanTree5 : table == 7 ? kHuffmanTree7 : kHuffmanTree13;
        Codes(tree, 0, "", &codes);
    }
    return codes;
}

// The standard's long-band boundaries of the rows the tests use.
const int kLong44[23] = {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
const int kLong22[23] = {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};
const int kLong8[23] = {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576};

struct Granule
{
    int blockType = 0; // with windowSwitching
    bool windowSwitching = false;
    bool mixed = false;
    int globalGain = 178;
    int scalefacCompress = 0;
    std::vector<int> scalefactors; // reading order
    std::vector<int> slens;        // bit length of each
    int region0 = 7, region1 = 7;  // without window switching
    int tables[3] = {7, 7, 7};
    int subblockGain[3] = {0, 0, 0};
    std::vector<int> lines; // signed values in arrival order, even count
    int bigValuesField = -1; // the field when it differs from lines / 2
    int count1Table = 0;
    int part23Extra = 0; // bits claimed past the data
};

struct Frame
{
    int version = 3;   // header bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int rateIndex = 0; // 44100 (MPEG-1), 22050 (MPEG-2), 11025 (MPEG-2.5) ...
    int bitrateIndex = 14;
    int mode = 3; // 3 mono, 1 joint
    int modeExtension = 0;
    Granule gr[2][2];
    uint8_t stuffing = 0;
};

int SampleRate(const Frame& f)
{
    const int rates[3] = {44100, 48000, 32000};
    return rates[f.rateIndex] >> (f.version == 3 ? 0 : f.version == 2 ? 1 : 2);
}

int FrameBytes(const Frame& f)
{
    const int mpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int lsf[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const bool one = f.version == 3;
    return (one ? 144 : 72) * (one ? mpeg1 : lsf)[f.bitrateIndex] * 1000 / SampleRate(f);
}

// The granule's region boundaries as the decoders take them.
void Regions(const Frame& f, const Granule& g, int* r1, int* r2)
{
    const int* bands = f.version == 3 ? kLong44 : SampleRate(f) == 8000 ? kLong8 : kLong22;
    if (g.windowSwitching) {
        *r1 = g.blockType == 2 ? 36 : bands[8];
        if (SampleRate(f) == 8000)
            *r1 = g.blockType == 2 && !g.mixed ? 72 : g.mixed ? 72 : bands[8];
        *r2 = 576;
    } else {
        *r1 = bands[std::min(g.region0 + 1, 22)];
        *r2 = bands[std::min(g.region0 + g.region1 + 2, 22)];
    }
}

BitWriter GranuleData(const Frame& f, const Granule& g)
{
    BitWriter w;
    for (size_t i = 0; i < g.scalefactors.size(); i++)
        w.Put(uint32_t(g.scalefactors[i]), g.slens[i]);
    int r1, r2;
    Regions(f, g, &r1, &r2);
    for (size_t i = 0; i + 1 < g.lines.size(); i += 2) {
        const int table = g.tables[int(i) < r1 ? 0 : int(i) < r2 ? 1 : 2];
        const int x = g.lines[i], y = g.lines[i + 1];
        w.PutCode(PairCodes(table).at(std::abs(x) << 4 | std::abs(y)));
        if (x)
            w.Put(x < 0, 1);
        if (y)
            w.Put(y < 0, 1);
    }
    return w;
}

std::vector<uint8_t> Assemble(const Frame& f)
{
    const bool one = f.version == 3;
    const int channels = f.mode == 3 ? 1 : 2;
    const int granules = one ? 2 : 1;
    std::vector<BitWriter> data;
    for (int gr = 0; gr < granules; gr++)
        for (int ch = 0; ch < channels; ch++)
            data.push_back(GranuleData(f, f.gr[gr][ch]));
    BitWriter side;
    side.Put(0, one ? 9 : 8); // main_data_begin
    side.Put(0, one ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    if (one)
        side.Put(0, 4 * channels);
    for (int gr = 0; gr < granules; gr++) {
        for (int ch = 0; ch < channels; ch++) {
            const Granule& g = f.gr[gr][ch];
            side.Put(uint32_t(data[size_t(gr * channels + ch)].Bits() + size_t(g.part23Extra)), 12);
            side.Put(uint32_t(g.bigValuesField >= 0 ? g.bigValuesField : int(g.lines.size() / 2)), 9);
            side.Put(uint32_t(g.globalGain), 8);
            side.Put(uint32_t(g.scalefacCompress), one ? 4 : 9);
            side.Put(g.windowSwitching, 1);
            if (g.windowSwitching) {
                side.Put(uint32_t(g.blockType), 2);
                side.Put(g.mixed, 1);
                side.Put(uint32_t(g.tables[0]), 5);
                side.Put(uint32_t(g.tables[1]), 5);
                for (int w = 0; w < 3; w++)
                    side.Put(uint32_t(g.subblockGain[w]), 3);
            } else {
                for (int r = 0; r < 3; r++)
                    side.Put(uint32_t(g.tables[r]), 5);
                side.Put(uint32_t(g.region0), 4);
                side.Put(uint32_t(g.region1), 3);
            }
            if (one)
                side.Put(0, 1); // preflag
            side.Put(0, 1);     // scalefac_scale
            side.Put(uint32_t(g.count1Table), 1);
        }
    }
    std::vector<uint8_t> frame = {0xFF, uint8_t(0xE0 | f.version << 3 | 1 << 1 | 1),
                                  uint8_t(f.bitrateIndex << 4 | f.rateIndex << 2),
                                  uint8_t(f.mode << 6 | f.modeExtension << 4)};
    frame.insert(frame.end(), side.bytes_.begin(), side.bytes_.end());
    BitWriter main;
    for (const BitWriter& d : data)
        for (size_t i = 0; i < d.Bits(); i++)
            main.Put((d.bytes_[i / 8] >> (7 - i % 8)) & 1, 1);
    frame.insert(frame.end(), main.bytes_.begin(), main.bytes_.end());
    EXPECT_LE(int(frame.size()), FrameBytes(f)) << "the main data does not fit the frame";
    frame.resize(size_t(FrameBytes(f)), f.stuffing);
    return frame;
}

// Values of 0..limit in arrival order with a slope, so the sound is not noise alone.
std::vector<int> Lines(std::mt19937& random, int count, int limit, int zeroFrom = 1 << 30)
{
    std::vector<int> v(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        if (i >= zeroFrom)
            continue;
        const int top = std::max(0, limit - i / 64);
        const int x = int(random() % uint32_t(top + 1));
        v[size_t(i)] = random() % 2 ? -x : x;
    }
    return v;
}

// MPEG-1 scale-factor lengths by scalefac_compress.
const int kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const int kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

// MPEG-1 scale factors for the block kind, each drawn below its limit.
void Mpeg1Scalefactors(std::mt19937& random, Granule* g, int limit)
{
    const int s1 = kSlen1[g->scalefacCompress], s2 = kSlen2[g->scalefacCompress];
    int first, second;
    if (g->windowSwitching && g->blockType == 2)
        first = g->mixed ? 8 + 9 : 18, second = 18;
    else
        first = 11, second = 10;
    g->scalefactors.clear();
    g->slens.clear();
    for (int i = 0; i < first + second; i++) {
        const int slen = i < first ? s1 : s2;
        const int most = std::min((1 << slen) - 1, limit);
        g->slens.push_back(slen);
        g->scalefactors.push_back(most > 0 ? int(random() % uint32_t(most + 1)) : 0);
    }
}

struct HandmadeCase
{
    const char* name;
    std::vector<Frame> frames;
};

// A sequence over every window type: long, start, short, stop.
Granule Window(std::mt19937& random, int type, bool mixed, int lineCount, int limit)
{
    Granule g;
    g.windowSwitching = type != 0;
    g.blockType = type;
    g.mixed = mixed;
    g.lines = Lines(random, lineCount, limit);
    return g;
}

std::vector<HandmadeCase> Cases()
{
    std::vector<HandmadeCase> cases;
    std::mt19937 random(229);
    const int types[] = {0, 1, 2, 2, 3, 0, 1, 2, 3, 0};
    {
        HandmadeCase c{"mixed blocks at 44.1 kHz", {}};
        for (int i = 0; i < 30; i++) {
            Frame f;
            for (int gr = 0; gr < 2; gr++) {
                // Every short block mixed: where mixed and plain short blocks
                // follow each other mpg123 and ffmpeg do not agree.
                const int type = types[(2 * i + gr) % 10];
                f.gr[gr][0] = Window(random, type, type == 2, 240, 3);
                f.gr[gr][0].scalefacCompress = 9;
                Mpeg1Scalefactors(random, &f.gr[gr][0], 3);
            }
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    {
        HandmadeCase c{"mixed blocks at 8 kHz", {}};
        for (int i = 0; i < 40; i++) {
            Frame f;
            f.version = 0, f.rateIndex = 2, f.bitrateIndex = 14;
            const int type = types[i % 10];
            f.gr[0][0] = Window(random, type, type == 2, 240, 3);
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    // MPEG-1 intensity stereo: the right channel silent above line 120, its
    // scale factors the positions 0 .. 6.
    for (int kind = 0; kind < 3; kind++) {
        HandmadeCase c{kind == 0 ? "MPEG-1 intensity, long blocks"
                       : kind == 1 ? "MPEG-1 intensity, short blocks"
                                   : "MPEG-1 intensity, mixed blocks",
                       {}};
        for (int i = 0; i < 30; i++) {
            Frame f;
            f.mode = 1;
            f.modeExtension = 1 | (i % 3 == 0 ? 2 : 0);
            for (int gr = 0; gr < 2; gr++) {
                const int type = kind == 0 ? 0 : 2;
                f.gr[gr][0] = Window(random, type, kind == 2, 400, 3);
                f.gr[gr][1] = Window(random, type, kind == 2, 400, 3);
                f.gr[gr][1].lines = Lines(random, 400, 3, 120);
                f.gr[gr][1].scalefacCompress = 13; // 3 and 3 bits
                Mpeg1Scalefactors(random, &f.gr[gr][1], 6);
            }
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    // Intensity stereo at the lower rates: the right channel's 9-bit field
    // holds the intensity scale-factor table's lengths (3, 3, 3: 129) and
    // intensity_scale; positions 0 .. 6.
    for (int version : {2, 0}) {
        HandmadeCase c{version == 2 ? "intensity at 22.05 kHz" : "intensity at 11.025 kHz", {}};
        for (int i = 0; i < 40; i++) {
            Frame f;
            f.version = version, f.rateIndex = 0, f.mode = 1, f.modeExtension = 1;
            f.gr[0][0].lines = Lines(random, 300, 3);
            Granule& r = f.gr[0][1];
            r.lines = Lines(random, 300, 3, 100);
            r.scalefacCompress = 129 << 1 | (i % 2);
            for (int k = 0; k < 21; k++) {
                r.slens.push_back(3);
                r.scalefactors.push_back(int(random() % 7));
            }
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    // Side information out of range, one kind a row: region counts past the
    // granule's bands, and a last part2_3_length past the main data (what
    // follows reads as zero quadruples to the line limit). (big_values past
    // 288 cannot serve: ffmpeg drops every such frame, mpg123 holds it to 288.)
    for (int kind = 1; kind < 3; kind++) {
        HandmadeCase c{kind == 0 ? "big_values past 288" : kind == 1 ? "regions past the granule" : "part2_3_length past the data", {}};
        for (int i = 0; i < 30; i++) {
            Frame f;
            f.stuffing = 0xFF;
            for (int gr = 0; gr < 2; gr++) {
                Granule& g = f.gr[gr][0];
                g.lines = Lines(random, kind == 0 ? 576 : 300, kind == 0 ? 1 : 3);
                if (kind == 0) {
                    g.bigValuesField = 300;
                    g.tables[0] = g.tables[1] = g.tables[2] = 5;
                } else if (kind == 1) {
                    g.region0 = 15, g.region1 = 7;
                    g.tables[0] = 7, g.tables[1] = 5, g.tables[2] = 13;
                }
                g.count1Table = 1;
                if (kind == 2 && gr == 1)
                    g.part23Extra = 3000;
            }
            c.frames.push_back(f);
        }
        cases.push_back(c);
    }
    return cases;
}

class Mp3HandmadeFrames : public testing::TestWithParam<HandmadeCase>
{
};

void PrintTo(const HandmadeCase& c, std::ostream* out)
{
    *out << c.name;
}

void CheckStream(const std::string& path)
{
    const std::vector<float> ref = DecodeWithMpg123(path);
    const std::vector<float> second = DecodeWithFfmpeg(path);
    ASSERT_FALSE(ref.empty());
    ASSERT_EQ(ref.size(), second.size()) << "mpg123 and ffmpeg differ in length: the stream cannot serve";
    const Mp3Read ours = ReadThroughOpenMP3File(path);
    ASSERT_TRUE(ours.opened);
    const Mp3Accuracy outside = CompareSamples(second, ref, 0, ours.channels);
    ASSERT_TRUE(outside.Meets()) << "mpg123 and ffmpeg disagree, the stream cannot serve: " << outside;
    const int64_t expected = int64_t(ref.size()) / ours.channels - 529;
    EXPECT_EQ(ours.lengthAtOpen, expected);
    EXPECT_EQ(ours.lengthAtEnd, expected);
    const Mp3Accuracy a = CompareSamples(ours.samples, ref, size_t(529) * ours.channels, ours.channels);
    EXPECT_TRUE(a.Meets()) << a;
    // Not silence.
    double energy = 0;
    for (float v : ref)
        energy += double(v) * v;
    EXPECT_GT(energy / double(ref.size()), 1e-6);
}

TEST_P(Mp3HandmadeFrames, DecodeLikeMpg123AndFfmpeg)
{
    std::vector<uint8_t> bytes;
    for (const Frame& f : GetParam().frames) {
        const std::vector<uint8_t> frame = Assemble(f);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    const std::string path = Mp3ScratchFolder() + "/handmade.mp3";
    WriteMp3Bytes(path, bytes);
    CheckStream(path);
}

INSTANTIATE_TEST_SUITE_P(Assembled, Mp3HandmadeFrames, testing::ValuesIn(Cases()));

// A first frame whose Xing fields reach past its end is no information
// frame: mpg123 decodes it as the audio it is (silence here), ffmpeg drops
// it; past that frame the two agree, and ours gives mpg123's count.
TEST(Mp3HandmadeTag, XingFieldsPastTheFrameAreAudio)
{
    std::mt19937 random(11);
    Frame f;
    f.rateIndex = 1, f.bitrateIndex = 1; // 48 kHz, 32 kbit/s: 96 bytes
    std::vector<uint8_t> first = Assemble(f);
    const char xing[] = {'X', 'i', 'n', 'g', 0, 0, 0, 15, 0, 0, 0, 2};
    std::copy(xing, xing + sizeof xing, first.begin() + 4 + 17);
    Frame second = f;
    second.bitrateIndex = 14;
    for (int gr = 0; gr < 2; gr++)
        second.gr[gr][0].lines = Lines(random, 300, 3);
    std::vector<uint8_t> bytes = first;
    for (int i = 0; i < 10; i++) {
        const std::vector<uint8_t> audio = Assemble(second);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
    }
    const std::string path = Mp3ScratchFolder() + "/cut_xing.mp3";
    WriteMp3Bytes(path, bytes);
    const std::vector<float> ref = DecodeWithMpg123(path), other = DecodeWithFfmpeg(path);
    ASSERT_EQ(ref.size(), 11u * 1152);
    ASSERT_EQ(other.size(), 10u * 1152);
    for (size_t i = 0; i < 1152; i++)
        ASSERT_EQ(ref[i], 0.0f) << i;
    ASSERT_TRUE(CompareSamples(other, ref, 1152, 1).Meets());
    const Mp3Read ours = ReadThroughOpenMP3File(path);
    ASSERT_TRUE(ours.opened);
    EXPECT_EQ(ours.lengthAtOpen, 11 * 1152 - 529);
    EXPECT_EQ(ours.lengthAtEnd, 11 * 1152 - 529);
    const Mp3Accuracy a = CompareSamples(ours.samples, ref, 529, 1);
    EXPECT_TRUE(a.Meets()) << a;
}

} // namespace

namespace {

// Side information out of range, mpg123 alone the oracle (ffmpeg drops such
// frames). big_values 300 over 300 pairs of data decodes as any frame;
// big_values 300 over 200 pairs reads past the granule's part2_3_length,
// and mpg123 gives that frame up: a frame of zeros in its place, among
// frames that sound.
TEST(Mp3HandmadeSideInfo, BigValuesPastTheGranulesBitsGiveASilentFrameAsMpg123Does)
{
    std::mt19937 random(77);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 30; i++) {
        Frame f;
        for (int gr = 0; gr < 2; gr++) {
            const bool over = i % 3 == 1 && gr == 0;
            f.gr[gr][0] = Window(random, 0, false, i % 3 == 2 ? 600 : 400, 3);
            if (over)
                f.gr[gr][0].bigValuesField = 300;
        }
        const std::vector<uint8_t> frame = Assemble(f);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    const std::string path = Mp3ScratchFolder() + "/side_info.mp3";
    WriteMp3Bytes(path, bytes);
    const std::vector<float> ref = DecodeWithMpg123(path);
    ASSERT_EQ(ref.size(), 30u * 1152);
    // mpg123 gives frames 1, 4, 7 ... as zeros, the others sound.
    for (int i = 0; i < 30; i++) {
        double energy = 0;
        for (int k = 0; k < 1152; k++)
            energy += double(ref[size_t(i * 1152 + k)]) * ref[size_t(i * 1152 + k)];
        if (i % 3 == 1)
            ASSERT_EQ(energy, 0.0) << "frame " << i;
    }
    const Mp3Read ours = ReadThroughOpenMP3File(path);
    ASSERT_TRUE(ours.opened);
    EXPECT_EQ(ours.lengthAtOpen, 30 * 1152 - 529);
    EXPECT_EQ(ours.lengthAtEnd, 30 * 1152 - 529);
    const Mp3Accuracy a = CompareSamples(ours.samples, ref, 529, 1);
    EXPECT_TRUE(a.Meets()) << a;
}

} // namespace
