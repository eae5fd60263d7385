/*
 * Decodes MPEG layer III frames into 32-bit integer samples. DecodeMpegSideInfo unpacks the
 * granule settings; DecodeMpegSpectrum then reads scale factors and Huffman values, scales them
 * and undoes joint stereo. LMpegSynthesis turns those lines into subband samples with
 * MpegHybridTransform and into output with a 32-point DCT and a window. The constant tables are
 * built once and must exist before T() is used. The overlap, history buffer and offset of
 * LMpegSynthesis carry over from one granule to the next, so granules have to pass through it in
 * stream order.
 */
#include "audio/io/mp3/mp3_layer3.h"

#include "audio/io/mp3/mp3_huffman_trees.h"
#include "audio/io/mp3/mp3_layer3_avx.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Scale-factor band boundaries by row (version x 3 + rate index): long
// blocks, and short blocks as lines of one window.
constexpr int16_t kLongBands[9][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
};
// Times three, these give positions in the spectrum. 3 x entry 3 equals long boundary 8 in rows 0
// to 2 and long boundary 6 in rows 3 to 8, so the long part of a mixed block ends exactly where
// its short bands begin. Changing one table without the other would leave a gap or an overlap.
constexpr int16_t kShortBands[9][14] = {
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192},
};

// Bit lengths of MPEG-1 scale factors by scalefac_compress: the first row serves groups 0 and 1,
// the second groups 2 and 3. Value 15 gives 4 and 3 bits.
constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Added to the scale factors of long bands when preflag is set, which lowers the upper bands
// further without spending bits on them.
constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Scale factors per group for the LSF frames: [row][long, short, mixed][group].
constexpr uint8_t kLsfGroups[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// A null tree marks a table whose region is all zeros and takes no bits. linbits is the number of
// extra bits that follow a value of 15.
struct HuffmanTable
{
    const int16_t* tree;
    uint8_t linbits;
};
constexpr HuffmanTable kBigValueTables[32] = {
    {nullptr, 0},        {kHuffmanTree1, 0},  {kHuffmanTree2, 0},  {kHuffmanTree3, 0},  {nullptr, 0},
    {kHuffmanTree5, 0},  {kHuffmanTree6, 0},  {kHuffmanTree7, 0},  {kHuffmanTree8, 0},  {kHuffmanTree9, 0},
    {kHuffmanTree10, 0}, {kHuffmanTree11, 0}, {kHuffmanTree12, 0}, {kHuffmanTree13, 0}, {nullptr, 0},
    {kHuffmanTree15, 0}, {kHuffmanTree16, 1}, {kHuffmanTree16, 2}, {kHuffmanTree16, 3}, {kHuffmanTree16, 4},
    {kHuffmanTree16, 6}, {kHuffmanTree16, 8}, {kHuffmanTree16, 10}, {kHuffmanTree16, 13}, {kHuffmanTree24, 4},
    {kHuffmanTree24, 5}, {kHuffmanTree24, 6}, {kHuffmanTree24, 7}, {kHuffmanTree24, 8}, {kHuffmanTree24, 9},
    {kHuffmanTree24, 11}, {kHuffmanTree24, 13},
};

// The largest value is 15 plus 13 linbits of ones, 15 + 8191 = 8206, so indexes 0 to 8206 need
// 8207 entries.
constexpr int kPow43Size = 8207;

struct Tables
{
    // 2^((g - 210) / 4): global gain 210 gives 1 and 214 gives 2.
    float gain[256];
    // 2^(-k / 2): an index of 2 halves the value. Users cap the index at 64, the last entry.
    float scale[65];
    float pow43[kPow43Size];
    float cosines[64 * 32];
    // The 18 distinct IMDCT outputs (0..8 and 18..26; the others mirror
    // them), padded to 20, by k: [k][r].
    alignas(16) float imdctDistinctByK[18 * 20];
    alignas(32) float imdctDistinctByK24[18 * 24]; // the same padded to 24 for eight lanes
    // One row for each halving of LeeDct. Five rows are filled; the sixth exists so that the
    // pointer handed to the one-point case still lies within the array.
    double dctFactors[6][16]; // 1 / (2 cos((2k + 1) pi / 2n)) for n = 32, 16, 8, 4, 2
    // WindowVector loads this with aligned instructions, so the alignment is required and not just
    // faster.
    alignas(32) float window[512];
    float imdct36[36 * 18];
    float imdct12[12 * 6];
    // Indexed by block type: 0 normal, 1 start, 2 short (12 values, then zeros), 3 stop.
    float blockWindow[4][36];
    float cs[8], ca[8];
    float isRatio[7][2];       // MPEG-1 positions 0..6: left, right
    float lsfRatio[2][32][2];  // by intensity_scale and position
    uint16_t reorder[9][2][576]; // short and mixed blocks; long blocks are the identity
};

// Set once by BuildTables and not changed or freed afterwards, so pointers into the tables, such
// as the one MpegMatrixCosines returns, stay valid.
Tables* gTables = nullptr;
std::once_flag gTablesOnce;

// The synthesis window of the standard in units of 2^-16: its first 257
// coefficients; D[512 - i] is -D[i] except at multiples of 64.
constexpr int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,
    -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,
    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,
    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,
    -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,
    218,    222,    225,    227,    228,    228,    227,    224,    221,    215,    208,    200,    189,
    177,    163,    146,    127,    106,    83,     57,     29,     -2,     -36,    -72,    -111,   -153,
    -197,   -244,   -294,   -347,   -401,   -459,   -519,   -581,   -645,   -711,   -779,   -848,   -919,
    -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,  -1567,  -1634,  -1698,  -1759,  -1817,
    -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,  -2080,  -2063,  2037,   2000,
    1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,
    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,  -7910,
    -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,
    4561,   3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,
    -9975,  -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112,
    -31947, -33791, -35640, -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534,
    -55178, -56778, -58333, -59838, -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590,
    -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992, 75038,
};

