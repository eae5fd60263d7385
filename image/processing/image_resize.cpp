/*
 * Resamples one picture into another and copies a clipped rectangle between pictures. Resizing
 * rebuilds the destination first, then either hands the pixels to the smooth scaler or picks the
 * nearest source pixel through precomputed column and row tables. Region copying needs an existing
 * destination; rows of equal format move as bytes, while differing formats pass pixel by pixel
 * through 8-bit R, G, B, A. Neither operation reports failure, and a copy that stops early keeps
 * the rows already written.
 */
#include "image/processing/image_resize.h"

#include "core/threads/task_context.h"
#include "image/processing/image_scaling.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Bytes of a packed pixel (formats 0 to 7); 0 for the others.
int BytesOf(int32_t format)
{
    return format >= kPixelFormatBGRA32 && format <= kPixelFormatRGB10A2 ? LImageFormat::BitsPerPixel(format) / 8 : 0;
}

uint32_t MicrosecondsNow()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return uint32_t(now.tv_sec) * 1000000u + uint32_t(now.tv_usec); // wraps; differences stay right
}

inline uint8_t Widen5(uint32_t v)
{
    // Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31 gives 248 | 7
    // = 255 and 16 gives 128 | 4 = 132. The input must not exceed 31.
    return uint8_t((v << 3) | (v >> 2));
}

void EmptyImage(LImageBuffer& image)
{
    // The aspect ratio is saved first because the fresh format below resets it to 1:1.
    const int32_t num = image.format.aspectNumerator, den = image.format.aspectDenominator;
    image.SetStore(nullptr);
    image.format = LImageFormat{};
    image.format.aspectNumerator = num, image.format.aspectDenominator = den;
    image.strides[0] = image.strides[1] = image.strides[2] = 0;
}

} // namespace

// Turns the microseconds one row took into the number of rows that fill about a tenth of a second:
// 250 gives 400. The result is at least 1, since the caller subtracts 1 from it and an unsigned 0
// would wrap.
uint32_t RegionCopyRowsPerTest(uint32_t t)
{
    if (t == 0)
        return 100000;
    return std::max<uint32_t>(1, 100000 / t);
}

void WidenPixel(int32_t format, const uint8_t* p, uint8_t rgba[4])
{
    // Read for every format, so p needs two readable bytes even where the word goes unused. The
    // low byte comes first.
    const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    switch (format) {
    case kPixelFormatBGRA32:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        break;
    case kPixelFormatBGR24:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = 255;
        break;
    case kPixelFormatRGB565: {
        const uint32_t g = (word >> 5) & 63;
        rgba[0] = Widen5(word >> 11), rgba[1] = uint8_t((g << 2) | (g >> 4)), rgba[2] = Widen5(word & 31);
        rgba[3] = 255;
        break;
    }
    case kPixelFormatARGB1555:
    case kPixelFormatXRGB1555:
        rgba[0] = Widen5((word >> 10) & 31), rgba[1] = Widen5((word >> 5) & 31), rgba[2] = Widen5(word & 31);
        // The single alpha bit becomes 0 or 255; XRGB1555 is opaque whatever its top bit holds.
        rgba[3] = format == kPixelFormatXRGB1555 || (word & 0x8000) ? 255 : 0;
        break;
    case kPixelFormatRGBA32:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = p[3];
        break;
    case kPixelFormatRGB24:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255;
        break;
    // Formats without a case, RGB10A2 among them, come out as opaque black.
    default:
        rgba[0] = rgba[1] = rgba[2] = 0, rgba[3] = 255;
        break;
    }
}

