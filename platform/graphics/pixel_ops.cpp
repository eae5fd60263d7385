#include "platform/graphics/pixel_ops.h"

namespace platform {

namespace {

int Check(const PixelView& src, const PixelView& dst, int srcBytes, int dstBytes)
{
    if (!src.data || !dst.data)
        return kPixelNullPointer;
    if (src.width <= 0 || src.height <= 0 || dst.width < src.width || dst.height < src.height ||
        src.rowBytes < size_t(src.width) * srcBytes || dst.rowBytes < size_t(dst.width) * dstBytes)
        return kPixelInvalidSize;
    return kPixelOk;
}

template <typename F> int ForEach4(const PixelView& src, const PixelView& dst, F f)
{
    if (int e = Check(src, dst, 4, 4))
        return e;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* s = src.data + y * src.rowBytes;
        uint8_t* d = dst.data + y * dst.rowBytes;
        for (int x = 0; x < src.width; ++x, s += 4, d += 4)
            f(s, d);
    }
    return kPixelOk;
}

} // namespace

int PremultiplyPixels(const PixelView& src, const PixelView& dst, int ai)
{
    return ForEach4(src, dst, [ai](const uint8_t* s, uint8_t* d) {
        unsigned a = s[ai];
        for (int i = 0; i < 4; ++i)
            d[i] = i == ai ? uint8_t(a) : PremultiplyChannel(s[i], a);
    });
}

int UnpremultiplyPixels(const PixelView& src, const PixelView& dst, int ai)
{
    return ForEach4(src, dst, [ai](const uint8_t* s, uint8_t* d) {
        unsigned a = s[ai];
        for (int i = 0; i < 4; ++i)
            d[i] = i == ai ? uint8_t(a) : UnpremultiplyChannel(s[i], a);
    });
}

int PermutePixels(const PixelView& src, const PixelView& dst, const uint8_t map[4])
{
    for (int i = 0; i < 4; ++i)
        if (map[i] > 3)
            return kPixelInvalidSize;
    return ForEach4(src, dst, [map](const uint8_t* s, uint8_t* d) {
        uint8_t t[4] = {s[map[0]], s[map[1]], s[map[2]], s[map[3]]};
        for (int i = 0; i < 4; ++i)
            d[i] = t[i];
    });
}

int ExpandRGB888(const PixelView& src, const PixelView& dst, uint8_t alpha, int alphaIndex)
{
    if (int e = Check(src, dst, 3, 4))
        return e;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* s = src.data + y * src.rowBytes;
        uint8_t* d = dst.data + y * dst.rowBytes;
        for (int x = 0; x < src.width; ++x, s += 3, d += 4) {
            int k = 0;
            for (int i = 0; i < 4; ++i)
                d[i] = i == alphaIndex ? alpha : s[k++];
        }
    }
    return kPixelOk;
}

} // namespace platform
