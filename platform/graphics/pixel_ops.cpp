/*
 * Converts pixel buffers between channel orders, alpha forms and planar YpCbCr. The routines check
 * pointers and sizes before writing and report a status code. The four-byte conversions share
 * ForEach4, which does the checking and walks the rows. For YpCbCr, a Generate call first
 * validates the range and fills a conversion record, which the matching 420 routine then reads;
 * FindPixelRoutine offers these four by name.
 */
#include "platform/graphics/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The destination may be larger than the source, and rows may carry padding: ten pixels of four
// bytes need at least 40 bytes per row. Null pointers are reported before bad sizes.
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
    // Relies on kPixelOk being zero, so that any other code ends the call before a pixel is
    // touched.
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

// Alpha sits at index ai and is copied unchanged. It is read before the loop writes, so the same
// view can serve as source and destination.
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

// map[i] names the source channel that goes to destination channel i, so {3, 2, 1, 0} reverses the
// pixel.
int PermutePixels(const PixelView& src, const PixelView& dst, const uint8_t map[4])
{
    for (int i = 0; i < 4; ++i)
        if (map[i] > 3)
            return kPixelInvalidSize;
    return ForEach4(src, dst, [map](const uint8_t* s, uint8_t* d) {
        // The copy lets a buffer be permuted in place; writing straight to d would overwrite
        // channels still to be read.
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
            // k moves on just for colour channels: source 10, 20, 30 with alpha 255 at index 0
            // becomes 255, 10, 20, 30.
            for (int i = 0; i < 4; ++i)
                d[i] = i == alphaIndex ? alpha : s[k++];
        }
    }
    return kPixelOk;
}

namespace {

uint8_t ClampByte(double v, int lo = 0, int hi = 255)
{
    long r = std::lround(v);
    // Clamps before narrowing, since the cast alone would wrap 300 to 44.
    return uint8_t(std::clamp<long>(r, lo, hi));
}

// The two range maxima are divisors in Convert420ToARGB8888, and std::clamp in ClampByte requires
// a minimum no greater than the maximum.
bool ValidRange(const YpCbCrPixelRange& r)
{
    return r.ypRangeMax > 0 && r.cbcrRangeMax > 0 && r.ypMin <= r.ypMax && r.cbcrMin <= r.cbcrMax;
}

// Serves both directions, with rgb as the source or the destination. The RGB view sets the size,
// which must be even both ways because one chroma sample covers a block of two by two pixels.
int CheckPlanes(const PixelView* y, const PixelView* cb, const PixelView* cr, const PixelView* rgb)
{
    if (!y || !cb || !cr || !rgb || !y->data || !cb->data || !cr->data || !rgb->data)
        return kPixelNullPointer;
    const int w = rgb->width, h = rgb->height;
    if (w <= 0 || h <= 0 || (w & 1) || (h & 1) || y->width < w || y->height < h || cb->width < w / 2 ||
        cb->height < h / 2 || cr->width < w / 2 || cr->height < h / 2 || rgb->rowBytes < size_t(w) * 4 ||
        y->rowBytes < size_t(w) || cb->rowBytes < size_t(w / 2) || cr->rowBytes < size_t(w / 2))
        return kPixelInvalidSize;
    return kPixelOk;
}

} // namespace

// Copies matrix and range into the record, so the caller's structures need not outlive the call.
// On an error the record is left as it was.
int GenerateYpCbCrToARGB(const YpCbCrToARGBMatrix* matrix, const YpCbCrPixelRange* range,
                         YpCbCrToARGBConversion* out)
{
    if (!matrix || !range || !out)
        return kPixelNullPointer;
    if (!ValidRange(*range))
        return kPixelInvalidSize;
    out->matrix = *matrix;
    out->range = *range;
    return kPixelOk;
}

int GenerateARGBToYpCbCr(const ARGBToYpCbCrMatrix* matrix, const YpCbCrPixelRange* range,
                         ARGBToYpCbCrConversion* out)
{
    if (!matrix || !range || !out)
        return kPixelNullPointer;
    if (!ValidRange(*range))
        return kPixelInvalidSize;
    out->matrix = *matrix;
    out->range = *range;
    return kPixelOk;
}