void BuildTables()
{
    Tables* t = new Tables;
    for (int g = 0; g < 256; g++)
        t->gain[g] = float(std::pow(2.0, (g - 210) / 4.0));
    for (int k = 0; k < 65; k++)
        t->scale[k] = float(std::pow(2.0, -k / 2.0));
    for (int x = 0; x < kPow43Size; x++)
        t->pow43[x] = float(std::pow(double(x), 4.0 / 3.0));
    // The factor 524288 is 2^19. It sets the scale of the integer output: a sample of 1.0 comes
    // out as 524288.
    for (int i = 0; i < 64; i++)
        for (int k = 0; k < 32; k++)
            t->cosines[i * 32 + k] =
                float(std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * 524288.0);
    for (int i = 0; i <= 256; i++) {
        const float v = float(kWindowHalf[i]) / 65536.0f;
        t->window[i] = v;
        // Index 0 has no mirror, since 512 - 0 would lie past the end. At 256 the mirror is the
        // entry itself, and the multiple-of-64 case keeps its sign.
        if (i > 0)
            t->window[512 - i] = (i & 63) ? -v : v;
    }
    for (int i = 0; i < 36; i++)
        for (int k = 0; k < 18; k++)
            t->imdct36[i * 18 + k] = float(std::cos(M_PI / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
    // Columns 0 to 8 take IMDCT rows 0 to 8 and columns 9 to 17 take rows 18 to 26. The zero
    // columns fill the last group of four lanes.
    for (int k = 0; k < 18; k++)
        for (int r = 0; r < 20; r++)
            t->imdctDistinctByK[k * 20 + r] = r < 18 ? t->imdct36[(r < 9 ? r : r + 9) * 18 + k] : 0.0f;
    for (int k = 0; k < 18; k++)
        for (int r = 0; r < 24; r++)
            t->imdctDistinctByK24[k * 24 + r] = r < 20 ? t->imdctDistinctByK[k * 20 + r] : 0.0f;
    for (int level = 0, n = 32; n >= 2; level++, n /= 2)
        for (int k = 0; k < n / 2; k++)
            t->dctFactors[level][k] = 1.0 / (2.0 * std::cos((2 * k + 1) * M_PI / (2 * n)));
    for (int i = 0; i < 12; i++)
        for (int k = 0; k < 6; k++)
            t->imdct12[i * 6 + k] = float(std::cos(M_PI / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
    for (int i = 0; i < 36; i++) {
        const float longWin = float(std::sin(M_PI / 36 * (i + 0.5)));
        t->blockWindow[0][i] = longWin;
        // Start block: long rise, flat, short fall, zeros.
        t->blockWindow[1][i] = i < 18   ? longWin
                               : i < 24 ? 1.0f
                               : i < 30 ? float(std::sin(M_PI / 12 * (i - 18 + 0.5)))
                                        : 0.0f;
        // The stop block is the start block reversed: zeros, short rise, flat, long fall.
        t->blockWindow[3][i] = i < 6    ? 0.0f
                               : i < 12 ? float(std::sin(M_PI / 12 * (i - 6 + 0.5)))
                               : i < 18 ? 1.0f
                                        : longWin;
        t->blockWindow[2][i] = i < 12 ? float(std::sin(M_PI / 12 * (i + 0.5))) : 0.0f;
    }
    // The alias reduction coefficients of the standard. Since cs^2 + ca^2 = 1, each butterfly is a
    // rotation and keeps the energy of its two lines.
    constexpr double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; i++) {
        const double r = std::sqrt(1 + c[i] * c[i]);
        t->cs[i] = float(1 / r);
        t->ca[i] = float(c[i] / r);
    }
    for (int p = 0; p < 7; p++) {
        // The tangent has no finite value at position 6, so its ratios, everything left and
        // nothing right, are set by hand.
        if (p == 6) {
            t->isRatio[p][0] = 1.0f;
            t->isRatio[p][1] = 0.0f;
            continue;
        }
        // The two shares add up to 1. Position 3 has tangent 1 and splits evenly; position 0 sends
        // everything to the right.
        const double r = std::tan(p * M_PI / 12);
        t->isRatio[p][0] = float(r / (1 + r));
        t->isRatio[p][1] = float(1 / (1 + r));
    }
    for (int s = 0; s < 2; s++) {
        // Odd positions weaken the left channel and even ones the right, by a growing power of
        // this step; position 0 leaves both at 1. With s = 1, position 3 gives left 0.5 and right
        // 1, and position 4 the reverse.
        const double io = s ? std::sqrt(0.5) : std::pow(2.0, -0.25);
        for (int p = 0; p < 32; p++) {
            double l = 1, r = 1;
            if (p & 1)
                l = std::pow(io, (p + 1) / 2);
            else if (p)
                r = std::pow(io, p / 2);
            t->lsfRatio[s][p][0] = float(l);
            t->lsfRatio[s][p][1] = float(r);
        }
    }
    // The order the Huffman values arrive in to their lines: short bands
    // send each window's lines in turn, stored interleaved by window.
    for (int row = 0; row < 9; row++) {
        for (int mixed = 0; mixed < 2; mixed++) {
            uint16_t* map = t->reorder[row][mixed];
            for (int i = 0; i < 576; i++)
                map[i] = uint16_t(i);
            for (int b = mixed ? 3 : 0; b < 13; b++) {
                const int start = 3 * kShortBands[row][b];
                const int width = kShortBands[row][b + 1] - kShortBands[row][b];
                for (int w = 0; w < 3; w++)
                    for (int k = 0; k < width; k++)
                        map[start + w * width + k] = uint16_t(start + 3 * k + w);
            }
        }
    }
    // Set last, when the tables are complete, because T() hands them out without a check.
    gTables = t;
}

// Needs BuildMP3DecoderTables to have run; before that the pointer is null.
const Tables& T()
{
    return *gTables;
}

// Reads bits from the highest down. Past the end Bit returns zeros while the position goes on
// counting, so a caller can see an overrun by comparing Position with its own limit.
class BitReader
{
public:
    BitReader(const uint8_t* data, uint32_t bytes) : data_(data), limit_(bytes * 8) {}
    uint32_t Position() const { return pos_; }
    void SetPosition(uint32_t pos) { pos_ = pos; }
    uint32_t Bit()
    {
        if (pos_ >= limit_) {
            pos_++;
            return 0;
        }
        const uint32_t b = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        pos_++;
        return b;
    }
    // The next eight bits, when all of them lie within the data.
    bool Peek8(uint32_t* out) const
    {
        // Eight bits may straddle two bytes and both are read, so 16 bits must remain. Near the
        // end of the data callers fall back to reading bit by bit.
        if (pos_ + 16 > limit_)
            return false;
        const uint32_t at = pos_ >> 3;
        const uint32_t two = uint32_t(data_[at]) << 8 | data_[at + 1];
        *out = (two >> (8 - (pos_ & 7))) & 0xFF;
        return true;
    }
    void Skip(uint32_t n) { pos_ += n; }
    uint32_t Bits(uint32_t n)
    {
        uint64_t w;
        // n = 0 must not come this way, since shifting a 64-bit value by 64 is undefined. The loop
        // below answers 0 for it.
        if (n > 0 && n <= 32 && Window(&w)) {
            pos_ += n;
            return uint32_t(w >> (64 - n));
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; i++)
            v = v << 1 | Bit();
        return v;
    }
    // The next 57 bits or more at the top of *w, when 64 bits from the
    // position lie within the data.
    bool Window(uint64_t* w) const
    {
        if (pos_ + 64 > limit_)
            return false;
        uint64_t v;
        // The swap puts the first byte in the stream at the top, as a little-endian load leaves it
        // at the bottom. Position 13 loads from byte 1 and shifts out five bits; a shift is at
        // most 7, which is why 57 bits remain.
        memcpy(&v, data_ + (pos_ >> 3), 8);
        *w = __builtin_bswap64(v) << (pos_ & 7);
        return true;
    }

private:
    const uint8_t* data_;
    uint32_t limit_;
    uint32_t pos_ = 0;
};

// The first eight bits of a code looked up at once: the leaf and its
// length, or the node reached after eight bits.
struct TreeStep
{
    // A leaf value when leaf is set, otherwise the index in the tree where the walk goes on.
    int16_t value = 0;
    uint8_t bits = 0;
    bool leaf = false;
};

struct TreeLookup
{
    const int16_t* tree = nullptr;
    TreeStep steps[256];
};

// Has to hold each tree that ReadHuffmanLines may select: LookupFor answers null for others, and
// the count1 loop uses its lookup without a null check.
const int16_t* const kLookupTrees[] = {kHuffmanTree1,  kHuffmanTree2,  kHuffmanTree3,  kHuffmanTree5,  kHuffmanTree6,
                                       kHuffmanTree7,  kHuffmanTree8,  kHuffmanTree9,  kHuffmanTree10, kHuffmanTree11,
                                       kHuffmanTree12, kHuffmanTree13, kHuffmanTree15, kHuffmanTree16, kHuffmanTree24,
                                       kCount1TreeA,   kCount1TreeB};
constexpr int kLookupTreeCount = int(sizeof kLookupTrees / sizeof kLookupTrees[0]);
TreeLookup gLookups[kLookupTreeCount];
std::once_flag gLookupsOnce;

// In a tree a negative entry is a node and the others are leaves. A 0 bit goes to the next entry
// and a 1 bit jumps over the zero branch: from index 0 with entry -3, bit 0 leads to 1 and bit 1
// to 4. A code shorter than eight bits fills the slots of all its possible endings, 32 of them for
// a three-bit code.
void BuildLookups()
{
    for (int t = 0; t < kLookupTreeCount; t++) {
        TreeLookup& l = gLookups[t];
        l.tree = kLookupTrees[t];
        for (int peek = 0; peek < 256; peek++) {
            int i = 0, used = 0;
            while (l.tree[i] < 0 && used < 8) {
                const int bit = (peek >> (7 - used)) & 1;
                i += bit ? 1 - l.tree[i] : 1;
                used++;
            }
            TreeStep& step = l.steps[peek];
            step.leaf = l.tree[i] >= 0;
            step.value = step.leaf ? l.tree[i] : int16_t(i);
            step.bits = uint8_t(used);
        }
    }
}

// Compares tree addresses, so the argument has to be one of the shared arrays and not a copy.
const TreeLookup* LookupFor(const int16_t* tree)
{
    std::call_once(gLookupsOnce, BuildLookups);
    for (const TreeLookup& l : gLookups)
        if (l.tree == tree)
            return &l;
    return nullptr;
}

// Takes up to eight bits in one step when the lookup and enough data are there, then follows the
// tree one bit at a time for longer codes. Without a lookup the walk starts at the root and gives
// the same value.
int DecodeTree(BitReader& bits, const int16_t* tree, const TreeLookup* lookup = nullptr)
{
    int i = 0;
    uint32_t peek;
    if (lookup && bits.Peek8(&peek)) {
        const TreeStep& step = lookup->steps[peek];
        bits.Skip(step.bits);
        if (step.leaf)
            return step.value;
        i = step.value;
    }
    while (tree[i] < 0)
        i += bits.Bit() ? 1 - tree[i] : 1;
    return tree[i];
}

bool IsLsf(const LMpegFrameHeader& h)
{
    return h.version != kMpegVersion1;
}

// True for the channel whose scale factors may hold intensity positions: the right one of a joint
// stereo frame with the intensity bit set.
bool IntensityRight(const LMpegFrameHeader& h, int ch)
{
    return ch == 1 && h.channelMode == 1 && (h.modeExtension & 1);
}

// Scale factors of one granule and channel in reading order: long bands
// 0..21, short bands as band x 3 + window, mixed blocks as the long bands
// below the short part followed by short bands from 3. slen holds each
// value's bit length. Answers the count of long bands (mixed: 8 or 6).
int ReadScalefactors(BitReader& bits, const LMpegFrameHeader& h, const LMpegGranuleInfo& g, int gr,
                     const uint8_t* previous, uint8_t* sf, uint8_t* slen)
{
    // Bands that get no value in the stream must read as 0, so the arrays are cleared first. This
    // is why previous has to be a separate copy of sf.
    memset(sf, 0, 40);
    memset(slen, 0, 40);
    const bool shortBlock = g.blockType == 2;
    const int kind = shortBlock ? (g.mixedBlock ? 2 : 1) : 0;
    uint8_t counts[4];
    uint8_t lengths[4];
    if (!IsLsf(h)) {
        const uint8_t s1 = kSlen[0][g.scalefacCompress & 15], s2 = kSlen[1][g.scalefacCompress & 15];
        // Group sizes for long, short and mixed blocks. A short block has 9 + 9 values of the
        // first length, then 6 + 12 of the second: 36 in total, three windows of twelve bands.
        constexpr uint8_t kCounts[3][4] = {{6, 5, 5, 5}, {9, 9, 6, 12}, {8, 9, 6, 12}};
        memcpy(counts, kCounts[kind], 4);
        lengths[0] = lengths[1] = s1;
        lengths[2] = lengths[3] = s2;
    } else {
        uint32_t sfc = g.scalefacCompress;
        int row;
        // DecodeMpegSideInfo writes 0 or 1 here just for a right channel that carries intensity
        // positions, and such a channel takes this branch with its own splits.
        if (g.intensityScale != 2) {
            if (sfc < 180) {
                // A mixed-radix split: sfc 100 gives 100 / 36 = 2, 28 / 6 = 4 and 100 % 6 = 4 bits
                // for the first three groups and none for the last.
                lengths[0] = uint8_t(sfc / 36), lengths[1] = uint8_t(sfc % 36 / 6), lengths[2] = uint8_t(sfc % 6),
                lengths[3] = 0, row = 3;
            } else if (sfc < 244) {
                sfc -= 180;
                lengths[0] = uint8_t((sfc & 63) >> 4), lengths[1] = uint8_t((sfc & 15) >> 2),
                lengths[2] = uint8_t(sfc & 3), lengths[3] = 0, row = 4;
            } else {
                sfc -= 244;
                lengths[0] = uint8_t(sfc / 3), lengths[1] = uint8_t(sfc % 3), lengths[2] = 0, lengths[3] = 0,
                row = 5;
            }
        } else if (sfc < 400) {
            // sfc 300 is 18 x 16 + 12: 18 splits by 5 into 3 and 3, and 12 into 3 and 0, so the
            // lengths are 3, 3, 3, 0.
            lengths[0] = uint8_t((sfc >> 4) / 5), lengths[1] = uint8_t((sfc >> 4) % 5),
            lengths[2] = uint8_t((sfc & 15) >> 2), lengths[3] = uint8_t(sfc & 3), row = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            lengths[0] = uint8_t((sfc >> 2) / 5), lengths[1] = uint8_t((sfc >> 2) % 5), lengths[2] = uint8_t(sfc & 3),
            lengths[3] = 0, row = 1;
        } else {
            sfc -= 500;
            lengths[0] = uint8_t(sfc / 3), lengths[1] = uint8_t(sfc % 3), lengths[2] = 0, lengths[3] = 0, row = 2;
        }
        memcpy(counts, kLsfGroups[row][kind], 4);
    }
    int n = 0;
    for (int group = 0; group < 4; group++) {
        // The second granule of an MPEG-1 frame can take over a group from the first. Such a group
        // uses no bits, so reading it anyway would shift everything behind it.
        const bool reuse = !IsLsf(h) && gr == 1 && !shortBlock && g.scfsi[group];
        for (int i = 0; i < counts[group] && n < 39; i++, n++) {
            slen[n] = lengths[group];
            sf[n] = reuse ? previous[n] : uint8_t(bits.Bits(lengths[group]));
        }
    }
    // The values after the last group (band 21, or band 12's windows) stay 0.
    return kind == 2 ? (IsLsf(h) ? 6 : 8) : (kind == 1 ? 0 : 22);
}

// Huffman lines of one granule and channel into xr (already reordered),
// as signed x^(4/3). Answers the count of lines that may be non-zero;
// overran tells whether the scale factors and big values together read past
// end (a count1 quadruple across end is only dropped).
template <bool kReorder>
int ReadHuffmanLines(BitReader& bits, const LMpegFrameHeader& h, const LMpegGranuleInfo& g, uint32_t end, float* xr,
                     bool* bigValuesOverran)
{
    const Tables& t = T();
    const int row = MpegBandRow(h);
    const bool shortBlock = g.blockType == 2;
    const uint16_t* map = shortBlock ? t.reorder[row][g.mixedBlock ? 1 : 0] : nullptr;
    memset(xr, 0, 576 * sizeof(float));

    int region1, region2;
    if (shortBlock && !g.mixedBlock) {
        // The first region of a pure short block covers short bands 0 to 2 in all three windows,
        // 36 lines in most rows and 72 in the last. The remaining big values form the second
        // region, and the third is empty.
        region1 = 3 * kShortBands[row][3];
        region2 = 576;
    } else if (shortBlock) {
        // Mixed: region 0 is the long part (8 bands, 6 at the lower rates).
        region1 = kLongBands[row][IsLsf(h) ? 6 : 8];
        region2 = 576;
    } else {
        region1 = kLongBands[row][std::min<uint32_t>(g.region0Count + 1, 22)];
        region2 = kLongBands[row][std::min<uint32_t>(g.region0Count + g.region1Count + 2, 22)];
    }
    // bigValues counts pairs and has nine bits, so it could reach 1022 lines; the cap keeps writes
    // within the 576.
    const int bigEnd = int(std::min<uint32_t>(g.bigValues * 2, 576));
    region1 = std::min(region1, bigEnd);
    // Keeps the bounds in rising order and within the big values, so the region loop never runs
    // backwards.
    region2 = std::min(std::max(region2, region1), bigEnd);

    // Short blocks' values go to their reordered lines; one loop per case.
    auto put = [&](int i, float v) {
        if constexpr (kReorder)
            xr[map[i]] = v;
        else
            xr[i] = v;
    };
    int i = 0;
    for (int region = 0; region < 3; region++) {
        const int stop = region == 0 ? region1 : region == 1 ? region2 : bigEnd;
        const HuffmanTable& table = kBigValueTables[g.tableSelect[region] & 31];
        if (!table.tree) {
            i = std::max(i, stop); // lines stay zero, no bits
            continue;
        }
        const TreeLookup* lookup = LookupFor(table.tree);
        const int16_t* tree = table.tree;
        const int linbits = table.linbits;
        uint64_t w;
        // Far from the data's end a pair and its extra bits come from one
        // 64-bit window (a code of at most 19 bits, two values of 13
        // linbits and a sign each).
        for (; i < stop && lookup && bits.Window(&w); i += 2) {
            // The top eight bits of the window are the lookup index. used then counts what the
            // whole pair has taken, and the reader moves once at the end.
            const TreeStep& step = lookup->steps[w >> 56];
            uint32_t used = step.bits;
            int leaf = step.value;
            if (!step.leaf) {
                // The code is longer than eight bits: leaf holds a node index here, and the walk
                // goes on from it with the bits behind the first eight.
                while (tree[leaf] < 0) {
                    leaf += (w << used) >> 63 ? 1 - tree[leaf] : 1;
                    used++;
                }
                leaf = tree[leaf];
            }
            // A leaf packs the pair, x in the high four bits and y in the low: 0x31 is x = 3, y =
            // 1.
            int x = leaf >> 4, y = leaf & 15;
            float fx = 0, fy = 0;
            if (x) {
                // 15 is an escape when the table has linbits: with four linbits reading 9, x
                // becomes 24. The order in the stream is x's linbits, x's sign, y's linbits, y's
                // sign, and a zero has no sign bit.
                if (x == 15 && linbits) {
                    x += int((w << used) >> (64 - linbits));
                    used += linbits;
                }
                fx = (w << used) >> 63 ? -t.pow43[x] : t.pow43[x];
                used++;
            }
            if (y) {
                if (y == 15 && linbits) {
                    y += int((w << used) >> (64 - linbits));
                    used += linbits;
                }
                fy = (w << used) >> 63 ? -t.pow43[y] : t.pow43[y];
                used++;
            }
            bits.Skip(used);
            put(i, fx);
            if (i + 1 < 576)
                put(i + 1, fy);
        }
        // Finishes the region when fewer than 64 bits of data remain, reading the same layout
        // through the checked reader.
        for (; i < stop; i += 2) {
            const int leaf = DecodeTree(bits, table.tree, lookup);
            int x = leaf >> 4, y = leaf & 15;
            float fx = 0, fy = 0;
            if (x) {
                if (x == 15 && table.linbits)
                    x += int(bits.Bits(table.linbits));
                fx = bits.Bit() ? -t.pow43[x] : t.pow43[x];
            }
            if (y) {
                if (y == 15 && table.linbits)
                    y += int(bits.Bits(table.linbits));
                fy = bits.Bit() ? -t.pow43[y] : t.pow43[y];
            }
            put(i, fx);
            if (i + 1 < 576)
                put(i + 1, fy);
        }
    }
    // The count1 values start where the big values end, even if the last region was skipped.
    i = bigEnd;
    *bigValuesOverran = bits.Position() > end;
    const int16_t* quad = g.count1Table ? kCount1TreeB : kCount1TreeA;
    const TreeLookup* quadLookup = LookupFor(quad);
    // A code that leaves no bit of the channel's data is dropped; a value
    // whose sign bit lies past the data ends the quadruple there, the values
    // before it kept (as mpg123 reads count1 values up to the end).
    uint64_t w;
    bool ended = false;
    // A quadruple needs four lines, so 572 is the last index where one fits.
    while (i <= 572 && bits.Position() < end && bits.Window(&w)) {
        // Codes of at most six bits: always a leaf of the eight-bit lookup.
        const TreeStep& step = quadLookup->steps[w >> 56];
        if (!step.leaf)
            break;
        const uint32_t left = end - bits.Position();
        uint32_t used = step.bits;
        if (used >= left) {
            ended = true;
            break;
        }
        float v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 && !ended; k++) {
            // The leaf's four bits say which values are non-zero, highest first: 5 (0101) sets the
            // second and the fourth. Each of those is +1 or -1 by its sign bit, and needs no power
            // since 1^(4/3) is 1.
            if (step.value & (8 >> k)) {
                if (used >= left) {
                    ended = true;
                    break;
                }
                v[k] = (w << used) >> 63 ? -1.0f : 1.0f;
                used++;
            }
        }
        bits.Skip(used);
        for (int k = 0; k < 4; k++)
            put(i + k, v[k]);
        i += 4;
    }
    // Takes over when the 64-bit window no longer fits, with the same rules for the end. The flag
    // stops it if the loop above already met the end of the channel's data.
    while (!ended && i <= 572 && bits.Position() < end) {
        const int leaf = DecodeTree(bits, quad, quadLookup);
        if (bits.Position() >= end)
            break;
        float v[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 && !ended; k++) {
            if (leaf & (8 >> k)) {
                if (bits.Position() >= end) {
                    ended = true;
                    break;
                }
                v[k] = bits.Bit() ? -1.0f : 1.0f;
            }
        }
        for (int k = 0; k < 4; k++)
            put(i + k, v[k]);
        i += 4;
    }
    return i;
}

// The block type is settled once here, so the loops inside do not test it for each value and long
// blocks skip the reorder map.
int ReadHuffman(BitReader& bits, const LMpegFrameHeader& h, const LMpegGranuleInfo& g, uint32_t end, float* xr,
                bool* bigValuesOverran)
{
    return g.blockType == 2 ? ReadHuffmanLines<true>(bits, h, g, end, xr, bigValuesOverran)
                            : ReadHuffmanLines<false>(bits, h, g, end, xr, bigValuesOverran);
}

// lines: how many lines (in natural order for long blocks) may be non-zero;
// the bands above hold zeros and stay so.
void Requantise(const LMpegFrameHeader& h, const LMpegGranuleInfo& g, const uint8_t* sf, int longBands, float* xr,
                int lines)
{
    const Tables& t = T();
    const int row = MpegBandRow(h);
    const float gain = t.gain[g.globalGain & 255];
    const int shift = int(g.scalefacScale);
    // Skips bands that start at or above lines, as they hold zeros. In row 0 with lines = 40, band
    // 9 starts at 44 and is dropped, band 8 starts at 36 and stays. Short blocks are left out
    // because their lines are reordered and the count does not mark a position.
    if (g.blockType != 2)
        while (longBands > 0 && kLongBands[row][longBands - 1] >= lines)
            longBands--;
    for (int b = 0; b < longBands; b++) {
        int k = sf[b] + (g.preflag ? kPretab[b] : 0);
        // Scale factor 3 multiplies by 2^-1.5, or by 2^-3 when scalefacScale doubles it. The cap
        // keeps the index inside the table.
        k = std::min(k << shift, 64);
        const float f = gain * t.scale[k];
        for (int l = kLongBands[row][b]; l < kLongBands[row][b + 1]; l++)
            xr[l] *= f;
    }
    if (g.blockType != 2)
        return;
    const int first = g.mixedBlock ? 3 : 0;
    for (int b = first; b < 13; b++) {
        for (int w = 0; w < 3; w++) {
            // Follows the reading order of ReadScalefactors: in an MPEG-1 mixed block, band 5 of
            // window 1 is 8 + 2 x 3 + 1 = 15. The indexes for band 12 were not sent and read as 0.
            const int index = (g.mixedBlock ? longBands + (b - 3) * 3 : b * 3) + w;
            const int k = std::min(int(sf[index]) << shift, 64);
            // One step of subblock gain is four half-powers, a factor of 1/4: a gain of 3 gives
            // index 12, or 1/64.
            const float f = gain * t.scale[std::min<uint32_t>(2 * 2 * g.subblockGain[w], 64)] * t.scale[k];
            const int start = 3 * kShortBands[row][b];
            const int end = 3 * kShortBands[row][b + 1];
            // The three windows are interleaved after reordering, so one window's lines lie three
            // apart.
            for (int l = start + w; l < end; l += 3)
                xr[l] *= f;
        }
    }
}

} // namespace

// Threads that arrive together wait until the first has finished building; later calls return at
// once, which lets the entry points call this for each granule.
void BuildMP3DecoderTables()
{
    std::call_once(gTablesOnce, BuildTables);
}

int MpegBandRow(const LMpegFrameHeader& h)
{
    // A version value of 1 with rate index 2 gives row 5. The cap keeps the reserved rate index
    // from leaving the tables.
    return std::min(h.version * 3 + h.sampleRateIndex, 8);
}

// A protection bit of 0 means that a two-byte CRC follows the header. A 417-byte MPEG-1 stereo
// frame without one has 417 - 4 - 32 = 381 bytes. The result is negative if the length is smaller
// than the head.
int32_t MpegMainDataBytes(const LMpegFrameHeader& h)
{
    return int32_t(h.frameLength) - 4 - int32_t(h.sideInfoSize) - (h.protection ? 0 : 2);
}

// Reads the fields strictly in stream order, as each position depends on the widths before it.
// *out is filled even when the answer is false, which reports a reserved block type.
bool DecodeMpegSideInfo(const uint8_t* bytes, const LMpegFrameHeader& h, LMpegSideInfo* out)
{
    BitReader bits(bytes, h.sideInfoSize);
    const int channels = h.Channels();
    const bool lsf = IsLsf(h);
    LMpegSideInfo s;
    s.mainDataBegin = bits.Bits(lsf ? 8 : 9);
    // Private bits, read just to step over them.
    bits.Bits(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
    uint8_t scfsi[2][4] = {};
    if (!lsf)
        for (int ch = 0; ch < channels; ch++)
            for (int b = 0; b < 4; b++)
                scfsi[ch][b] = uint8_t(bits.Bit());
    const int granules = lsf ? 1 : 2;
    bool valid = true;
    for (int gr = 0; gr < granules; gr++) {
        for (int ch = 0; ch < channels; ch++) {
            LMpegGranuleInfo& g = s.gr[gr][ch];
            g.part23Length = bits.Bits(12);
            g.bigValues = bits.Bits(9);
            g.globalGain = bits.Bits(8);
            g.scalefacCompress = bits.Bits(lsf ? 9 : 4);
            // Here the lowest bit selects the ratio step and the others the lengths: 361 gives
            // scale 1 and compress value 180.
            if (lsf && IntensityRight(h, ch)) {
                g.intensityScale = g.scalefacCompress & 1;
                g.scalefacCompress >>= 1;
            }
            // The reuse flags come once per channel ahead of the granules, and they concern the
            // second granule alone.
            if (gr == 1)
                memcpy(g.scfsi, scfsi[ch], 4);
            if (bits.Bit()) {
                g.blockType = bits.Bits(2);
                g.mixedBlock = bits.Bit();
                g.tableSelect[0] = bits.Bits(5);
                g.tableSelect[1] = bits.Bits(5);
                for (int w = 0; w < 3; w++)
                    g.subblockGain[w] = bits.Bits(3);
                // These counts are not sent for switched windows. 7 and 13 put eight long bands in
                // the first region and the others in the second, so the third is empty and has no
                // table of its own.
                g.region0Count = 7;
                g.region1Count = 13;
                // Block type 0 is reserved when the window switching bit is set. Reading goes on,
                // so the other fields still get their values.
                if (g.blockType == 0)
                    valid = false;
                if (g.blockType == 2)
                    memset(g.scfsi, 0, 4);
            } else {
                for (int r = 0; r < 3; r++)
                    g.tableSelect[r] = bits.Bits(5);
                g.region0Count = bits.Bits(4);
                g.region1Count = bits.Bits(3);
                g.blockType = 0;
            }
            // The lower rates have no preflag bit and derive it from the scale factor range.
            // Reading a bit here would shift the two fields after it.
            if (lsf)
                g.preflag = g.intensityScale == 2 && g.scalefacCompress >= 500;
            else
                g.preflag = bits.Bit();
            g.scalefacScale = bits.Bit();
            g.count1Table = bits.Bit();
        }
    }
    *out = s;
    return valid;
}

void ApplyMpegStereo(MP3FrameRecord& record, int gr, const uint8_t* rsf, const uint8_t* rslen)
{
    ApplyMpegStereo(record, record.spectrum, gr, rsf, rslen);
}

// Rebuilds left and right in place from a granule whose two channels are already scaled. The
// tables must have been built. rsf and rslen belong to the right channel, whose scale factors
// double as intensity positions above its last non-zero line.
void ApplyMpegStereo(const MP3FrameRecord& record, float (*lines)[2][576], int gr, const uint8_t* rsf,
                     const uint8_t* rslen)
{
    const LMpegFrameHeader& h = record.header;
    if (h.channelMode != 1 || h.modeExtension == 0 || h.Channels() != 2)
        return;
    const Tables& t = T();
    float* left = lines[gr][0];
    float* right = lines[gr][1];
    const bool ms = h.modeExtension & 2;
    // Scaling by 1 / sqrt 2 keeps the energy of the pair: m = 1, s = 0 gives about 0.707 in both
    // channels.
    constexpr float kInvSqrt2 = 0.70710678118654752f;
    if (!(h.modeExtension & 1)) {
        for (int i = 0; i < 576; i++) {
            const float m = left[i], s = right[i];
            left[i] = (m + s) * kInvSqrt2;
            right[i] = (m - s) * kInvSqrt2;
        }
        return;
    }
    // Intensity positions per line; -1 is "not intensity coded".
    int8_t position[576];
    memset(position, -1, sizeof position);
    const LMpegGranuleInfo& g = record.side.gr[gr][1];
    const int row = MpegBandRow(h);
    const bool lsf = IsLsf(h);
    auto mark = [&](int line, int index) {
        // With a length of 3 bits, the lower-rate value 7 is the all-ones mark and leaves the line
        // to plain or mid/side stereo.
        const int p = rsf[index];
        // Past the ratio table, or (LSF) the all-ones value of its length:
        // not intensity coded.
        if (lsf ? p > 31 || (rslen[index] > 0 && p == (1 << rslen[index]) - 1) : p >= 7)
            return;
        position[line] = int8_t(p);
    };
    const int longCount = g.blockType == 2 ? (g.mixedBlock ? (lsf ? 6 : 8) : 0) : 22;
    bool longPart = g.blockType != 2;
    if (g.blockType == 2) {
        const int firstShort = g.mixedBlock ? 3 : 0;
        int latestStart = 0;
        for (int w = 0; w < 3; w++) {
            // The band above the window's highest non-zero line.
            int start = 0;
            for (int b = 12; b >= firstShort && start == 0; b--)
                for (int l = 3 * kShortBands[row][b] + w; l < 3 * kShortBands[row][b + 1]; l += 3)
                    if (right[l] != 0)
                        start = b + 1;
            // Each window finds its own start, since one may fall silent earlier than another. A
            // start of 0 means that the window had no non-zero line.
            latestStart = std::max(latestStart, start);
            for (int b = std::max(start, firstShort); b < 13; b++) {
                // Band 12 would borrow band 11's position, but band 11 still holds real
                // right-channel lines here. Its value is then a scale factor, so the lower rates
                // use position 0.
                if (b == 12 && lsf && start == 12) {
                    for (int l = 3 * kShortBands[row][b] + w; l < 3 * kShortBands[row][b + 1]; l += 3)
                        position[l] = 0;
                    continue;
                }
                // Band 12 has no value of its own and takes the one of band 11, in the same
                // window.
                const int sb = std::min(b, 11);
                const int index = (g.mixedBlock ? longCount + (sb - 3) * 3 : sb * 3) + w;
                for (int l = 3 * kShortBands[row][b] + w; l < 3 * kShortBands[row][b + 1]; l += 3)
                    mark(l, index);
            }
        }
        // A non-zero short line would give a start of at least 4. So the long part can be
        // intensity coded only when the right channel has nothing in its short bands.
        longPart = g.mixedBlock && latestStart <= 3;
    }
    if (longPart) {
        const int bands = longCount;
        int highest = -1;
        for (int l = kLongBands[row][bands] - 1; l >= 0 && highest < 0; l--)
            if (right[l] != 0)
                highest = l;
        int start = 0;
        // Finds the first band wholly above the highest non-zero line: in row 0 with that line at
        // 40, bands 0 to 8 start at or below it and start becomes 9.
        if (highest >= 0)
            while (start < bands && kLongBands[row][start] <= highest)
                start++;
        for (int b = start; b < bands; b++) {
            // The last band has no value of its own and takes the band
            // below's; at the lower rates, when that band is not in the
            // intensity region, the reference decoder takes position 0.
            if (b == 21 && lsf && start == 21) {
                for (int l = kLongBands[row][b]; l < kLongBands[row][b + 1]; l++)
                    position[l] = 0;
                continue;
            }
            const int index = b == 21 ? 20 : b;
            for (int l = kLongBands[row][b]; l < kLongBands[row][b + 1]; l++)
                mark(l, index);
        }
    }
    const int scale = g.intensityScale & 1;
    for (int i = 0; i < 576; i++) {
        // The right channel has no lines here, and the left one carries the sum that is shared out
        // by ratio. Lines without a position are decoded as mid/side if that bit is set too, or
        // else left alone.
        if (position[i] >= 0) {
            const float v = left[i];
            const float* r = lsf ? t.lsfRatio[scale][position[i]] : t.isRatio[position[i]];
            left[i] = v * r[0];
            right[i] = v * r[1];
        } else if (ms) {
            const float m = left[i], s = right[i];
            left[i] = (m + s) * kInvSqrt2;
            right[i] = (m - s) * kInvSqrt2;
        }
    }
}

// Answers -1 when the whole frame was decoded, otherwise the index of the granule that failed. An
// answer of 1 means that granule 0 is complete and can be played. A null lines writes into the
// record's own spectrum.
int DecodeMpegSpectrum(MP3FrameRecord& record, float (*lines)[2][576])
{
    if (!lines)
        lines = record.spectrum;
    BuildMP3DecoderTables();
    const LMpegFrameHeader& h = record.header;
    const int channels = h.Channels();
    const int granules = IsLsf(h) ? 1 : 2;
    BitReader bits(record.mainData, record.mainDataBytes);
    uint32_t start = 0;
    uint8_t sf[2][40] = {}, slen[2][40] = {};
    for (int gr = 0; gr < granules; gr++) {
        for (int ch = 0; ch < channels; ch++) {
            const LMpegGranuleInfo& g = record.side.gr[gr][ch];
            // A length past the main data held gives the frame up here, as
            // mpg123 does, before anything of the granule is read.
            if (start + g.part23Length > record.mainDataBytes * 8u)
                return gr;
            const uint32_t end = start + g.part23Length;
            // Jumps to the channel's own start, so unused bits at the end of the one before, or a
            // quadruple that ran up to its end, do not disturb it.
            bits.SetPosition(start);
            uint8_t previous[40];
            // ReadScalefactors clears sf before it fills it, so the values of the first granule
            // are saved for groups that the second one reuses.
            memcpy(previous, sf[ch], 40);
            const int longBands = ReadScalefactors(bits, h, g, gr, previous, sf[ch], slen[ch]);
            float* xr = lines[gr][ch];
            bool bigValuesOverran = false;
            const int lines = ReadHuffman(bits, h, g, end, xr, &bigValuesOverran);
            if (bigValuesOverran)
                return gr;
            // Has to come before the stereo step, which mixes finished values of both channels
            // that may have different gains.
            Requantise(h, g, sf[ch], longBands, xr, lines);
            start += g.part23Length;
        }
        if (channels == 2)
            ApplyMpegStereo(record, lines, gr, sf[1], slen[1]);
    }
    return -1;
}

// Hybrid synthesis -----------------------------------------------------------

namespace {

// These switches apply to the whole process and not to one synthesis object.
std::atomic<bool> gForceScalar{false};
std::atomic<bool> gForceFourLanes{false};

bool UseVector()
{
#if defined(__SSE2__)
    return !gForceScalar.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The eight-lane kernels where the processor has AVX.
bool UseAvx()
{
#if defined(__x86_64__)
    static const bool avx = mp3_avx::Available();
    // Forcing the scalar path also turns off the eight lanes, through UseVector.
    return avx && !gForceFourLanes.load(std::memory_order_relaxed) && UseVector();
#else
    return false;
#endif
}

// out[17 - i] = -out[i] for i < 9 and out[53 - i] = out[i] for 18 <= i < 27:
// only the 18 distinct outputs are summed, each over k in one order in both
// paths, then mirrored and windowed.
void Imdct36(const float* x, float* out, const float* window)
{
    const Tables& t = T();
    // Only the first 18 values are used; the others take the padding lanes of the vector stores.
    alignas(16) float d[24];
#if defined(__SSE2__)
    if (UseAvx()) {
        mp3_avx::Imdct36Distinct(x, t.imdctDistinctByK24, d);
    } else if (UseVector()) {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0, s4 = s0;
        const float* c = t.imdctDistinctByK;
        // Each line is multiplied into all outputs at once, with k as the outer loop. Each lane
        // thus adds its products in the same order as the scalar sum, on which equal rounding
        // depends.
        for (int k = 0; k < 18; k++, c += 20) {
            const __m128 xk = _mm_set1_ps(x[k]);
            s0 = _mm_add_ps(s0, _mm_mul_ps(xk, _mm_load_ps(c)));
            s1 = _mm_add_ps(s1, _mm_mul_ps(xk, _mm_load_ps(c + 4)));
            s2 = _mm_add_ps(s2, _mm_mul_ps(xk, _mm_load_ps(c + 8)));
            s3 = _mm_add_ps(s3, _mm_mul_ps(xk, _mm_load_ps(c + 12)));
            s4 = _mm_add_ps(s4, _mm_mul_ps(xk, _mm_load_ps(c + 16)));
        }
        _mm_store_ps(d, s0);
        _mm_store_ps(d + 4, s1);
        _mm_store_ps(d + 8, s2);
        _mm_store_ps(d + 12, s3);
        _mm_store_ps(d + 16, s4);
    } else
#endif
    {
        for (int r = 0; r < 18; r++) {
            float sum = 0;
            for (int k = 0; k < 18; k++)
                sum += x[k] * t.imdctDistinctByK[k * 20 + r];
            d[r] = sum;
        }
    }
    // The 36 outputs before the window, in order, then one product each
    // (the same products as windowing them in place; in vector lanes at -O3).
    float full[36];
    // d[0..8] are outputs 0 to 8 and d[9..17] are outputs 18 to 26. The first half mirrors with a
    // changed sign and the second without.
    for (int i = 0; i < 9; i++) {
        full[i] = d[i];
        full[17 - i] = -d[i];
        full[18 + i] = d[9 + i];
        full[35 - i] = d[9 + i];
    }
    for (int i = 0; i < 36; i++)
        out[i] = full[i] * window[i];
}

// Three 12-point transforms of interleaved lines, each placed six samples after the one before:
// outputs 6 to 17, 12 to 23 and 18 to 29. They overlap and are added, which is why out is cleared
// first; its first and last six values stay zero.
void Imdct12x3(const float* x, float* out)
{
    const Tables& t = T();
    for (int i = 0; i < 36; i++)
        out[i] = 0;
    for (int w = 0; w < 3; w++) {
        for (int i = 0; i < 12; i++) {
            const float* c = t.imdct12 + i * 6;
            float sum = 0;
            for (int k = 0; k < 6; k++)
                sum += x[3 * k + w] * c[k];
            out[6 + 6 * w + i] += sum * t.blockWindow[2][i];
        }
    }
}

} // namespace

// Turns one channel's granule of 576 lines into 18 time slots of 32 subband samples. lines is
// changed in place by the alias reduction, and overlap passes the second half of each transform on
// to the next granule.
void MpegHybridTransform(float* lines, float* overlap, uint32_t blockType, bool mixed, int mixedSubbands,
                         float* samples)
{
    BuildMP3DecoderTables();
    const Tables& t = T();
    const bool shortBlock = blockType == 2;
    // Alias reduction joins neighbouring long subbands. A pure short block has no such boundary, a
    // mixed block with two long subbands has one, and the others have 31.
    const int aliasBoundaries = shortBlock ? (mixed ? mixedSubbands - 1 : 0) : 31;
    const bool vector = UseVector();
    for (int sb = 0; sb < aliasBoundaries; sb++) {
        float* a = lines + 18 * sb + 17;
        float* b = lines + 18 * (sb + 1);
#if defined(__SSE2__)
        if (vector) {
            // The eight lines below the boundary, highest first, and the
            // eight above it.
            for (int h = 0; h < 8; h += 4) {
                // Shuffle 0x1B reverses the four lanes, so the lines going down from the boundary
                // pair with those going up. The result is reversed back before it is stored.
                const __m128 x = _mm_shuffle_ps(_mm_loadu_ps(a - h - 3), _mm_loadu_ps(a - h - 3), 0x1B);
                const __m128 y = _mm_loadu_ps(b + h);
                const __m128 cs = _mm_loadu_ps(t.cs + h), ca = _mm_loadu_ps(t.ca + h);
                const __m128 na = _mm_sub_ps(_mm_mul_ps(x, cs), _mm_mul_ps(y, ca));
                const __m128 nb = _mm_add_ps(_mm_mul_ps(y, cs), _mm_mul_ps(x, ca));
                _mm_storeu_ps(a - h - 3, _mm_shuffle_ps(na, na, 0x1B));
                _mm_storeu_ps(b + h, nb);
            }
            continue;
        }
#endif
        for (int i = 0; i < 8; i++) {
            // Both old values are needed for both results, so they are read before either is
            // written.
            const float x = a[-i], y = b[i];
            a[-i] = x * t.cs[i] - y * t.ca[i];
            b[i] = y * t.cs[i] + x * t.ca[i];
        }
    }
    float out[36];
    for (int sb = 0; sb < 32; sb++) {
        // A subband without lines gives only the overlap.
        const float* in = lines + 18 * sb;
        // Tested after the alias reduction, which can carry lines over into a subband that was
        // empty.
        bool silent = true;
#if defined(__SSE2__)
        if (vector) {
            const __m128 zero = _mm_setzero_ps();
            __m128 any = _mm_cmpneq_ps(_mm_loadu_ps(in), zero);
            any = _mm_or_ps(any, _mm_cmpneq_ps(_mm_loadu_ps(in + 4), zero));
            any = _mm_or_ps(any, _mm_cmpneq_ps(_mm_loadu_ps(in + 8), zero));
            any = _mm_or_ps(any, _mm_cmpneq_ps(_mm_loadu_ps(in + 12), zero));
            silent = _mm_movemask_ps(any) == 0 && in[16] == 0.0f && in[17] == 0.0f;
        } else
#endif
            for (int i = 0; i < 18 && silent; i++)
                silent = in[i] == 0.0f;
        if (silent) {
            float* ov = overlap + 18 * sb;
            for (int i = 0; i < 18; i++) {
                float v = ov[i];
                // The transform of zeros is zero, so there is nothing to hand to the next granule.
                ov[i] = 0.0f;
                if ((sb & 1) && (i & 1))
                    v = -v;
                samples[i * 32 + sb] = v;
            }
            continue;
        }
        // With the mixed flag the lowest subbands take the normal window,
        // whatever the block type (a start or stop block too).
        const bool lowMixed = mixed && sb < mixedSubbands;
        if (lowMixed || !shortBlock)
            Imdct36(lines + 18 * sb, out, t.blockWindow[lowMixed ? 0 : blockType]);
        else
            Imdct12x3(lines + 18 * sb, out);
        float* ov = overlap + 18 * sb;
        float sum[18];
        for (int i = 0; i < 18; i++) {
            // The first half is completed with what the last granule left behind, and the second
            // half is kept for the next.
            sum[i] = out[i] + ov[i];
            ov[i] = out[18 + i];
        }
        // Odd subbands come out with their spectrum reversed. Changing the sign of every other
        // slot undoes this before the polyphase stage, and the silent path does the same.
        if (sb & 1)
            for (int i = 1; i < 18; i += 2)
                sum[i] = -sum[i];
        for (int i = 0; i < 18; i++)
            samples[i * 32 + sb] = sum[i];
    }
}

// The plain 64 x 32 product, which works for whatever cosine table is passed. It is the definition
// that the DCT path has to match for the standard table.
void MP3SynthesisMatrixScalar(float* v, const float* cosines, const float* s)
{
    for (int i = 0; i < 64; i++) {
        const float* c = cosines + i * 32;
        float sum = 0;
        for (int k = 0; k < 32; k++)
            sum += c[k] * s[k];
        v[i] = sum;
    }
}

namespace {

// Rows 17..32 are the negatives of rows 15..0 (row 16 is zero) and rows
// 49..63 repeat rows 47..33: only the 32 distinct rows are summed.
void MirrorMatrixRows(const float* distinct, float* v)
{
#if defined(__SSE2__)
    if (UseVector()) {
        // The same moves four at a time: v[0..15] and v[33..48] are the
        // rows, v[17..32] and v[49..63] their reversals (the first negated).
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (int r = 0; r < 16; r += 4) {
            const __m128 a = _mm_loadu_ps(distinct + r), b = _mm_loadu_ps(distinct + 16 + r);
            _mm_storeu_ps(v + r, a);
            _mm_storeu_ps(v + 33 + r, b);
            // v[32 - r - 3 .. 32 - r] = -distinct[r + 3 .. r]
            _mm_storeu_ps(v + 29 - r, _mm_xor_ps(_mm_shuffle_ps(a, a, 0x1B), sign));
        }
        v[16] = 0.0f;
        // v[i] = v[96 - i] for i 49..63: v[49..63] = distinct[30..16]
        for (int r = 0; r < 12; r += 4) {
            const __m128 b = _mm_loadu_ps(distinct + 27 - r);
            _mm_storeu_ps(v + 49 + r, _mm_shuffle_ps(b, b, 0x1B));
        }
        // The last three are set singly, since another group of four would write v[64], one past
        // the vector.
        v[61] = distinct[18];
        v[62] = distinct[17];
        v[63] = distinct[16];
        return;
    }
#endif
    for (int r = 0; r < 16; r++) {
        v[r] = distinct[r];
        v[32 - r] = -distinct[r];
        v[33 + r] = distinct[16 + r];
    }
    // Row 16 is the cosine of odd multiples of pi / 2, so it is exactly zero whatever the input.
    v[16] = 0.0f;
    for (int i = 49; i < 64; i++)
        v[i] = v[96 - i];
}

// Two lanes of double, or one: the same arithmetic per lane either way, so
// the vector path gives the scalar path's samples bit for bit.
inline double Add(double a, double b)
{
    return a + b;
}
inline double Sub(double a, double b)
{
    return a - b;
}
inline double Mul(double a, double b)
{
    return a * b;
}
template <typename V>
inline V SplatAs(double a)
{
    return a;
}
#if defined(__SSE2__)
inline __m128d Add(__m128d a, __m128d b)
{
    return _mm_add_pd(a, b);
}
inline __m128d Sub(__m128d a, __m128d b)
{
    return _mm_sub_pd(a, b);
}
inline __m128d Mul(__m128d a, __m128d b)
{
    return _mm_mul_pd(a, b);
}
template <>
inline __m128d SplatAs<__m128d>(double a)
{
    return _mm_set1_pd(a);
}
#endif

// The unnormalised DCT-II X[m] = sum of x[k] cos(m (2k + 1) pi / 2n) by
// Lee's halving, in double; the sizes are fixed so that it unrolls.
template <int N, typename V>
struct LeeDct
{
    // Splits into sums and weighted differences of mirrored inputs, two DCTs of half the size: the
    // sums give the even outputs, neighbours of the other half added together the odd ones. For N
    // = 2 and x = {3, 1}, a is 4 and b is 2 x 0.7071 = 1.414, which are X[0] and X[1].
    static void Run(V* x, const double (*factors)[16])
    {
        constexpr int half = N / 2;
        V a[half], b[half + 1];
        const double* f = factors[0];
        for (int k = 0; k < half; k++) {
            a[k] = Add(x[k], x[N - 1 - k]);
            b[k] = Mul(Sub(x[k], x[N - 1 - k]), SplatAs<V>(f[k]));
        }
        LeeDct<half, V>::Run(a, factors + 1);
        LeeDct<half, V>::Run(b, factors + 1);
        // A zero behind the last value lets the loop form the final odd output without a special
        // case.
        b[half] = SplatAs<V>(0.0);
        for (int m = 0; m < half; m++) {
            x[2 * m] = a[m];
            x[2 * m + 1] = Add(b[m], b[m + 1]);
        }
    }
};

template <typename V>
struct LeeDct<1, V>
{
    // A one-point DCT is its own input, so the recursion ends without touching x.
    static void Run(V*, const double (*)[16]) {}
};

// The matrixing of the standard's table as a 32-point DCT: row i is
// cos((16 + i)(2k + 1) pi / 64), so rows 0..15 are X[16 + i] and rows 33..48
// are -X[48 - i]. After the DCT, x[r] holds distinct row r / 2^19 (rows
// 16..31 negated).
template <typename V>
void DistinctRowsDct(V* x)
{
    LeeDct<32, V>::Run(x, T().dctFactors);
    // Sources and targets overlap in x, so the new order is built in a separate array.
    V rows[32];
    for (int r = 0; r < 16; r++) {
        rows[r] = x[16 + r];
        rows[16 + r] = x[15 - r];
    }
    for (int r = 0; r < 32; r++)
        x[r] = rows[r];
}

// The scalar route for one slot. The DCT works in double, and the result becomes float only after
// the 2^19 scale is applied.
void DistinctRows(const float* s, float* distinct)
{
    double x[32];
    for (int k = 0; k < 32; k++)
        x[k] = s[k];
    DistinctRowsDct(x);
    for (int r = 0; r < 16; r++) {
        distinct[r] = float(x[r] * 524288.0);
        distinct[16 + r] = float(-x[16 + r] * 524288.0);
    }
}

void MatrixByDct(float* v, const float* s)
{
    float distinct[32];
    DistinctRows(s, distinct);
    MirrorMatrixRows(distinct, v);
}

// The distinct matrixing rows of a granule's 18 slots: rows[slot][32].
void GranuleDistinctRows(const float* samples, float (*rows)[32])
{
#if defined(__SSE2__)
    if (UseVector()) {
        // Two slots at a time, one per lane (four with AVX).
        int first = 0;
        // The AVX kernel covers 16 of the 18 slots; the loop below finishes the last two as one
        // pair.
        if (UseAvx()) {
            mp3_avx::DistinctRows16(samples, rows, T().dctFactors);
            first = 16;
        }
        const __m128d scale = _mm_set1_pd(524288.0), negScale = _mm_set1_pd(-524288.0);
        for (int s0 = first; s0 < 18; s0 += 2) {
            const float* a = samples + s0 * 32;
            const float* b = a + 32;
            __m128d x[32];
            for (int k = 0; k < 32; k += 4) {
                // Interleaves the two slots so that each x[k] holds line k of both, one per lane,
                // and a single DCT run serves the two.
                const __m128 lo = _mm_unpacklo_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k));
                const __m128 hi = _mm_unpackhi_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k));
                x[k] = _mm_cvtps_pd(lo);
                x[k + 1] = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
                x[k + 2] = _mm_cvtps_pd(hi);
                x[k + 3] = _mm_cvtps_pd(_mm_movehl_ps(hi, hi));
            }
            DistinctRowsDct(x);
            for (int r = 0; r < 32; r += 2) {
                const __m128d f = r < 16 ? scale : negScale;
                // Puts two neighbouring rows of the first slot in the low half and those of the
                // second in the high half, ready for one store each.
                const __m128 pair = _mm_unpacklo_ps(_mm_cvtpd_ps(_mm_mul_pd(x[r], f)),
                                                    _mm_cvtpd_ps(_mm_mul_pd(x[r + 1], f)));
                _mm_storel_pi(reinterpret_cast<__m64*>(rows[s0] + r), pair);
                _mm_storeh_pi(reinterpret_cast<__m64*>(rows[s0 + 1] + r), pair);
            }
        }
        return;
    }
#endif
    for (int slot = 0; slot < 18; slot++)
        DistinctRows(samples + slot * 32, rows[slot]);
}

} // namespace

