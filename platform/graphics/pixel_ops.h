#pragma once

// Pixel routines over plain memory (what the callers know as vImage calls).
// Each answers 0 when done, else an error code.

#include <cstddef>
#include <cstdint>

namespace platform {

struct PixelView
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    size_t rowBytes = 0;
};

enum PixelError : int
{
    kPixelOk = 0,
    kPixelInvalidSize = -21773,
    kPixelNullPointer = -21772
};

// Four 8-bit channels with alpha in byte `alphaIndex` (3 for RGBA/BGRA, 0 for ARGB).
int PremultiplyPixels(const PixelView& src, const PixelView& dst, int alphaIndex = 3);
int UnpremultiplyPixels(const PixelView& src, const PixelView& dst, int alphaIndex = 3);
// dst channel i = src channel map[i].
int PermutePixels(const PixelView& src, const PixelView& dst, const uint8_t map[4]);
// Three-byte pixels widened to four with a constant alpha at alphaIndex.
int ExpandRGB888(const PixelView& src, const PixelView& dst, uint8_t alpha, int alphaIndex);

inline uint8_t PremultiplyChannel(unsigned c, unsigned a)
{
    return uint8_t((c * a + 127) / 255);
}
inline uint8_t UnpremultiplyChannel(unsigned c, unsigned a)
{
    if (a == 0)
        return 0;
    unsigned v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}

// YpCbCr (8-bit, 4:2:0 planar) to and from four 8-bit channels. A generate call
// turns a matrix and a pixel range into a conversion; the converters take it.
// Chroma is the 2 x 2 average going down and replicated going up; an odd
// width or height is refused (kPixelInvalidSize), so callers take their
// integer path.
struct YpCbCrPixelRange
{
    int32_t ypBias, cbcrBias, ypRangeMax, cbcrRangeMax, ypMax, ypMin, cbcrMax, cbcrMin;
};
// R = yp Y' + crR Cr', G = yp Y' - crG Cr' - cbG Cb', B = yp Y' + cbB Cb'.
struct YpCbCrToARGBMatrix
{
    float yp, crR, crG, cbG, cbB;
};
// Y' = rYp R + gYp G + bYp B, Cb' = rCb R + gCb G + bCbRCr B, Cr' = bCbRCr R + gCr G + bCr B.
struct ARGBToYpCbCrMatrix
{
    float rYp, gYp, bYp, rCb, gCb, bCbRCr, gCr, bCr;
};
struct YpCbCrToARGBConversion
{
    YpCbCrToARGBMatrix matrix{};
    YpCbCrPixelRange range{};
};
struct ARGBToYpCbCrConversion
{
    ARGBToYpCbCrMatrix matrix{};
    YpCbCrPixelRange range{};
};

int GenerateYpCbCrToARGB(const YpCbCrToARGBMatrix* matrix, const YpCbCrPixelRange* range,
                         YpCbCrToARGBConversion* out);
int GenerateARGBToYpCbCr(const ARGBToYpCbCrMatrix* matrix, const YpCbCrPixelRange* range,
                         ARGBToYpCbCrConversion* out);
// Output channel i is ARGB channel map[i] (0 alpha, 1 red, 2 green, 3 blue); alpha is constant.
int Convert420ToARGB8888(const PixelView* y, const PixelView* cb, const PixelView* cr, const PixelView* dst,
                         const YpCbCrToARGBConversion* conversion, const uint8_t map[4], uint8_t alpha);
// ARGB channel i is input channel map[i].
int ConvertARGB8888To420(const PixelView* src, const PixelView* y, const PixelView* cb, const PixelView* cr,
                         const ARGBToYpCbCrConversion* conversion, const uint8_t map[4]);

using GenerateYpCbCrToARGBFn = decltype(&GenerateYpCbCrToARGB);
using GenerateARGBToYpCbCrFn = decltype(&GenerateARGBToYpCbCr);
using Convert420ToARGB8888Fn = decltype(&Convert420ToARGB8888);
using ConvertARGB8888To420Fn = decltype(&ConvertARGB8888To420);

// The routines by the names video code looks them up under; null for other names.
void* FindPixelRoutine(const char* name);

} // namespace platform
