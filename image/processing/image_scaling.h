#pragma once

// Scaling one image into another (destination first, source second). The
// smooth scale runs a two-pass separable filter on the GPU when the pixels
// live in textures, else our own separable scaler, the canvas or libswscale
// with its bicubic flag; the fast scale a single copy pass on the GPU, else
// the same processor routes with the bilinear flag. Any GPU failure falls
// back to the processor.

#include "image/processing/image_buffer.h"

#include <vector>

struct LGLUniformVector;

// Vectors of four floats handed to the separable filter program as one array:
// 0 input width, height, 1 / weight sum; 1 the reciprocals of the size; 2 the
// NV12 chroma size and its reciprocals; 3 to 29 the tap records {offset x,
// offset y, weight, 0}, offsets in fractions of the input size.
struct LFilterTapBlock
{
    static constexpr int kVectors = 30;
    static constexpr int kFirstTap = 3;
    static constexpr int kMaxRecords = 27;
    float v[kVectors][4];
};

// Tap records of n source samples to m destination samples along one axis:
// cubic weights k(|d| / s), s = max(1, n / m), taken in pairs so that one
// linear texture read stands for two taps; at most 27 records.
void BuildFilterTaps(LFilterTapBlock* block, float* weightSum, int32_t n, int32_t m, bool horizontal);
void AppendUniformArray(std::vector<LGLUniformVector>* list, const float values[120]);

void ScaleImageQuality(LImageBuffer* dst, const LImageBuffer* src);
// Source and destination formats must be equal; an I420 texture image comes
// out of the GPU route in NV12.
bool ScaleImageFast(LImageBuffer* dst, const LImageBuffer* src);
// Both BGRA32: the separable scaler; otherwise drawn on a canvas and written
// back in the destination's own format (packed formats 0 to 6).
bool ScaleImageByPainting(LImageBuffer* dst, const LImageBuffer* src);
// Our own separable filtering scaler (cubic weights, widened when shrinking):
// two BGRA32 images, or the three planes of I420 and J420 images. Equal sizes copy.
bool ScaleImageVImage(LImageBuffer* dst, const LImageBuffer* src);
bool ScalePlanarImageVImage(LImageBuffer* dst, const LImageBuffer* src);
// I420 and J420: the separable scaler, else libswscale (bicubic).
bool ScalePlanarImage(LImageBuffer* dst, const LImageBuffer* src);
// libswscale with a context of its own for this call; I420 and J420 only
// (the formats with three plane cursors). False when libswscale is missing.
bool ScaleImageSwscale(LImageBuffer* dst, const LImageBuffer* src, uint32_t flags);

// One axis-separable pass pair over interleaved 8-bit samples (channels per
// pixel); the kernel the processor scaler and its tests share.
bool ScaleSamples8(uint8_t* dst, int32_t dw, int32_t dh, uint64_t dstStride, const uint8_t* src, int32_t sw,
                   int32_t sh, uint64_t srcStride, int channels);
