// Layer III pieces that lame's fixtures do not reach, on hand-made side
// information: intensity stereo (MPEG-1 and LSF ratios, long and short
// blocks, the positions that are not coded), mixed blocks in the hybrid
// transform, and the transforms against the standard's formulas.

#include "audio/io/mp3/mp3_layer3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Long-band and short-band boundaries at 44100 Hz and 22050 Hz, as the
// standard's tables give them.
constexpr int kLong44[23] = {0,   4,   8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                             74,  90,  110, 134, 162, 196, 238, 288, 342, 418, 576};
constexpr int kShort44[14] = {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192};
constexpr int kLong22[23] = {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                             116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};

std::unique_ptr<MP3FrameRecord> JointStereoRecord(uint8_t version, uint8_t modeExtension)
{
    BuildMP3DecoderTables();
    auto r = std::make_unique<MP3FrameRecord>();
    r->header.version = version;
    r->header.sampleRateIndex = 0;
    r->header.channelMode = 1;
    r->header.modeExtension = modeExtension;
    return r;
}

// Left and right ratios of an intensity position, from the standard's formulas.
void Mpeg1Ratio(int p, double* l, double* r)
{
    const double t = std::tan(p * M_PI / 12);
    *l = p == 6 ? 1.0 : t / (1 + t);
    *r = p == 6 ? 0.0 : 1 / (1 + t);
}

void LsfRatio(int p, int scale, double* l, double* r)
{
    const double io = scale ? std::pow(2.0, -0.5) : std::pow(2.0, -0.25);
    *l = (p & 1) ? std::pow(io, (p + 1) / 2) : 1.0;
    *r = (p & 1) || p == 0 ? 1.0 : std::pow(io, p / 2);
}

// Long blocks: lines above the right channel's last non-zero band take the
// ratios of their band's position (band 21 that of band 20); position 7 in
// MPEG-1 and the all-ones value of its length in LSF are not coded and get
// mid/side when that is on.
TEST(Mp3Layer3, IntensityStereoInLongBlocks)
{
    struct Case
    {
        uint8_t version;
        uint8_t modeExtension;
        int lastRightLine; // the right channel's highest non-zero line
        int slen;
        int scale;
    } cases[] = {
        {kMpegVersion1, 1, 40, 4, 2},  {kMpegVersion1, 3, 40, 4, 2}, {kMpegVersion1, 3, 300, 4, 2},
        {kMpegVersion2, 1, 50, 3, 0},  {kMpegVersion2, 3, 50, 3, 1}, {kMpegVersion2, 3, -1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " ext " + std::to_string(c.modeExtension) + " last " +
                     std::to_string(c.lastRightLine));
        auto r = JointStereoRecord(c.version, c.modeExtension);
        r->side.gr[0][1].intensityScale = uint32_t(c.scale);
        const int* bands = c.version == kMpegVersion1 ? kLong44 : kLong22;
        float left[576], right[576];
        for (int i = 0; i < 576; i++) {
            left[i] = 0.5f + 0.001f * float(i);
            right[i] = i <= c.lastRightLine ? 0.25f - 0.0005f * float(i) : 0.0f;
        }
        memcpy(r->spectrum[0][0], left, sizeof left);
        memcpy(r->spectrum[0][1], right, sizeof right);
        uint8_t sf[40] = {}, slen[40] = {};
        for (int b = 0; b < 22; b++) {
            sf[b] = uint8_t(b % 8);
            slen[b] = uint8_t(c.slen);
        }
        ApplyMpegStereo(*r, 0, sf, slen);

        int firstBand = 0;
        while (c.lastRightLine >= 0 && bands[firstBand] <= c.lastRightLine)
            firstBand++;
        for (int b = 0; b < 22; b++) {
            const int p = sf[b == 21 ? 20 : b];
            const bool coded =
                b >= firstBand && (c.version == kMpegVersion1 ? p < 7 : p != (1 << c.slen) - 1);
            for (int i = bands[b]; i < bands[b + 1]; i++) {
                double wantL = left[i], wantR = right[i];
                if (coded) {
                    double kl, kr;
                    if (c.version == kMpegVersion1)
                        Mpeg1Ratio(p, &kl, &kr);
                    else
                        LsfRatio(p, c.scale, &kl, &kr);
                    wantL = left[i] * kl;
                    wantR = left[i] * kr;
                } else if (c.modeExtension & 2) {
                    wantL = (left[i] + right[i]) / std::sqrt(2.0);
                    wantR = (left[i] - right[i]) / std::sqrt(2.0);
                }
                ASSERT_NEAR(r->spectrum[0][0][i], wantL, 1e-5) << "line " << i;
                ASSERT_NEAR(r->spectrum[0][1][i], wantR, 1e-5) << "line " << i;
            }
        }
    }
}