// map[i] picks from alpha, red, green, blue (0 to 3) for destination byte i, so {3, 2, 1, 0}
// writes blue first and alpha last. The alpha byte is the same for the whole image.
int Convert420ToARGB8888(const PixelView* y, const PixelView* cb, const PixelView* cr, const PixelView* dst,
                         const YpCbCrToARGBConversion* c, const uint8_t map[4], uint8_t alpha)
{
    if (!c || !map)
        return kPixelNullPointer;
    if (int e = CheckPlanes(y, cb, cr, dst))
        return e;
    const YpCbCrToARGBMatrix& m = c->matrix;
    const YpCbCrPixelRange& r = c->range;
    for (int row = 0; row < dst->height; ++row) {
        const uint8_t* yp = y->data + row * y->rowBytes;
        const uint8_t* cbp = cb->data + (row / 2) * cb->rowBytes;
        const uint8_t* crp = cr->data + (row / 2) * cr->rowBytes;
        uint8_t* d = dst->data + row * dst->rowBytes;
        for (int x = 0; x < dst->width; ++x, d += 4) {
            // Bias and range bring the byte to a fraction: with bias 16 and range 219, 235 gives
            // 1.0.
            double Y = (yp[x] - r.ypBias) / double(r.ypRangeMax);
            // Halving the column repeats a chroma sample without blending: columns 0 and 1 both
            // read sample 0.
            double Cb = (cbp[x / 2] - r.cbcrBias) / double(r.cbcrRangeMax);
            double Cr = (crp[x / 2] - r.cbcrBias) / double(r.cbcrRangeMax);
            // The green terms are subtracted, so the matrix holds crG and cbG as positive amounts.
            uint8_t argb[4] = {alpha, ClampByte((m.yp * Y + m.crR * Cr) * 255),
                               ClampByte((m.yp * Y - m.crG * Cr - m.cbG * Cb) * 255),
                               ClampByte((m.yp * Y + m.cbB * Cb) * 255)};
            for (int i = 0; i < 4; ++i)
                d[i] = argb[map[i] & 3];
        }
    }
    return kPixelOk;
}

// Here the map is read the other way round from Convert420ToARGB8888: map[1], map[2] and map[3]
// are the positions of red, green and blue in the source pixel. For bytes stored red, green, blue,
// alpha, the other routine takes {1, 2, 3, 0} and this one {3, 0, 1, 2}. Alpha is not read.
int ConvertARGB8888To420(const PixelView* src, const PixelView* y, const PixelView* cb, const PixelView* cr,
                         const ARGBToYpCbCrConversion* c, const uint8_t map[4])
{
    if (!c || !map)
        return kPixelNullPointer;
    if (int e = CheckPlanes(y, cb, cr, src))
        return e;
    const ARGBToYpCbCrMatrix& m = c->matrix;
    const YpCbCrPixelRange& r = c->range;
    for (int row = 0; row < src->height; row += 2)
        for (int x = 0; x < src->width; x += 2) {
            double sumCb = 0, sumCr = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* s = src->data + (row + dy) * src->rowBytes + size_t(x + dx) * 4;
                    double R = s[map[1] & 3] / 255.0, G = s[map[2] & 3] / 255.0, B = s[map[3] & 3] / 255.0;
                    double Y = m.rYp * R + m.gYp * G + m.bYp * B;
                    // Luma is written for each of the four pixels, while chroma is summed over the
                    // block.
                    y->data[(row + dy) * y->rowBytes + x + dx] =
                        ClampByte(Y * r.ypRangeMax + r.ypBias, r.ypMin, r.ypMax);
                    sumCb += m.rCb * R + m.gCb * G + m.bCbRCr * B;
                    sumCr += m.bCbRCr * R + m.gCr * G + m.bCr * B;
                }
            // Averages before rounding, so the error of rounding enters once: a sum of 2.0 with
            // range 224 and bias 128 gives 0.5 * 224 + 128 = 240.
            cb->data[(row / 2) * cb->rowBytes + x / 2] =
                ClampByte(sumCb / 4 * r.cbcrRangeMax + r.cbcrBias, r.cbcrMin, r.cbcrMax);
            cr->data[(row / 2) * cr->rowBytes + x / 2] =
                ClampByte(sumCr / 4 * r.cbcrRangeMax + r.cbcrBias, r.cbcrMin, r.cbcrMax);
        }
    return kPixelOk;
}

// The match is exact and case-sensitive; a null or unknown name gives null. The routines differ in
// signature, so the caller must cast the pointer back to the right type before calling.
void* FindPixelRoutine(const char* name)
{
    if (!name)
        return nullptr;
    struct Entry
    {
        const char* name;
        void* routine;
    };
    static const Entry table[] = {
        {"vImageConvert_420Yp8_Cb8_Cr8ToARGB8888", reinterpret_cast<void*>(&Convert420ToARGB8888)},
        {"vImageConvert_YpCbCrToARGB_GenerateConversion", reinterpret_cast<void*>(&GenerateYpCbCrToARGB)},
        {"vImageConvert_ARGB8888To420Yp8_Cb8_Cr8", reinterpret_cast<void*>(&ConvertARGB8888To420)},
        {"vImageConvert_ARGBToYpCbCr_GenerateConversion", reinterpret_cast<void*>(&GenerateARGBToYpCbCr)},
    };
    for (const Entry& e : table)
        if (std::strcmp(e.name, name) == 0)
            return e.routine;
    return nullptr;
}

} // namespace platform
