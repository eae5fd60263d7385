/*
 * Converts between pixel formats through a table of functions built at compile time. Packed RGB
 * formats meet in one 32-bit ARGB colour: a reader widens each pixel to it and a writer narrows it
 * again, row by row through cursors. YCbCr conversions enter the table directly or through small
 * template wrappers that fix the format arguments. A pair with an empty entry may still be joined
 * through a temporary BGRA32 image.
 */
#include "image/processing/pixel_conversion.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Conversion cells widen 5- and 6-bit fields by bit replication (the pixel
// readers of the cursors round instead; the two are kept apart on purpose).
inline uint32_t Rep5(uint32_t n)
{
    // Expects 0 to 31. Copying the top bits into the gap keeps both ends exact: 31 gives 248 | 7 =
    // 255, 0 stays 0, and 16 gives 132.
    return (n << 3) | (n >> 2);
}
inline uint32_t Rep6(uint32_t n)
{
    return (n << 2) | (n >> 4);
}
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
inline uint16_t Word(const uint8_t* p)
{
    // Reads the low byte first, one byte at a time, so the pointer needs no alignment and the
    // host's byte order plays no part.
    return uint16_t(p[0] | p[1] << 8);
}
inline void PutWord(uint8_t* p, uint16_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

} // namespace

uint32_t ReadPackedPixel(int32_t format, const uint8_t* p)
{
    switch (format) {
    case kPixelFormatBGRA32:
        return Argb(p[3], p[2], p[1], p[0]);
    case kPixelFormatBGR24:
        return Argb(255, p[2], p[1], p[0]);
    case kPixelFormatRGBA32:
        return Argb(p[3], p[0], p[1], p[2]);
    case kPixelFormatRGB24:
        return Argb(255, p[0], p[1], p[2]);
    case kPixelFormatRGB565: {
        uint16_t w = Word(p);
        // Red needs no mask, as a 16-bit value shifted right by 11 leaves 5 bits. 0xF800 becomes
        // 0xFFFF0000.
        return Argb(255, Rep5(w >> 11), Rep6((w >> 5) & 63), Rep5(w & 31));
    }
    case kPixelFormatARGB1555:
    case kPixelFormatXRGB1555: {
        uint16_t w = Word(p);
        // The single alpha bit becomes 0 or 255; XRGB1555 ignores bit 15 and reads as opaque.
        uint32_t a = format == kPixelFormatXRGB1555 || (w & 0x8000) ? 255 : 0;
        return Argb(a, Rep5((w >> 10) & 31), Rep5((w >> 5) & 31), Rep5(w & 31));
    }
    default:
        return 0;
    }
}