void MP3SynthesisMatrix(float* v, const float* cosines, const float* s)
{
    BuildMP3DecoderTables();
    // The DCT stands for this one table and is chosen by address. A different table, even an equal
    // copy, takes the direct product.
    if (cosines != T().cosines) {
        MP3SynthesisMatrixScalar(v, cosines, s);
        return;
    }
    MatrixByDct(v, s);
}

const float* MpegMatrixCosines()
{
    BuildMP3DecoderTables();
    return T().cosines;
}

void LMpegSynthesis::ForceScalar(bool scalar)
{
    gForceScalar.store(scalar);
}

void LMpegSynthesis::ForceFourLanes(bool fourLanes)
{
    gForceFourLanes.store(fourLanes);
}

void LMpegSynthesis::Reset()
{
    memset(overlap, 0, sizeof overlap);
    memset(buffer, 0, sizeof buffer);
    // PolyphaseOwnChannels subtracts 64 before it writes, so the first vector lands at 1024. From
    // there the 1024 values the window spans run up to the last element copied to at a wrap, 2047.
    offset = 1088;
}

namespace {

// 2147483520 is 2^31 - 128, the largest float below 2^31. Converting 2^31 itself to int32 would be
// undefined.
int32_t ToInt(float v)
{
    // Truncation toward zero; the int32 range holds +-4096.0 at this scale,
    // beyond it (and for a NaN) the value is held to the range rather than
    // overflow, in the order the vector path's min and max take.
    if (!(v <= 2147483520.0f))
        v = 2147483520.0f;
    if (!(v >= -2147483648.0f))
        v = -2147483648.0f;
    return int32_t(v);
}

} // namespace

