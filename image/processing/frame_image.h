#pragma once

// Operations the frame pipeline does on images beyond the image type itself:
// flattening transparency onto opaque black, the RGB <-> NV12 draws and the
// aspect fit of a draw. Move, exchange and format conversion are members of
// LImageBuffer.

#include "image/processing/image_buffer.h"

// Whether a pixel format carries alpha (0, 3, 5 and 7).
bool FormatHasAlpha(int32_t pixelFormat);

// Composites the image onto opaque black in place: 0 when done or when its
// format has no alpha, 2 when the image is not usable or cannot be
// flattened (RGB10A2 in memory). A texture is blended on the graphics
// processor and replaced only after the draw succeeded.
uint32_t FlattenAlpha(LImageBuffer* image);

// The vertex rectangle (x0, y0, x1, y1) that fits a w x h source into a
// W x H target keeping its aspect, with bars where it does not reach.
void FitQuadRect(int32_t w, int32_t h, int32_t W, int32_t H, double out[4]);

// BGRA32 into NV12 through the BT.601 studio-range matrix (dst's own
// format when valid, else NV12 at src's size rounded up to even), and back.
bool ConvertRgbToNv12(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertNv12ToRgb(LImageBuffer* dst, const LImageBuffer* src);
// dst becomes a texture image holding src's pixels in src's context.
bool ShareTexture(LImageBuffer* dst, const LImageBuffer* src);
