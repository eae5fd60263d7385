#pragma once

// Fractions with bounded terms (aspect ratios, frame rates) and the plain
// growable buffer the media code shares.

#include <cstdint>

// A fraction close to a/b whose terms do not exceed max (at most 2^32 - 1):
// a/b in lowest terms when they fit, else the last continued-fraction
// convergent that fits (no semiconvergents). b = 0 gives 0/1; a/1 with a
// above max gives 1/0.
void ReduceRational(uint64_t a, uint64_t b, uint64_t max, uint32_t* num, uint32_t* den);

// A block and the size asked for it; 16 bytes more are always allocated, so
// readers that look a little past the end stay inside.
struct LPlainBuffer
{
    void* data = nullptr;
    uint64_t size = 0;
};

// Frees the old block (its contents are not kept) and allocates size + 16
// bytes; stores size and answers the block, or null when there is no memory
// (the size is stored all the same).
void* ReallocPlainBuffer(LPlainBuffer* buffer, uint64_t size);
void FreePlainBuffer(LPlainBuffer* buffer);

// A ratio of two terms, such as a display aspect; 0/0 when unknown.
struct LRational
{
    int32_t num = 0;
    int32_t den = 0;

    // The fraction of DoubleToRational below.
    void SetFromDouble(double value);
};

// The fraction nearest x with terms of at most 1,001,000: x is scaled by
// 2^(61 - e), e its binary exponent (0 for |x| below 2), and reduced. NaN
// gives 0/0, an infinity or an integer part above 1,001,000 +-1/0.
void DoubleToRational(LRational* out, double x);
