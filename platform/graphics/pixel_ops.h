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

} // namespace platform
