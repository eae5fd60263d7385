#pragma once

// The layer III synthesis kernels eight floats (four doubles) wide, built
// for AVX alone (no FMA: each lane does the scalar path's multiplications
// and additions in its order, so the samples are the same bit for bit).
// Only called where Available() says the processor has AVX.

#include <cstdint>

namespace mp3_avx {

bool Available();

// The distinct matrixing rows of slots 0..15 of a granule, four slots at a
// time: samples[slot * 32 + k] in, rows[slot][32] out (x 2^19, rows 16..31
// negated as the scalar path has them). factors are the DCT's halving
// factors by level.
void DistinctRows16(const float* samples, float (*rows)[32], const double (*factors)[16]);

// One slot's 32 window sums per channel from the newest matrixing vectors
// (right null for one channel), truncated to int32 (held to its range) and
// written interleaved by channel.
void Window(const float* left, const float* right, const float* window, int32_t* out);

// The 18 distinct long IMDCT outputs of one subband: d[r] = sum over k of
// x[k] byK[k * 24 + r], k ascending.
void Imdct36Distinct(const float* x, const float* byK, float* d);

} // namespace mp3_avx
