#pragma once

// The FLAC frame encoder: one block of integer samples to one frame. Narrow
// by design: fixed 4,096-frame blocks, constant subframes for a channel of
// one value and otherwise fixed-predictor or LPC subframes (14-bit
// coefficients), the residual in 1 to 16 Rice partitions. The compression
// level does the reference encoder's search at that level: 0 to 2 the fixed
// predictors only, 3 LPC up to order 6, 4 up to order 8; the stereo decision
// at 1, 2 and 4 and up; and it picks the Rice parameter rule.
// A short last block keeps its true length (block-size code 7), so no
// decoder plays padding.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int64_t kFlacEncodeBlock = 4096;
constexpr int kFlacMaxLpcOrder = 32;
constexpr uint8_t kFlacRiceEscape = 15;

// MSB-first bit writer over a buffer sized once.
struct FlacBitWriter32
{
    std::vector<uint8_t> bytes;
    size_t used = 0;    // whole bytes stored
    uint64_t acc = 0;   // pending bits, the low accBits of it
    uint32_t accBits = 0;
    bool overflow = false;

    void Reset();
    // Moves the whole bytes of the pending bits into bytes.
    void Flush();
    // Zero bits up to the next byte boundary, then Flush.
    void Align();
};

// Appends the low n bits of value, most significant first; n above 32 writes nothing.
void FlacPutBits(FlacBitWriter32& w, uint32_t value, uint32_t n);

uint8_t FlacCrc8(const uint8_t* bytes, size_t count);
uint16_t FlacCrc16(const uint8_t* bytes, size_t count);

// The Rice parameter for the folded residuals folded[first..end); 15 or
// more means the partition is escaped.
uint8_t FlacChooseRiceParameter(uint8_t level, const uint32_t* folded, int64_t first, int64_t end);

// What the last frame chose, for callers that look inside.
struct FlacSubframeChoice
{
    uint8_t type = 0;  // 0 constant, 1 verbatim, 3 LPC
    uint8_t order = 0;
    uint8_t shift = 0;
    uint8_t bits = 0;  // subframe bits per sample
    uint8_t partitionOrder = 0;
    uint8_t rice[16] = {};
};

struct FlacEncoderState
{
    uint8_t level = 2;
    uint8_t channels = 1;
    uint8_t bitsPerSample = 16;
    uint8_t assignment = 0; // of the last frame: 0 independent, 3 mid/side
    int64_t firstSample = 0;
    uint32_t frameSize = 0; // bytes of the last frame
    FlacBitWriter32 writer;
    std::vector<int32_t> channel;
    std::vector<uint32_t> folded;
    std::vector<double> windowed;
    std::vector<double> samples;   // the channel as doubles, for exact prediction
    std::vector<uint32_t> trial;   // folded residual of an order under trial
    double autoc[kFlacMaxLpcOrder + 1] = {};
    double lpc[kFlacMaxLpcOrder + 1][kFlacMaxLpcOrder + 1] = {};
    double lpcError[kFlacMaxLpcOrder + 1] = {}; // prediction error after each order
    int32_t quantised[kFlacMaxLpcOrder + 1] = {};
    // Tapers per power-of-two block size 16 << i; the last slot serves every
    // other size and is recomputed each time.
    std::vector<double> window[13];
    // The tapers and the ones between them for blocks of wholeWindowLength.
    std::vector<double> wholeWindow;
    int64_t wholeWindowLength = -1;
    FlacSubframeChoice choice[8];
};

// Allocates every work buffer for blocks of up to kFlacEncodeBlock frames.
// Channels 1..8, bits 16 or 24 (the frame header takes both from STREAMINFO).
void InitFlacEncoderState(FlacEncoderState* state, uint8_t channels, uint8_t bitsPerSample, uint8_t level);

// Encodes frames (1..kFlacEncodeBlock) channel-interleaved integers into
// state->writer.bytes[0..frameSize). The block may be changed (mid/side).
// firstSample is the number of frames encoded before, a multiple of the block.
void EncodeFlacFrameBytes(FlacEncoderState* state, int32_t* block, int64_t firstSample, int64_t frames);
