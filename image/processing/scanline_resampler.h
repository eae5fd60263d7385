#pragma once

// Integer line-by-line resampling of packed frames (formats 0 to 5) and of
// 8-bit planes: along each axis a midpoint stepper decides which source
// sample lands on which destination sample; samples between two landed ones
// are blended linearly when enlarging, and a sample emitted after skipped
// ones is blended between its neighbours when shrinking. Rows resample
// across first, then whole rows blend downwards with the same stepper.
// Run counters are full integers, so enlargements by 256 and more keep a
// linear ramp instead of wrapping.

#include "image/processing/image_buffer.h"

struct LResampleContext
{
    const uint8_t* stepWeights; // 256 entries: 0, then floor(255 / n)
};

// The process's step-weight table and a context over it.
const uint8_t* ResampleStepWeights();
LResampleContext DefaultResampleContext();

// floor((256 a + (b - a) w) / 256), w from 0 to 255.
inline uint8_t BlendSample(uint32_t a, uint32_t b, uint32_t w)
{
    return uint8_t((256 * a + b * w - a * w) >> 8);
}

void ResampleImage(LImageBuffer* dst, const LImageBuffer* src, const LResampleContext* context);
// dstLast and srcLast are the last sample indices (width - 1).
void ResampleRow32(const LResampleContext* context, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast,
                   int32_t srcLast);
void ResampleRow24(const LResampleContext* context, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast,
                   int32_t srcLast);
void ResampleRow565(const uint8_t* stepWeights, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast,
                    int32_t srcLast);
void ResampleRow1555(const uint8_t* stepWeights, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast,
                     int32_t srcLast);
void ResampleRow555(const uint8_t* stepWeights, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast,
                    int32_t srcLast);
void ResamplePlane(const LResampleContext* context, uint8_t* dst, int32_t dstWidth, int64_t dstRowBytes,
                   int32_t dstHeight, const uint8_t* src, int32_t srcWidth, int64_t srcRowBytes, int32_t srcHeight);
void ResampleRow8(const LResampleContext* context, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast,
                  int32_t srcLast);
void ResampleRowPair(const LResampleContext* context, uint8_t* dstRowA, uint8_t* dstRowB, const uint8_t* srcRowA,
                     const uint8_t* srcRowB, int32_t dstLast, int32_t srcLast);
// dst[k] = blend(rowA[k], rowB[k], weight); weight 127 gives (a + b) >> 1.
void BlendRows(uint8_t* dst, const uint8_t* rowA, const uint8_t* rowB, int32_t weight, int32_t byteCount);
