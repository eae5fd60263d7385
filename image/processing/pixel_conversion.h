#pragma once

// Conversion of one image's pixels into another image of the same size and
// another pixel format, through one constant 14 x 14 table of cells indexed by
// source and destination format. The diagonal is the same-format copy.

#include "image/processing/image_buffer.h"

using LImageConvertFunction = bool (*)(LImageBuffer* destination, const LImageBuffer* source);

// Null where no direct cell exists; both indexes must lie in 0 to 13.
LImageConvertFunction LookUpImageConversion(int32_t sourceFormat, int32_t destinationFormat);

// Converts src into dst (already given its format and storage, same size):
// the direct cell, else two steps through a BGRA32 image (never from RGB10A2,
// NV12 or the indexed formats). False when no path exists or a cell fails.
bool ConvertImage(LImageBuffer* dst, const LImageBuffer* src);

// The YCbCr cells the video code also calls directly.
bool ConvertYUY2ToI420(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertI420ToYUY2(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertI420ToJ420(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertJ420ToI420(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertI420ToNV12(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertNV12ToI420(LImageBuffer* dst, const LImageBuffer* src);
// The fast 4:2:0 paths (BT.709 above 921,599 pixels, else BT.601); false when
// they decline, and the integer path then converts the whole image.
bool ConvertBGRA32ToYCbCr420Fast(LImageBuffer* dst, const LImageBuffer* src);
bool ConvertYCbCr420ToBGRA32Fast(LImageBuffer* dst, const LImageBuffer* src);

// The channel model of the packed cells (formats 0 to 6): a colour 0xAARRGGBB
// read with 5- and 6-bit fields widened by bit replication, and written with
// narrowing that keeps the high bits (XRGB1555 keeps the destination's bit 15).
uint32_t ReadPackedPixel(int32_t format, const uint8_t* pixel);
void WritePackedPixel(int32_t format, uint8_t* pixel, uint32_t colour);

// The cells between the packed RGB formats and YUY2, I420 and J420, by format.
bool ConvertPackedToYUY2(LImageBuffer* dst, const LImageBuffer* src, int32_t sourceFormat);
bool ConvertPackedTo420(LImageBuffer* dst, const LImageBuffer* src, int32_t sourceFormat, bool fullRange);
bool ConvertYUY2ToPacked(LImageBuffer* dst, const LImageBuffer* src, int32_t destinationFormat);
bool Convert420ToPacked(LImageBuffer* dst, const LImageBuffer* src, int32_t destinationFormat,
                        bool fullRange);

// Splits `pairs` byte pairs into the even and the odd bytes (vectorised where
// the processor has SSE2; the same result at every alignment).
void DeinterleaveBytes(const uint8_t* source, uint8_t* even, uint8_t* odd, size_t pairs);