// Short blocks: each window finds its own first intensity band, and band 12
// takes band 11's position.
TEST(Mp3Layer3, IntensityStereoInShortBlocksByWindow)
{
    auto r = JointStereoRecord(kMpegVersion1, 1);
    r->side.gr[0][1].blockType = 2;
    const int lastBand[3] = {4, -1, 10}; // per window, -1: silent window
    float left[576];
    for (int i = 0; i < 576; i++) {
        left[i] = 0.3f + 0.002f * float(i % 50);
        r->spectrum[0][0][i] = left[i];
        r->spectrum[0][1][i] = 0;
    }
    for (int w = 0; w < 3; w++)
        if (lastBand[w] >= 0)
            r->spectrum[0][1][3 * kShort44[lastBand[w]] + w] = 0.125f;
    uint8_t sf[40] = {}, slen[40] = {};
    for (int b = 0; b < 13; b++)
        for (int w = 0; w < 3; w++) {
            sf[b * 3 + w] = uint8_t((b + 2 * w) % 7);
            slen[b * 3 + w] = 4;
        }
    ApplyMpegStereo(*r, 0, sf, slen);
    for (int w = 0; w < 3; w++) {
        for (int b = 0; b < 13; b++) {
            for (int i = 3 * kShort44[b] + w; i < 3 * kShort44[b + 1]; i += 3) {
                if (b <= lastBand[w]) {
                    ASSERT_EQ(r->spectrum[0][0][i], left[i]) << w << " " << b;
                    continue;
                }
                double kl, kr;
                Mpeg1Ratio(sf[(b == 12 ? 11 : b) * 3 + w], &kl, &kr);
                ASSERT_NEAR(r->spectrum[0][0][i], left[i] * kl, 1e-6) << w << " " << b;
                ASSERT_NEAR(r->spectrum[0][1][i], left[i] * kr, 1e-6) << w << " " << b;
            }
        }
    }
}

// The standard's IMDCT and windows, in double.
void ReferenceImdct(const float* lines, uint32_t blockType, double out[36])
{
    auto sinWin = [](double n, double i) { return std::sin(M_PI / n * (i + 0.5)); };
    if (blockType == 2) {
        for (int i = 0; i < 36; i++)
            out[i] = 0;
        for (int w = 0; w < 3; w++)
            for (int i = 0; i < 12; i++) {
                double sum = 0;
                for (int k = 0; k < 6; k++)
                    sum += lines[3 * k + w] * std::cos(M_PI / 24 * (2 * i + 1 + 6) * (2 * k + 1));
                out[6 * w + 6 + i] += sum * sinWin(12, i);
            }
        return;
    }
    for (int i = 0; i < 36; i++) {
        double sum = 0;
        for (int k = 0; k < 18; k++)
            sum += lines[k] * std::cos(M_PI / 72 * (2 * i + 1 + 18) * (2 * k + 1));
        double win = sinWin(36, i);
        if (blockType == 1)
            win = i < 18 ? win : i < 24 ? 1 : i < 30 ? sinWin(12, i - 18) : 0;
        if (blockType == 3)
            win = i < 6 ? 0 : i < 12 ? sinWin(12, i - 6) : i < 18 ? 1 : win;
        out[i] = sum * win;
    }
}

