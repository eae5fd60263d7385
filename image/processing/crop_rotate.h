#pragma once

// Cutting a window out of an image turned by a quarter turn, with a border
// where the window leaves the picture: letterboxing, padding, cropping and
// rotating frames. Destination first, source second.
//
// The rotated source R of a sw x sh source S is sw x sh at 0 and 180 degrees
// and sh x sw at 90 and 270; R(x, y) is S(x, y), S(y, sh - 1 - x),
// S(sw - 1 - x, sh - 1 - y) or S(sw - 1 - y, x). Destination pixel (i, j) is
// R(left + i, top + j) inside R and the border value outside it.

#include "image/processing/image_buffer.h"

struct LImageRotateSpec
{
    int32_t angle = 0; // degrees clockwise: 0, 90, 180 or 270
    int32_t left = 0;  // window in the rotated source's coordinates, right and bottom exclusive
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t fill0 = 0; // planar border values, set by CropRotatePlanarImage
    uint32_t fill1 = 0;
    uint32_t fill2 = 0;
};

// The largest size of aspect a:b inside a W x H box; 0 x 0 when any input is 0.
void FitImageAspect(int32_t a, int32_t b, int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height);

// 0 done, 2 failed. Packed formats 0, 1, 2, 3 and 5 on the processor (BGRA32
// on the GPU first when its pixels are in textures); NV12 on the GPU only.
int CropRotateImage(const LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src);
// The packed kernel, 1 to 4 bytes per pixel, zero borders.
void CropRotatePixels(LImageBuffer* dst, const LImageBuffer* src, const LImageRotateSpec* spec, int bytesPerPixel);
// I420, J420 (processor) and NV12 (GPU); borders 16 (J420 0) and 128, 128.
int CropRotatePlanarImage(LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src);
void CropRotatePlane8(const LImageRotateSpec* spec, uint8_t* dst, int32_t dstWidth, int64_t dstRowBytes,
                      int32_t dstHeight, const uint8_t* src, int32_t srcWidth, int64_t srcRowBytes, int32_t srcHeight,
                      int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t fill);
// Through the copy programs with an affine matrix; the window is stretched
// over the destination's size. False without an accelerator.
bool CropRotateImageGL(const LImageRotateSpec* spec, LImageBuffer* dst, const LImageBuffer* src);
