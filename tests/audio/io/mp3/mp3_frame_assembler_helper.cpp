/*
 * Turns Frame and Granule descriptions into Layer III frame bytes, and makes random line values
 * for them. Assemble first encodes each granule's scale factors and value pairs through
 * GranuleData, because the side information written ahead of that data must state its length in
 * bits. Regions decides which of a granule's tables codes each pair, and PairCodes supplies the
 * code words. Header, side information, joined granule bits and stuffing then make up the length
 * FrameBytes computes.
 */
#include "audio/io/mp3/mp3_frame_assembler_helper.h"

#include "audio/io/mp3/mp3_huffman_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mp3frames {

namespace {

// Code words of a tree: a negative entry -d reads a bit, 1 skipping the d
// entries of the 0 branch.
void Codes(const int16_t* tree, int at, const std::string& prefix, std::map<int, std::string>* out)
{
    // An entry of -3 at index 10 has its 0 branch at 11 and its 1 branch at 14; an entry of zero
    // or more is a leaf holding the pair value.
    if (tree[at] >= 0) {
        (*out)[tree[at]] = prefix;
        return;
    }
    Codes(tree, at + 1, prefix + "0", out);
    Codes(tree, at + 1 - tree[at], prefix + "1", out);
}

// The standard's long-band boundaries of the rows the tests use.
const int kLong44[23] = {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
const int kLong22[23] = {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};
const int kLong8[23] = {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576};

// The granule's region boundaries as the decoders take them.
void Regions(const Frame& f, const Granule& g, int* r1, int* r2)
{
    const int* bands = f.version == 3 ? kLong44 : SampleRate(f) == 8000 ? kLong8 : kLong22;
    // Window switching sends no region counts, so the first boundary is fixed and the second is
    // 576, which leaves the third region empty. Without it, the default counts 7 and 7 at 44100 Hz
    // give bands[8] = 36 and bands[16] = 162.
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
        // The code word covers magnitudes only: for -1 and 2 the key is 18, and sign bits 1 and 0
        // follow. A zero gets no sign bit, and at() throws for a pair the table lacks.
        w.PutCode(PairCodes(table).at(std::abs(x) << 4 | std::abs(y)));
        if (x)
            w.Put(x < 0, 1);
        if (y)
            w.Put(y < 0, 1);
    }
    return w;
}

} // namespace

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
    // The defaults give 144 * 320 * 1000 / 44100 = 1044 after rounding down, which agrees with the
    // padding bit Assemble leaves at 0.
    return (one ? 144 : 72) * (one ? mpeg1 : lsf)[f.bitrateIndex] * 1000 / SampleRate(f);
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
    // No scale factors are shared between granules, so the second granule carries its own.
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
            // Both branches write 22 bits, which keeps the side information at a fixed size: 17
            // bytes for MPEG-1 mono, 32 for stereo.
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
    // Granules follow each other with no byte alignment, so their bits are copied one at a time.
    BitWriter main;
    for (const BitWriter& d : data)
        for (size_t i = 0; i < d.Bits(); i++)
            main.Put((d.bytes_[i / 8] >> (7 - i % 8)) & 1, 1);
    frame.insert(frame.end(), main.bytes_.begin(), main.bytes_.end());
    // A failure here does not stop the function; resize then cuts the frame to length.
    EXPECT_LE(int(frame.size()), FrameBytes(f)) << "the main data does not fit the frame";
    frame.resize(size_t(FrameBytes(f)), f.stuffing);
    return frame;
}

std::vector<int> Lines(std::mt19937& random, int count, int limit, int zeroFrom)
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

Granule Window(std::mt19937& random, int type, bool mixed, int lineCount, int limit)
{
    Granule g;
    g.windowSwitching = type != 0;
    g.blockType = type;
    g.mixed = mixed;
    g.lines = Lines(random, lineCount, limit);
    return g;
}

} // namespace mp3frames