// One subband through the transform twice: the first output is the first
// half of the windowed IMDCT, the second adds the second half as overlap;
// odd subbands have every second sample inverted.
TEST(Mp3Layer3, HybridTransformFollowsTheStandardsFormulas)
{
    for (uint32_t blockType : {0u, 1u, 2u, 3u}) {
        for (int sb : {4, 7}) {
            SCOPED_TRACE(std::to_string(blockType) + " in subband " + std::to_string(sb));
            float lines[576] = {}, overlap[576] = {}, samples[18 * 32];
            for (int k = 0; k < 18; k++)
                lines[18 * sb + k] = float(std::sin(k * 0.7) * 1000.0);
            float copy[576];
            memcpy(copy, lines, sizeof lines);
            double want[36];
            ReferenceImdct(copy + 18 * sb, blockType, want);
            // Alias reduction would mix neighbours in: keep them apart by
            // taking the subband's own lines after the transform's butterflies.
            MpegHybridTransform(lines, overlap, blockType, false, 2, samples);
            if (blockType == 2) {
                for (int i = 0; i < 18; i++) {
                    const double sign = (sb & 1) && (i & 1) ? -1 : 1;
                    ASSERT_NEAR(samples[i * 32 + sb], sign * want[i], 0.05) << i;
                    ASSERT_NEAR(overlap[18 * sb + i], want[18 + i], 0.05) << i;
                }
            } else {
                // Long blocks are alias-reduced first: compare against the
                // reference over the reduced lines.
                double reduced[36];
                ReferenceImdct(lines + 18 * sb, blockType, reduced);
                for (int i = 0; i < 18; i++) {
                    const double sign = (sb & 1) && (i & 1) ? -1 : 1;
                    ASSERT_NEAR(samples[i * 32 + sb], sign * reduced[i], 0.05) << i;
                    ASSERT_NEAR(overlap[18 * sb + i], reduced[18 + i], 0.05) << i;
                }
            }
        }
    }
}

// Mixed blocks: the subbands below short band 3 (2, or 4 at 8000 Hz) are
// long with block type 0 and alias-reduced among themselves only; the rest
// are short, as in a short block.
TEST(Mp3Layer3, MixedBlocksAreLongBelowShortBandThree)
{
    for (int mixedSubbands : {2, 4}) {
        SCOPED_TRACE(mixedSubbands);
        float lines[576];
        for (int i = 0; i < 576; i++)
            lines[i] = float(std::cos(i * 0.37) * 500.0);
        float mixedLines[576], longLines[576], shortLines[576];
        memcpy(mixedLines, lines, sizeof lines);
        memcpy(longLines, lines, sizeof lines);
        memcpy(shortLines, lines, sizeof lines);
        float o1[576] = {}, o2[576] = {}, o3[576] = {};
        float mixed[18 * 32], longOut[18 * 32], shortOut[18 * 32];
        MpegHybridTransform(mixedLines, o1, 2, true, mixedSubbands, mixed);
        MpegHybridTransform(longLines, o2, 0, false, mixedSubbands, longOut);
        MpegHybridTransform(shortLines, o3, 2, false, mixedSubbands, shortOut);
        for (int sb = 0; sb < 32; sb++) {
            for (int i = 0; i < 18; i++) {
                const float got = mixed[i * 32 + sb];
                if (sb >= mixedSubbands) {
                    ASSERT_EQ(got, shortOut[i * 32 + sb]) << sb << " " << i;
                    ASSERT_EQ(o1[18 * sb + i], o3[18 * sb + i]);
                } else if (sb < mixedSubbands - 1) {
                    // Inner long subbands: both butterflies as in a long block.
                    ASSERT_EQ(got, longOut[i * 32 + sb]) << sb << " " << i;
                }
            }
        }
        // The last long subband is not reduced against the first short one.
        bool differs = false;
        for (int i = 0; i < 18; i++)
            differs |= mixed[i * 32 + mixedSubbands - 1] != longOut[i * 32 + mixedSubbands - 1];
        EXPECT_TRUE(differs);
    }
}

// The matrixing table holds cos((16 + i)(2k + 1) pi / 64) x 2^19.
TEST(Mp3Layer3, MatrixingCosinesAreScaledBy2To19)
{
    const float* c = MpegMatrixCosines();
    for (int i : {0, 17, 63})
        for (int k : {0, 5, 31})
            EXPECT_NEAR(c[i * 32 + k], std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * 524288.0, 0.05);
    float s[32], v[64];
    for (int k = 0; k < 32; k++)
        s[k] = float(k % 3) - 1.0f;
    MP3SynthesisMatrix(v, c, s);
    for (int i = 0; i < 64; i++) {
        double want = 0;
        for (int k = 0; k < 32; k++)
            want += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * 524288.0 * s[k];
        ASSERT_NEAR(v[i], want, 1.0) << i;
    }
}

} // namespace