// Runs the two stages in the order they depend on. spectrum is used up: the alias reduction writes
// into it, so it cannot be decoded a second time.
void LMpegSynthesis::DecodeFrame(const LMpegFrameHeader& h, const LMpegSideInfo& side, float (*spectrum)[2][576],
                                 int32_t* out, int outChannels, int granules)
{
    float subbands[2][2][576];
    Hybrid(h, side, spectrum, subbands, granules);
    Polyphase(h, subbands, out, outChannels, granules);
}

void LMpegSynthesis::Hybrid(const LMpegFrameHeader& h, const LMpegSideInfo& side, float (*spectrum)[2][576],
                            float (*subbands)[2][576], int kept)
{
    BuildMP3DecoderTables();
    // kept lets a caller synthesise just the first granules of a frame that failed part-way, and
    // never more than the version has.
    const int granules = std::min(IsLsf(h) ? 1 : 2, kept);
    // The long part of a mixed block takes the long window over two
    // subbands at every rate, 8000 Hz too, as both outside decoders do.
    const int mixedSubbands = 2;
    for (int gr = 0; gr < granules; gr++) {
        for (int ch = 0; ch < h.Channels(); ch++) {
            const LMpegGranuleInfo& g = side.gr[gr][ch];
            MpegHybridTransform(spectrum[gr][ch], overlap[ch], g.blockType, g.mixedBlock, mixedSubbands,
                                subbands[gr][ch]);
        }
    }
}

