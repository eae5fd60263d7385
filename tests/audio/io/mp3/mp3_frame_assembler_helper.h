#pragma once

// Layer III frames assembled bit by bit for the tests: side information,
// scale factors and Huffman pairs by the standard's tables (the codes read
// off the code trees), so a test can write what no encoder writes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace mp3frames {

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

// The code words of big-value table 5, 7 or 13 by value (x << 4 | y).
const std::map<int, std::string>& PairCodes(int table);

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

int SampleRate(const Frame& f);
int FrameBytes(const Frame& f);

// The frame's bytes: header (no CRC), side information, main data from
// main_data_begin 0, the rest of the frame filled with f.stuffing.
std::vector<uint8_t> Assemble(const Frame& f);

// Values of 0..limit in arrival order with a slope, so the sound is not
// noise alone; zero from zeroFrom on.
std::vector<int> Lines(std::mt19937& random, int count, int limit, int zeroFrom = 1 << 30);

// A granule of one window type (0 long, 1 start, 2 short, 3 stop).
Granule Window(std::mt19937& random, int type, bool mixed, int lineCount, int limit);

} // namespace mp3frames