// Inverse of WidenPixel. Narrow formats drop the low bits without rounding, so a widened 5-bit
// value returns unchanged: 16 becomes 132, and 132 >> 3 is 16.
void PackPixel(int32_t format, const uint8_t c[4], uint8_t* p)
{
    uint32_t word = 0;
    switch (format) {
    case kPixelFormatBGRA32:
        p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = c[3];
        return;
    case kPixelFormatBGR24:
        p[0] = c[2], p[1] = c[1], p[2] = c[0];
        return;
    case kPixelFormatRGBA32:
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = c[3];
        return;
    case kPixelFormatRGB24:
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
        return;
    case kPixelFormatRGB565:
        word = uint32_t(c[0] >> 3) << 11 | uint32_t(c[1] >> 2) << 5 | uint32_t(c[2] >> 3);
        break;
    case kPixelFormatARGB1555:
        // Alpha keeps only its top bit, so 128 and above is opaque and 127 and below is
        // transparent.
        word = uint32_t(c[3] >> 7) << 15 | uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 3);
        break;
    case kPixelFormatXRGB1555:
        word = 0x8000u | uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 3);
        break;
    default:
        return;
    }
    p[0] = uint8_t(word), p[1] = uint8_t(word >> 8);
}

// Source and destination must be different images, because the destination is recreated before the
// source is read. Mode 1 is the smooth scale, mode 0 the nearest pixel; other modes give a cleared
// picture.
void ResizeImage(LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height, uint32_t mode)
{
    if (width < 1 || height < 1) {
        EmptyImage(destination);
        return;
    }
    LImageFormat f;
    f.pixelFormat = source.format.pixelFormat;
    f.width = width, f.height = height;
    f.ComputeStride();
    if (!destination.Create(f) || !destination.IsValid())
        return;
    destination.format.resolutionX = source.format.resolutionX;
    destination.format.resolutionY = source.format.resolutionY;
    const int32_t num = source.format.aspectNumerator, den = source.format.aspectDenominator;
    if (num > 0 && den > 0) {
        // Reduces the ratio to lowest terms: 1920:1080 has divisor 120 and becomes 16:9.
        const int32_t g = std::gcd(num, den);
        destination.format.aspectNumerator = num / g, destination.format.aspectDenominator = den / g;
    } else {
        destination.format.aspectNumerator = destination.format.aspectDenominator = 1;
    }
    const int32_t pf = source.format.pixelFormat;
    if (mode == 1) {
        // Formats the smooth scale has no route for would keep whatever a reused store held.
        if (!(pf >= kPixelFormatBGRA32 && pf <= kPixelFormatRGB24) && pf != kPixelFormatI420 && pf != kPixelFormatJ420 &&
            pf != kPixelFormatNV12)
            destination.Clear();
        ScaleImageQuality(&destination, &source);
        return;
    }
    const int bytes = BytesOf(pf);
    if (mode != 0 || pf > kPixelFormatRGBA32 || bytes == 0 || !source.IsValid()) {
        destination.Clear(); // no route fills it: no stale memory in a picture that may be exported
        return;
    }
    const int32_t sw = source.format.width, sh = source.format.height;
    std::vector<int32_t> columns(static_cast<size_t>(width)), rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < width; ++i)
        columns[size_t(i)] = int32_t((i + 0.5) * sw / width);
    for (int32_t j = 0; j < height; ++j)
        rows[size_t(j)] = int32_t((j + 0.5) * sh / height);
    LImageRowCursor out = destination.GetRowCursorAt(0);
    LImageRowCursor in = source.GetRowCursor();
    int32_t current = 0;
    for (int32_t j = 0; j < height; ++j) {
        // Moves by the difference from the previous source row, which is 0 when enlarging repeats
        // a row.
        in.current += int64_t(rows[size_t(j)] - current) * int64_t(in.stride);
        current = rows[size_t(j)];
        if (!out.HasRow() || !in.HasRow())
            return;
        for (int32_t i = 0; i < width; ++i) {
            if (columns[size_t(i)] >= sw)
                return;
            std::memcpy(out.current + int64_t(i) * bytes, in.current + int64_t(columns[size_t(i)]) * bytes, size_t(bytes));
        }
        out.Next();
    }
}