void LMpegSynthesis::Polyphase(const LMpegFrameHeader& h, float (*subbands)[2][576], int32_t* out, int outChannels,
                               int kept)
{
    const int channels = h.Channels();
    const int granules = std::min(IsLsf(h) ? 1 : 2, kept);
    const int n = granules * 576;
    // An outChannels of 0 asks for the channels of the frame itself. Otherwise the frame goes
    // through own and is converted from one channel to two or from two to one.
    if (outChannels == 0 || outChannels == channels) {
        PolyphaseOwnChannels(h, subbands, out, granules);
        // The output always has the length of a full frame: with one granule kept from an MPEG-1
        // stereo frame, values 0 to 1151 are sound and 1152 to 2303 are zero.
        std::fill(out + n * channels, out + (IsLsf(h) ? 576 : 1152) * channels, 0);
    } else {
        int32_t own[2 * 1152];
        PolyphaseOwnChannels(h, subbands, own, granules);
        std::fill(out + n * outChannels, out + (IsLsf(h) ? 576 : 1152) * outChannels, 0);
        if (channels == 1) {
            for (int i = 0; i < n; i++)
                out[2 * i] = out[2 * i + 1] = own[i];
        } else {
            // The sum of two 32-bit samples may not fit in 32 bits, so it is formed in 64.
            for (int i = 0; i < n; i++)
                out[i] = int32_t((int64_t(own[2 * i]) + own[2 * i + 1]) / 2);
        }
    }
    // Through a mono frame the second channel's filter state is left as it
    // was, as the reference decoder leaves it: a stereo frame after the
    // stream's first mono frames starts that channel from silence.
}

