// Layer III frames lame never writes, assembled bit by bit
// (mp3_frame_assembler_helper.h). A stream serves only when mpg123 and
// ffmpeg agree on it within the full-accuracy rule; ours is then held to
// mpg123's decode by that rule, its length mpg123's less 529 (no tag). Side
// information out of range, where ffmpeg drops frames, is a row of the
// reference table.

#include "audio/io/mp3/mp3_fixtures_helper.h"
#include "audio/io/mp3/mp3_frame_assembler_helper.h"
#include "audio/io/mp3/mp3_reference_helper.h"
#include "audio/io/reference_tools_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace mp3frames;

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