// Places the source's top-left width by height pixels at column x of the destination's top row,
// clipped to both pictures.
void CopyImageRegion(LTaskContext* task, LImageBuffer& source, LImageBuffer& destination, int32_t x, int32_t width,
                     int32_t height)
{
    const int32_t sf = source.format.pixelFormat, df = destination.format.pixelFormat;
    if (!source.IsValid() || !destination.IsValid() || sf > kPixelFormatRGB10A2 || df > kPixelFormatRGB10A2 ||
        width < 0 || height < 0)
        return;
    const int64_t sw = source.format.width, sh = source.format.height;
    const int64_t dw = destination.format.width, dh = destination.format.height;
    const int64_t rows = std::min<int64_t>({int64_t(height), sh, dh});
    // A negative x cuts columns off the source's left: x = -3, width 10 and a destination 5 wide
    // copy source columns 3 to 7 to columns 0 to 4. The 64-bit arithmetic keeps -x from
    // overflowing.
    const int64_t sx0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t sx1 = std::min<int64_t>({int64_t(width), sw, dw - x});
    const int64_t dx0 = std::max<int64_t>(0, x);
    const int64_t count = sx1 - sx0;
    if (x > dw || count <= 0 || rows <= 0)
        return;
    if (task && task->IsCancelled())
        return;
    // WidenPixel and PackPixel have no case for RGB10A2, so it can only be copied to itself.
    if (sf != df && (sf == kPixelFormatRGB10A2 || df == kPixelFormatRGB10A2))
        return;
    const int sb = BytesOf(sf), db = BytesOf(df);
    // Must precede the use of strides and byte sizes: a texture image has strides of 0 until its
    // pixels are read back.
    uint8_t* from = source.PrepareAndGetPixels();
    uint8_t* to = destination.PrepareAndGetPixels();
    if (!from || !to)
        return;
    const uint64_t sizeFrom = source.GetByteSize(), sizeTo = destination.GetByteSize();
    if (sf == df) {
        for (int64_t r = 0; r < rows; ++r) {
            const uint64_t a = uint64_t(r) * source.strides[0] + uint64_t(sx0) * uint64_t(sb);
            const uint64_t b = uint64_t(r) * destination.strides[0] + uint64_t(dx0) * uint64_t(db);
            const uint64_t n = uint64_t(count) * uint64_t(sb);
            if (a + n > sizeFrom || b + n > sizeTo)
                return;
            // memmove tolerates overlap within a row when both images share pixels.
            std::memmove(to + b, from + a, size_t(n));
        }
        return;
    }
    uint32_t countdown = 0, perTest = 1;
    for (int64_t r = 0; r < rows; ++r) {
        const uint32_t started = r == 0 ? MicrosecondsNow() : 0;
        const uint64_t a = uint64_t(r) * source.strides[0] + uint64_t(sx0) * uint64_t(sb);
        const uint64_t b = uint64_t(r) * destination.strides[0] + uint64_t(dx0) * uint64_t(db);
        if (a + uint64_t(count) * uint64_t(sb) > sizeFrom || b + uint64_t(count) * uint64_t(db) > sizeTo)
            return;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t rgba[4];
            WidenPixel(sf, from + a + uint64_t(i) * uint64_t(sb), rgba);
            PackPixel(df, rgba, to + b + uint64_t(i) * uint64_t(db));
        }
        if (r == 0) {
            // Row 0 serves as the timing sample for the cancellation interval. With perTest 3, the
            // flag is read after rows 0, 3, 7 and 11.
            perTest = RegionCopyRowsPerTest(MicrosecondsNow() - started);
            if ((task && task->IsCancelled()) || rows == 1)
                return;
            countdown = perTest - 1;
            continue;
        }
        if (countdown == 0) {
            if (task && task->IsCancelled())
                return;
            countdown = perTest;
        } else {
            --countdown;
        }
    }
}
