#pragma once

// The 8-wide transform of LFFT, built for processors with AVX2 and FMA only
// (fft_avx2.cpp is compiled with those instructions; nothing else is).

#include <cstdint>

namespace fft_avx2 {

// Twiddles laid out for sequential reads. stage[g] is the twiddle of group g
// at any radix-2 stage (groups use the prefix of one table); tail holds, per
// middle index b of an 8-element block, seven 8-lane vectors: the twiddles of
// the last three stages for the eight blocks that one 8 x 8 transpose covers.
struct Tables
{
    uint64_t order = 0;
    const float* stageRe = nullptr;
    const float* stageIm = nullptr;
    const float* tailRe = nullptr;
    const float* tailIm = nullptr;
};

constexpr uint64_t kMinOrder = 6;
constexpr uint64_t kTailSlots = 7;

// True when the processor and the system run AVX2 and FMA code.
bool Available();

// Natural order in and out, forward scaled by 1/n; order >= kMinOrder.
void Transform(float* re, float* im, const Tables& tables, bool inverse);

} // namespace fft_avx2
