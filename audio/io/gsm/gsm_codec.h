#pragma once

// GSM 06.10 full-rate speech (RPE-LTP, 160 samples of 8000 Hz per 260-bit
// frame) on float samples. The tables, parameters and bit allocation are the
// standard's, so every frame is a valid one; the fixed-point arithmetic is our
// own (full 2^19 input scale, no 13-bit cut, exact divisions, 32-bit sums) and
// wraps where the standard saturates. Wrapping is done on unsigned values of
// the stated width, never by signed overflow.

#include <cstdint>

constexpr int kGsmFrameSamples = 160;
constexpr int kGsmFrameBytes = 33;    // the ".gsm" framing, signature 0xD first
constexpr int kGsmBlockSamples = 320; // the WAV framing: two frames in a block
constexpr int kGsmBlockBytes = 65;
constexpr int kGsmParamCount = 76;

// LARc[0..7], then per sub-frame Nc, bc, Mc, xmaxc, xMc[0..12].
struct GsmFrameParams
{
    uint16_t LARc[8];
    struct SubFrame
    {
        uint16_t Nc;
        uint16_t bc;
        uint16_t Mc;
        uint16_t xmaxc;
        uint16_t xMc[13];
    } sub[4];
};

struct GsmDecoderState
{
    int16_t LARpp[8];
    int32_t deemphasis; // the de-emphasis filter's last output, a 16-bit value
    int16_t drp[280]; // 0-119 history, 120-279 the frame being decoded
    int16_t v[9];
    int16_t nrp;

    void Reset();
};

struct GsmEncoderState
{
    int16_t LARpp[8];
    int32_t previousCompensated; // s1[k - 1]
    int16_t dp[280];             // reconstructed residual, laid out as drp
    int32_t previousInput;       // s[k - 1]
    int32_t offsetAccumulator;
    int16_t u[8];

    void Reset();
};

// Both fill out or read in whole frames of kGsmFrameSamples floats.
void GsmDecodeParams(GsmDecoderState& state, const GsmFrameParams& params, float* out);
void GsmEncodeParams(GsmEncoderState& state, const float* in, GsmFrameParams& params);

// The 33-byte frame, most significant bit first.
void GsmPackFrame(const GsmFrameParams& params, uint8_t out[kGsmFrameBytes]);
void GsmUnpackFrame(const uint8_t in[kGsmFrameBytes], GsmFrameParams& params);
// The 65-byte block of two frames, least significant bit first.
void GsmPackBlock(const GsmFrameParams& first, const GsmFrameParams& second, uint8_t out[kGsmBlockBytes]);
void GsmUnpackBlock(const uint8_t in[kGsmBlockBytes], GsmFrameParams& first, GsmFrameParams& second);

// The excitation value of one RPE pulse for a block maximum code.
int32_t GsmExcitation(uint16_t xmaxc, uint16_t xMc);