void WritePackedPixel(int32_t format, uint8_t* p, uint32_t c)
{
    const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
    case kPixelFormatBGRA32:
        p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
        break;
    case kPixelFormatBGR24:
        p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
        break;
    case kPixelFormatRGBA32:
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
        break;
    case kPixelFormatRGB24:
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
        break;
    case kPixelFormatRGB565:
        // Dropping the low bits undoes the replication exactly: field 16 widens to 132, and 132 >>
        // 3 is 16 again.
        PutWord(p, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
        break;
    case kPixelFormatARGB1555:
        // Alpha of 128 or more sets bit 15; 127 or less clears it.
        PutWord(p, uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
        break;
    case kPixelFormatXRGB1555: // bit 15 of the destination keeps what it held
        PutWord(p, uint16_t((Word(p) & 0x8000) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
        break;
    default:
        break;
    }
}

namespace {

bool PackedConvert(LImageBuffer* dst, const LImageBuffer* src, int32_t sf, int32_t df)
{
    // The formats are checked against the cell's own pair, because a cell fetched through
    // LookUpImageConversion can be called with other images.
    if (dst->format.width != src->format.width || dst->format.height != src->format.height ||
        src->format.pixelFormat != sf || dst->format.pixelFormat != df)
        return false;
    LImageBuffer* s = const_cast<LImageBuffer*>(src); // read only: the cursor prepares nothing it writes
    LImageRowCursor in = s->GetRowCursor();
    LImageRowCursor out = dst->GetRowCursorAt(0);
    if (!in.HasRow())
        return true;
    const int sb = LImageFormat::CursorBytesPerPixel(sf), db = LImageFormat::CursorBytesPerPixel(df);
    const int32_t w = src->format.width;
    // The colour route would lose bit 15 between these two: XRGB1555 reads as opaque and would set
    // it, while writing XRGB1555 keeps the destination's.
    const bool wordCopy = (sf == kPixelFormatARGB1555 && df == kPixelFormatXRGB1555) ||
                          (sf == kPixelFormatXRGB1555 && df == kPixelFormatARGB1555);
    for (; in.HasRow() && out.HasRow(); in.Next(), out.Next()) {
        const uint8_t* sp = in.current;
        uint8_t* dp = out.current;
        if (wordCopy) {
            std::memcpy(dp, sp, size_t(w) * 2); // bit 15 passes through both ways
            continue;
        }
        for (int32_t x = 0; x < w; ++x, sp += sb, dp += db)
            WritePackedPixel(df, dp, ReadPackedPixel(sf, sp));
    }
    return true;
}

// Fixes the format pair at compile time, giving each pair a function of the plain type the table
// stores.
template <int S, int D> bool PackedCell(LImageBuffer* dst, const LImageBuffer* src)
{
    return PackedConvert(dst, src, S, D);
}

bool CopyCell(LImageBuffer* dst, const LImageBuffer* src)
{
    return LImageBuffer::CopyPixels(dst, src);
}

template <int S> bool ToYUY2Cell(LImageBuffer* dst, const LImageBuffer* src)
{
    return ConvertPackedToYUY2(dst, src, S);
}
template <int S, bool Full> bool To420Cell(LImageBuffer* dst, const LImageBuffer* src)
{
    return ConvertPackedTo420(dst, src, S, Full);
}
template <int D> bool FromYUY2Cell(LImageBuffer* dst, const LImageBuffer* src)
{
    return ConvertYUY2ToPacked(dst, src, D);
}
template <int D, bool Full> bool From420Cell(LImageBuffer* dst, const LImageBuffer* src)
{
    return Convert420ToPacked(dst, src, D, Full);
}

using Table = std::array<std::array<LImageConvertFunction, kPixelFormatCount>, kPixelFormatCount>;

template <int S, int... D> constexpr void PackedRow(Table& t, std::integer_sequence<int, D...>)
{
    ((t[S][D] = S == D ? CopyCell : PackedCell<S, D>), ...);
}

template <int... S> constexpr void PackedRows(Table& t, std::integer_sequence<int, S...> s)
{
    (PackedRow<S>(t, s), ...);
    ((t[S][kPixelFormatYUY2] = ToYUY2Cell<S>), ...);
    ((t[S][kPixelFormatI420] = To420Cell<S, false>), ...);
    ((t[S][kPixelFormatJ420] = To420Cell<S, true>), ...);
}

// YCbCr sources reach BGRA32, BGR24, RGB565, ARGB1555 and XRGB1555 directly.
template <int... D> constexpr void YCbCrToPackedCells(Table& t, std::integer_sequence<int, D...>)
{
    ((t[kPixelFormatYUY2][D] = FromYUY2Cell<D>), ...);
    ((t[kPixelFormatI420][D] = From420Cell<D, false>), ...);
    ((t[kPixelFormatJ420][D] = From420Cell<D, true>), ...);
}

constexpr Table BuildTable()
{
    // Entries start null, and those left null mean that there is no direct conversion.
    Table t{};
    PackedRows(t, std::make_integer_sequence<int, 7>{});
    for (int f = 7; f < kPixelFormatCount; ++f)
        t[f][f] = CopyCell;
    // Only destinations 0 to 4 get a direct cell; RGBA32 and RGB24 are reached through BGRA32 in
    // ConvertImage.
    YCbCrToPackedCells(t, std::make_integer_sequence<int, 5>{});
    t[kPixelFormatYUY2][kPixelFormatI420] = ConvertYUY2ToI420;
    t[kPixelFormatI420][kPixelFormatYUY2] = ConvertI420ToYUY2;
    t[kPixelFormatI420][kPixelFormatJ420] = ConvertI420ToJ420;
    t[kPixelFormatJ420][kPixelFormatI420] = ConvertJ420ToI420;
    t[kPixelFormatI420][kPixelFormatNV12] = ConvertI420ToNV12;
    t[kPixelFormatNV12][kPixelFormatI420] = ConvertNV12ToI420;
    return t;
}

constexpr Table kTable = BuildTable();

} // namespace

LImageConvertFunction LookUpImageConversion(int32_t s, int32_t d)
{
    if (s < 0 || s >= kPixelFormatCount || d < 0 || d >= kPixelFormatCount)
        return nullptr;
    return kTable[size_t(s)][size_t(d)];
}

bool ConvertImage(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!dst->IsValid() || !src->IsValid() || dst->format.width != src->format.width ||
        dst->format.height != src->format.height)
        return false;
    const int32_t s = src->format.pixelFormat, d = dst->format.pixelFormat;
    // The result of a direct cell is final: if it fails, the route through BGRA32 is not tried.
    if (LImageConvertFunction cell = LookUpImageConversion(s, d))
        return cell(dst, src);
    if (s == kPixelFormatRGB10A2 || s == kPixelFormatNV12 || s == kPixelFormatIndexed4 ||
        s == kPixelFormatIndexed8)
        return false;
    // I420 to RGB24 goes by way of BGRA32. J420 to NV12 ends in false, because the table has no
    // cell from BGRA32 to NV12.
    LImageConvertFunction first = LookUpImageConversion(s, kPixelFormatBGRA32);
    LImageConvertFunction second = LookUpImageConversion(kPixelFormatBGRA32, d);
    if (!first || !second)
        return false;
    LImageBuffer temp;
    if (!temp.Create(LImageFormat::Make(kPixelFormatBGRA32, src->format.width, src->format.height)))
        return false;
    // The second step runs only if the first succeeded, so dst is not handed a half-converted
    // picture.
    return first(&temp, src) && second(dst, &temp);
}