namespace {

// One slot's 32 outputs of one channel: v is the newest matrixing vector of
// the history, each sum taken over the 16 products in the scalar order.
#if defined(__SSE2__)
void WindowVector(const float* v, const float* window, __m128i* out)
{
    __m128 acc[8];
    for (int j = 0; j < 8; j++)
        acc[j] = _mm_setzero_ps();
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) {
        // The history holds 64 values per slot, newest first. The window takes the first 32 of
        // every second vector and the last 32 of those between, hence steps of 128 and the extra
        // 96.
        const float* even = v + 128 * i;
        const float* odd = v + 128 * i + 96;
        const float* we = window + 64 * i;
        const float* wo = window + 64 * i + 32;
#pragma GCC unroll 8
        for (int j = 0; j < 8; j++) {
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(_mm_loadu_ps(even + 4 * j), _mm_load_ps(we + 4 * j)));
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(_mm_loadu_ps(odd + 4 * j), _mm_load_ps(wo + 4 * j)));
        }
    }
    // With a NaN, the minimum returns its second operand, high, so the result equals that of
    // ToInt.
    const __m128 high = _mm_set1_ps(2147483520.0f), low = _mm_set1_ps(-2147483648.0f);
    for (int j = 0; j < 8; j++)
        // Held to the int32 range as the scalar path does.
        out[j] = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(acc[j], high), low));
}
#endif

} // namespace

