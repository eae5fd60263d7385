#pragma once

// Dialogic 4-bit ADPCM ("VOX") in our scaling: the predictor runs 128 times
// larger than the usual 12-bit signal and leaks 1/64 of itself every sample,
// so a sample is predictor / 131072 (a 12-bit value v plays as v / 1024).
// Encoder and decoder run the same predictor and stay in step.

#include <cstdint>

constexpr int kVoxStepCount = 49;
constexpr float kVoxScale = 131072.0f;
// The peak bound VOX streams report (2^21).
constexpr float kVoxPeakBound = 2097152.0f;

extern const int16_t kVoxStepSizes[kVoxStepCount];

// The difference of code c: +-16 x (2 x (c & 7) + 1), negative when bit 8 is set.
int32_t VoxDifference(uint8_t code);

struct VoxAdpcmState
{
    int32_t stepIndex = 0;
    int32_t predictor = 0;

    // Decodes the low four bits of code into a sample.
    float Decode(uint8_t code);
    // Encodes one sample to its four-bit code and moves the state with it.
    uint8_t Encode(float sample);
};