void LMpegSynthesis::PolyphaseOwnChannels(const LMpegFrameHeader& h, float (*subbands)[2][576], int32_t* out,
                                          int granules)
{
    BuildMP3DecoderTables();
    const Tables& t = T();
    const int channels = h.Channels();
    for (int gr = 0; gr < granules; gr++) {
        float (*samples)[576] = subbands[gr];
        alignas(16) float rows[2][18][32];
        // The matrixing does not depend on the history, so the rows of all 18 slots are worked out
        // first, several slots at a time.
        for (int ch = 0; ch < channels; ch++)
            GranuleDistinctRows(samples[ch], rows[ch]);
        for (int slot = 0; slot < 18; slot++) {
            // The history grows downwards, so the newest vector is at offset and older ones
            // follow. offset is shared by both channels and moves once per slot.
            offset -= 64;
            if (offset < 0) {
                // At the bottom the lower half is copied up and writing goes on at -64 + 1024 =
                // 960, with the older vectors directly above it. This costs one copy in 16 slots
                // instead of moving the history each time.
                for (int ch = 0; ch < channels; ch++)
                    memcpy(buffer[ch] + 1024, buffer[ch], 1024 * sizeof(float));
                offset += 1024;
            }
            // Samples are interleaved by channel: granule 1, slot 2 of a stereo frame starts at
            // (18 + 2) x 32 x 2 = 1280.
            int32_t* o = out + (gr * 18 + slot) * 32 * channels;
            for (int ch = 0; ch < channels; ch++)
                MirrorMatrixRows(rows[ch][slot], buffer[ch] + offset);
#if defined(__SSE2__)
            if (UseAvx()) {
                mp3_avx::Window(buffer[0] + offset, channels == 2 ? buffer[1] + offset : nullptr, t.window, o);
                continue;
            }
            if (UseVector()) {
                __m128i left[8], right[8];
                WindowVector(buffer[0] + offset, t.window, left);
                __m128i* dst = reinterpret_cast<__m128i*>(o);
                if (channels == 1) {
                    for (int j = 0; j < 8; j++)
                        _mm_storeu_si128(dst + j, left[j]);
                    continue;
                }
                WindowVector(buffer[1] + offset, t.window, right);
                for (int j = 0; j < 8; j++) {
                    // Interleaves left and right: the low halves give the first two sample pairs,
                    // the high halves the next two.
                    _mm_storeu_si128(dst + 2 * j, _mm_unpacklo_epi32(left[j], right[j]));
                    _mm_storeu_si128(dst + 2 * j + 1, _mm_unpackhi_epi32(left[j], right[j]));
                }
                continue;
            }
#endif
            for (int ch = 0; ch < channels; ch++) {
                const float* v = buffer[ch] + offset;
                for (int j = 0; j < 32; j++) {
                    float sum = 0;
                    // Sixteen products per sample, two per step in the order of WindowVector.
                    // Changing the order of the additions in one path would change its rounding
                    // against the other.
                    for (int i = 0; i < 8; i++) {
                        sum += v[128 * i + j] * t.window[64 * i + j];
                        sum += v[128 * i + 96 + j] * t.window[64 * i + 32 + j];
                    }
                    o[j * channels + ch] = ToInt(sum);
                }
            }
        }
    }
}
