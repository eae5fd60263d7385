// The conversion cells in which a YCbCr format takes part: BT.601 in integer
// fixed point with 10 fraction bits, 4:2:2 and 4:2:0 subsampling, the fast
// 4:2:0 paths through the looked-up routines, and the repacking cells.

#include "image/processing/pixel_conversion.h"

#include "core/threads/task_context.h"
#include "image/processing/ycbcr_functions.h"
#include "platform/graphics/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Indexed by value + 1024: 0 below, the value itself, 255 above.
uint8_t gClamp[2304];
// Guards the one fill of gClamp, so threads that convert their first image at the same time
// neither fill it twice nor read it half filled.
std::once_flag gClampOnce;

// Callers fetch the table once per image and pass the pointer down, which keeps the call_once
// check out of the pixel loops.
const uint8_t* ClampTable()
{
    std::call_once(gClampOnce, [] {
        for (int i = 0; i < 2304; ++i)
            gClamp[i] = uint8_t(std::clamp(i - 1024, 0, 255));
    });
    return gClamp;
}

// Limiting v to -1024..1279 first keeps the index within 0..2303, the table's bounds, whatever v
// is. For example, -277 reads entry 747, which holds 0, and 534 reads entry 1558, which holds 255.
inline uint8_t Clamp(const uint8_t* table, int v)
{
    return table[std::clamp(v, -1024, 1279) + 1024];
}

struct Rgb
{
    int r, g, b;
};

// Goes through the packed 0xAARRGGBB value, so the integer loops need no per-format code. Alpha is
// dropped here and has no effect on the YCbCr result.
inline Rgb Channels(int32_t format, const uint8_t* p)
{
    const uint32_t c = ReadPackedPixel(format, p);
    return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}

// Weights are scaled by 1024. The full-range ones add up to 1024, so white gives 255. The
// video-range ones add up to 879, and 16896 is 16 * 1024 + 512 (the offset plus rounding), so
// black gives 16 and white (224145 + 16896) >> 10 = 235. Neither can leave a byte, hence no clamp.
inline uint8_t Luma(const Rgb& c, bool full)
{
    return full ? uint8_t((306 * c.r + 601 * c.g + 117 * c.b + 512) >> 10)
                : uint8_t((263 * c.r + 516 * c.g + 100 * c.b + 16896) >> 10);
}

// Chroma from the sums of n = 4, 2 or 1 pixels.
inline void Chroma(int rs, int gs, int bs, int n, bool full, uint8_t& cb, uint8_t& cr)
{
    // The shift removes the 10 fraction bits and divides by n as well, so callers pass plain sums.
    // The bias is one less than half on purpose: pure full-range blue with n = 1 gives (130560 +
    // 511) >> 10 = 127 and so 255, while a bias of 512 would give 128 and wrap the byte to 0.
    const int s = n == 4 ? 12 : n == 2 ? 11 : 10, bias = (1 << s) / 2 - 1;
    // Each row of weights adds up to zero, so any grey gives exactly 128. Sums may be negative,
    // and the shift has to round them down, as an arithmetic shift does.
    if (full) {
        cb = uint8_t(((-173 * rs - 339 * gs + 512 * bs + bias) >> s) + 128);
        cr = uint8_t(((512 * rs - 429 * gs - 83 * bs + bias) >> s) + 128);
    } else {
        cb = uint8_t(((-152 * rs - 298 * gs + 450 * bs + bias) >> s) + 128);
        cr = uint8_t(((450 * rs - 377 * gs - 73 * bs + bias) >> s) + 128);
    }
}

// Takes the three samples as stored and returns an opaque 0xAARRGGBB pixel. Saturated chroma can
// push a channel well outside 0..255, so each one goes through the clamp table.
inline uint32_t ToRgb(const uint8_t* table, int y, int cb, int cr, bool full)
{
    const int d = cb - 128, e = cr - 128;
    int r, g, b;
    if (full) {
        const int L = 1024 * y + 512;
        r = (L + 1436 * e) >> 10, g = (L - 352 * d - 731 * e) >> 10, b = (L + 1815 * d) >> 10;
    } else {
        // 18560 is 16 * 1192 - 512: it takes off the luma offset and adds the rounding half in one
        // step. Luma 16 gives 512 >> 10 = 0 and luma 235 gives 261560 >> 10 = 255.
        const int L = 1192 * y - 18560;
        r = (L + 1634 * e) >> 10, g = (L - 832 * e - 401 * d) >> 10, b = (L + 2066 * d) >> 10;
    }
    return 0xFF000000u | uint32_t(Clamp(table, r)) << 16 | uint32_t(Clamp(table, g)) << 8 | Clamp(table, b);
}

bool SameSize(const LImageBuffer* a, const LImageBuffer* b)
{
    return a->format.width == b->format.width && a->format.height == b->format.height;
}

// A range test on the enumeration: it holds only while the packed RGB formats stay contiguous from
// BGRA32 to RGB24. A format inserted between them would be accepted by every cell that asks this.
bool IsPackedRgb(int32_t f)
{
    return f >= kPixelFormatBGRA32 && f <= kPixelFormatRGB24;
}

// Needed because the cursor and plane getters are called on a non-const image. Code that uses the
// result on a source must not write through it.
LImageBuffer* Mutable(const LImageBuffer* image)
{
    return const_cast<LImageBuffer*>(image); // cursors over a source only read
}

// The destination must hold what a row cursor of `bytes` reaches: the checks
// below are made before anything is written.
bool RowFits(const LImageRowCursor& c, uint64_t bytes)
{
    return c.HasRow() && c.stride >= bytes;
}

platform::PixelView View(uint8_t* data, int w, int h, uint64_t stride)
{
    return {data, w, h, size_t(stride)};
}

// The looked-up routines take range widths: luma max - bias, chroma 224 or 255.
platform::YpCbCrPixelRange RangeFor(bool full)
{
    return full ? platform::YpCbCrPixelRange{0, 128, 255, 255, 255, 1, 255, 0}
                : platform::YpCbCrPixelRange{16, 128, 219, 224, 255, 0, 255, 1};
}

// Picks BT.709 over BT.601 in the two fast paths. 1280 x 720 is 921600 pixels and is therefore the
// smallest 16:9 HD size that counts as large. The product is taken in 64 bits so that big
// dimensions can't overflow.
bool LargePicture(const LImageFormat& f)
{
    return int64_t(f.width) * f.height > 921599;
}

} // namespace

// False means "not done here" as much as "failed": ConvertPackedTo420 then runs its own integer
// loop over the same images. An odd height is turned down at once and left to that loop, which has
// a case for the last single row.
bool ConvertBGRA32ToYCbCr420Fast(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t df = dst->format.pixelFormat;
    if (src->format.pixelFormat != kPixelFormatBGRA32 || (df != kPixelFormatI420 && df != kPixelFormatJ420) ||
        dst->format.height % 2 != 0 || !SameSize(dst, src) || !src->IsValid() || !HasYpCbCrConversions())
        return false;
    const LYpCbCrConversions& fns = LoadYpCbCrConversions();
    const bool full = df == kPixelFormatJ420;
    const platform::YpCbCrPixelRange range = RangeFor(full);
    // The order is the R, G, B weights of Y, the R and G weights of Cb, then 0.5, which serves as
    // both Cb's blue and Cr's red weight, then the G and B weights of Cr.
    const platform::ARGBToYpCbCrMatrix bt709{0.2126f,    0.7152f, 0.0722f,    -0.114572f,
                                             -0.385428f, 0.5f,    -0.454153f, -0.045847f};
    const platform::ARGBToYpCbCrMatrix bt601{0.299f,     0.587f, 0.114f,     -0.168736f,
                                             -0.331264f, 0.5f,   -0.418688f, -0.081312f};
    platform::ARGBToYpCbCrConversion conversion;
    // The looked-up routine is called through a cast, so the compiler can't check the arguments:
    // the function type named here must match the routine's real signature.
    auto generate = reinterpret_cast<platform::GenerateARGBToYpCbCrFn>(fns.generateFromARGB);
    // The conversion is built before the destination's pixels are asked for, so a refusal here
    // leaves the destination as it was.
    if (generate(LargePicture(dst->format) ? &bt709 : &bt601, &range, &conversion) != platform::kPixelOk)
        return false;
    const int w = dst->format.width, h = dst->format.height;
    // A plane width recorded in the format wins; otherwise half the width rounded up, so a picture
    // 5 wide has 3 chroma samples per row.
    const int cw = dst->format.plane1Width > 0 ? dst->format.plane1Width : (w + 1) / 2;
    const int cw2 = dst->format.plane2Width > 0 ? dst->format.plane2Width : (w + 1) / 2;
    const int ch = int(dst->format.ChromaRows());
    uint8_t* s = Mutable(src)->GetPixels();
    uint8_t* y = dst->PrepareAndGetPixels();
    uint8_t* cb = dst->GetPlane1();
    uint8_t* cr = dst->GetPlane2();
    if (!s || !y || !cb || !cr)
        return false;
    const platform::PixelView in = View(s, w, h, src->strides[0]), Y = View(y, w, h, dst->strides[0]),
                              Cb = View(cb, cw, ch, dst->strides[1]), Cr = View(cr, cw2, ch, dst->strides[2]);
    // Entry i names the pixel byte that holds channel i of A, R, G, B. In BGRA memory order alpha
    // is byte 3 and blue is byte 0, so the map is a plain reversal.
    const uint8_t map[4] = {3, 2, 1, 0};
    auto convert = reinterpret_cast<platform::ConvertARGB8888To420Fn>(fns.convertARGBTo420);
    return convert(&in, &Y, &Cb, &Cr, &conversion, map) == platform::kPixelOk;
}

// The counterpart of ConvertBGRA32ToYCbCr420Fast, tried first by Convert420ToPacked, which falls
// back to its integer loop on false. Odd heights are accepted in this direction. The size that
// chooses the matrix is the source's.
bool ConvertYCbCr420ToBGRA32Fast(LImageBuffer* dst, const LImageBuffer* src)
{
    const int32_t sf = src->format.pixelFormat;
    if ((sf != kPixelFormatI420 && sf != kPixelFormatJ420) || dst->format.pixelFormat != kPixelFormatBGRA32 ||
        !SameSize(dst, src) || !src->IsValid() || !HasYpCbCrConversions())
        return false;
    LImageBuffer* s = Mutable(src);
    uint8_t *y = s->GetPixels(), *cb = s->GetPlane1(), *cr = s->GetPlane2();
    if (!y || !cb || !cr)
        return false;
    const LYpCbCrConversions& fns = LoadYpCbCrConversions();
    const bool full = sf == kPixelFormatJ420;
    const platform::YpCbCrPixelRange range = RangeFor(full);
    // R = Y + crR Cr, G = Y - crG Cr - cbG Cb, B = Y + cbB Cb.
    const platform::YpCbCrToARGBMatrix bt709{1, 1.5748f, 0.4681f, 0.1873f, 1.8556f};
    // After the luma factor come crR, crG, cbG and cbB of the formula above. They follow from the
    // luma weights used for encoding: 1.402 = 2 * (1 - 0.299) and 1.772 = 2 * (1 - 0.114). The
    // green factors are given as positive numbers because the formula subtracts them.
    const platform::YpCbCrToARGBMatrix bt601{1, 1.402f, 0.7141f, 0.3441f, 1.772f};
    platform::YpCbCrToARGBConversion conversion;
    auto generate = reinterpret_cast<platform::GenerateYpCbCrToARGBFn>(fns.generateToARGB);
    if (generate(LargePicture(src->format) ? &bt709 : &bt601, &range, &conversion) != platform::kPixelOk)
        return false;
    const int w = src->format.width, h = src->format.height;
    const int cw = src->format.plane1Width > 0 ? src->format.plane1Width : (w + 1) / 2;
    const int cw2 = src->format.plane2Width > 0 ? src->format.plane2Width : (w + 1) / 2;
    const int ch = int(src->format.ChromaRows());
    uint8_t* out = dst->PrepareAndGetPixels();
    if (!out)
        return false;
    const platform::PixelView Y = View(y, w, h, src->strides[0]), Cb = View(cb, cw, ch, src->strides[1]),
                              Cr = View(cr, cw2, ch, src->strides[2]), D = View(out, w, h, dst->strides[0]);
    // The same reversal as for encoding; reversing is its own inverse, so one map serves both
    // directions. The 255 passed below is the alpha given to the output.
    const uint8_t map[4] = {3, 2, 1, 0};
    auto convert = reinterpret_cast<platform::Convert420ToARGB8888Fn>(fns.convert420ToARGB);
    return convert(&Y, &Cb, &Cr, &D, &conversion, map, 255) == platform::kPixelOk;
}

// Writes video-range 4:2:2: each pair of pixels becomes four bytes with two lumas and one chroma
// pair averaged over both pixels. sf must equal the source's own format, because it decides how
// the bytes are read.
bool ConvertPackedToYUY2(LImageBuffer* dst, const LImageBuffer* src, int32_t sf)
{
    if (!SameSize(dst, src) || src->format.pixelFormat != sf || !IsPackedRgb(sf) ||
        dst->format.pixelFormat != kPixelFormatYUY2)
        return false;
    LImageRowCursor in = Mutable(src)->GetRowCursor(), out = dst->GetRowCursor();
    const int w = src->format.width, b = LImageFormat::CursorBytesPerPixel(sf);
    // A row of odd width still takes a whole last group: w = 5 needs 3 groups, 12 bytes. An image
    // without rows counts as converted; any other image whose rows can't be reached is a failure.
    if (!in.HasRow() || !RowFits(out, uint64_t(w + 1) / 2 * 4))
        return src->format.height < 1;
    for (; in.HasRow() && out.HasRow(); in.Next(), out.Next()) {
        const uint8_t* s = in.current;
        uint8_t* d = out.current;
        for (int x = 0; x < w; x += 2, s += 2 * b, d += 4) {
            const Rgb p0 = Channels(sf, s);
            const bool pair = x + 1 < w;
            // With an odd width the last pixel has no partner. Repeating it fills the group's
            // second luma without reading past the source row, and its chroma is taken from that
            // pixel alone.
            const Rgb p1 = pair ? Channels(sf, s + b) : p0;
            uint8_t cb, cr;
            if (pair)
                Chroma(p0.r + p1.r, p0.g + p1.g, p0.b + p1.b, 2, false, cb, cr);
            else
                Chroma(p0.r, p0.g, p0.b, 1, false, cb, cr);
            d[0] = Luma(p0, false), d[1] = cb, d[2] = Luma(p1, false), d[3] = cr;
        }
    }
    return true;
}

// Tries the fast path for BGRA32 and otherwise averages 2 x 2 blocks in integers. Edge blocks
// shrink to what exists: 2 pixels at an odd right edge or bottom row, 1 pixel at the corner where
// both are odd.
bool ConvertPackedTo420(LImageBuffer* dst, const LImageBuffer* src, int32_t sf, bool full)
{
    if (sf == kPixelFormatBGRA32 && ConvertBGRA32ToYCbCr420Fast(dst, src))
        return true;
    const int32_t df = dst->format.pixelFormat;
    if (!SameSize(dst, src) || src->format.pixelFormat != sf || !IsPackedRgb(sf) ||
        df != (full ? kPixelFormatJ420 : kPixelFormatI420))
        return false;
    LImageRowCursor in = Mutable(src)->GetRowCursor(), y = dst->GetRowCursor();
    LImageRowCursor cb = dst->GetPlane1RowCursor(), cr = dst->GetPlane2RowCursor();
    const int w = src->format.width, b = LImageFormat::CursorBytesPerPixel(sf);
    const uint64_t cw = uint64_t(w + 1) / 2;
    // Only the destination's row widths are checked here; whether rows remain is tested again for
    // each pair, so a false from inside the loop can leave earlier rows already written.
    if (!RowFits(y, uint64_t(w)) || !RowFits(cb, cw) || !RowFits(cr, cw))
        return false;
    int rows = src->format.height;
    for (; rows >= 2; rows -= 2) {
        const uint8_t* s0 = in.current;
        // The second row's address is worked out by hand, since a cursor stands on one row at a
        // time. It has to be compared with last before use; being equal to last is fine, as that
        // is the final row.
        const uint8_t* s1 = in.current + in.stride;
        uint8_t* y0 = y.current;
        uint8_t* y1 = y.current + y.stride;
        if (!in.HasRow() || s1 > in.last || !y.HasRow() || y1 > y.last || !cb.HasRow() || !cr.HasRow())
            return false;
        for (int x = 0, k = 0; x < w; x += 2, ++k) {
            const bool pair = x + 1 < w;
            const Rgb a = Channels(sf, s0 + x * b), c = Channels(sf, s1 + x * b);
            y0[x] = Luma(a, full), y1[x] = Luma(c, full);
            // Starts as the vertical pair of column x, which is all there is at an odd right edge.
            // The second column raises n to 4, and n must always match the number of pixels
            // summed, because Chroma divides by it.
            int rs = a.r + c.r, gs = a.g + c.g, bs = a.b + c.b, n = 2;
            if (pair) {
                const Rgb a2 = Channels(sf, s0 + (x + 1) * b), c2 = Channels(sf, s1 + (x + 1) * b);
                y0[x + 1] = Luma(a2, full), y1[x + 1] = Luma(c2, full);
                rs += a2.r + c2.r, gs += a2.g + c2.g, bs += a2.b + c2.b, n = 4;
            }
            Chroma(rs, gs, bs, n, full, cb.current[k], cr.current[k]);
        }
        // Luma moves two rows for each chroma row, which is what keeps the three planes in step.
        in.current += 2 * in.stride, y.current += 2 * y.stride;
        cb.Next(), cr.Next();
    }
    // An odd height leaves one row without a partner; its chroma comes from that row only and goes
    // into the last chroma row, where the cursors already stand.
    if (rows == 1) {
        if (!in.HasRow() || !y.HasRow() || !cb.HasRow() || !cr.HasRow())
            return false;
        for (int x = 0, k = 0; x < w; x += 2, ++k) {
            const Rgb a = Channels(sf, in.current + x * b);
            y.current[x] = Luma(a, full);
            if (x + 1 < w) {
                const Rgb a2 = Channels(sf, in.current + (x + 1) * b);
                y.current[x + 1] = Luma(a2, full);
                Chroma(a.r + a2.r, a.g + a2.g, a.b + a2.b, 2, full, cb.current[k], cr.current[k]);
            } else {
                Chroma(a.r, a.g, a.b, 1, full, cb.current[k], cr.current[k]);
            }
        }
    }
    return true;
}

// Chroma isn't interpolated: both pixels of a group use the same Cb and Cr. Samples are read as
// video range.
bool ConvertYUY2ToPacked(LImageBuffer* dst, const LImageBuffer* src, int32_t df)
{
    if (!SameSize(dst, src) || src->format.pixelFormat != kPixelFormatYUY2 || !IsPackedRgb(df) ||
        dst->format.pixelFormat != df)
        return false;
    const uint8_t* table = ClampTable();
    LImageRowCursor in = Mutable(src)->GetRowCursor(), out = dst->GetRowCursor();
    const int w = src->format.width, b = LImageFormat::CursorBytesPerPixel(df);
    if (!in.HasRow() || !RowFits(out, uint64_t(w) * uint64_t(b)))
        return src->format.height < 1;
    for (; in.HasRow() && out.HasRow(); in.Next(), out.Next()) {
        const uint8_t* s = in.current;
        uint8_t* d = out.current;
        for (int x = 0; x < w; x += 2, s += 4) {
            // Group bytes are Y0, Cb, Y1, Cr. The second pixel is written only if it lies inside
            // the width, so an odd row's spare luma is ignored.
            WritePackedPixel(df, d + x * b, ToRgb(table, s[0], s[1], s[3], false));
            if (x + 1 < w)
                WritePackedPixel(df, d + (x + 1) * b, ToRgb(table, s[2], s[1], s[3], false));
        }
    }
    return true;
}

// Each chroma sample is repeated over its 2 x 2 block in the integer loop. full has to agree with
// the source format (J420 when true), or the loop is refused.
bool Convert420ToPacked(LImageBuffer* dst, const LImageBuffer* src, int32_t df, bool full)
{
    if (df == kPixelFormatBGRA32 && ConvertYCbCr420ToBGRA32Fast(dst, src))
        return true;
    const int32_t sf = src->format.pixelFormat;
    // Sizes and formats are checked here although the caller checks them: a
    // smaller destination would otherwise be written past its rows.
    if (!SameSize(dst, src) || sf != (full ? kPixelFormatJ420 : kPixelFormatI420) || !IsPackedRgb(df) ||
        dst->format.pixelFormat != df)
        return false;
    const uint8_t* table = ClampTable();
    LImageBuffer* s = Mutable(src);
    LImageRowCursor out = dst->GetRowCursor(), y = s->GetRowCursor();
    LImageRowCursor cb = s->GetPlane1RowCursor(), cr = s->GetPlane2RowCursor();
    const int w = src->format.width, b = LImageFormat::CursorBytesPerPixel(df);
    if (!RowFits(out, uint64_t(w) * uint64_t(b)) || !y.HasRow() || !cb.HasRow() || !cr.HasRow())
        return false;
    for (int row = 0; row < src->format.height; ++row) {
        if (!out.HasRow() || !y.HasRow() || !cb.HasRow() || !cr.HasRow())
            return false;
        for (int x = 0; x < w; ++x)
            WritePackedPixel(df, out.current + x * b,
                             ToRgb(table, y.current[x], cb.current[x / 2], cr.current[x / 2], full));
        out.Next(), y.Next();
        // Chroma moves on after odd rows only, so rows 0 and 1 share chroma row 0. With a height
        // of 5, row 4 reads chroma row 2, the last of three.
        if (row % 2 == 1)
            cb.Next(), cr.Next();
    }
    return true;
}

// Repacks samples without any arithmetic: luma is copied, and vertical subsampling keeps the
// chroma of the even rows rather than averaging two rows.
bool ConvertYUY2ToI420(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!SameSize(dst, src) || src->format.pixelFormat != kPixelFormatYUY2 ||
        dst->format.pixelFormat != kPixelFormatI420)
        return false;
    // Has to come before the cursor checks, which would report an image without rows as a failure.
    if (src->format.height < 1)
        return true;
    const int w = src->format.width;
    LImageRowCursor in = Mutable(src)->GetRowCursor(), y = dst->GetRowCursor();
    LImageRowCursor cb = dst->GetPlane1RowCursor(), cr = dst->GetPlane2RowCursor();
    if (!RowFits(y, uint64_t(w)) || !RowFits(cb, uint64_t(w + 1) / 2) || !RowFits(cr, uint64_t(w + 1) / 2))
        return false;
    for (int row = 0; row < src->format.height; ++row) {
        if (!in.HasRow() || !y.HasRow())
            return false;
        const bool first = row % 2 == 0;
        // Chroma rows are needed only on even rows, where they are written. The cursors stay put
        // during the odd row that follows and advance after it.
        if (first && (!cb.HasRow() || !cr.HasRow()))
            return false;
        for (int x = 0, k = 0; x < w; x += 2, ++k) {
            const uint8_t* g = in.current + 4 * k;
            y.current[x] = g[0];
            if (x + 1 < w)
                y.current[x + 1] = g[2];
            if (first)
                cb.current[k] = g[1], cr.current[k] = g[3]; // odd rows' chroma is not used
        }
        in.Next(), y.Next();
        if (!first)
            cb.Next(), cr.Next();
    }
    return true;
}

// Each 4:2:0 chroma row is used for two output rows, and an odd width repeats the last luma to
// fill its group. No value is rescaled, as both formats hold video-range samples.
bool ConvertI420ToYUY2(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!SameSize(dst, src) || src->format.pixelFormat != kPixelFormatI420 ||
        dst->format.pixelFormat != kPixelFormatYUY2)
        return false;
    LImageBuffer* s = Mutable(src);
    LImageRowCursor y = s->GetRowCursor(), cb = s->GetPlane1RowCursor(), cr = s->GetPlane2RowCursor();
    if (!y.HasRow() || !cb.HasRow() || !cr.HasRow())
        return false;
    // A destination that has its format but no valid storage yet is created here, before its
    // cursor is taken. This comes after the source checks, so a bad source doesn't cause an
    // allocation.
    if (!dst->IsValid() && !dst->Create(dst->format))
        return false;
    LImageRowCursor out = dst->GetRowCursor();
    const int w = src->format.width;
    if (!RowFits(out, uint64_t(w + 1) / 2 * 4))
        return false;
    // Running out of rows on the sides tested here ends the copy early without making it a
    // failure.
    for (int row = 0; row < src->format.height && out.HasRow() && y.HasRow() && cb.HasRow(); ++row) {
        for (int x = 0, k = 0; x < w; x += 2, ++k) {
            uint8_t* d = out.current + 4 * k;
            d[0] = y.current[x], d[1] = cb.current[k];
            d[2] = x + 1 < w ? y.current[x + 1] : y.current[x];
            d[3] = cr.current[k];
        }
        out.Next(), y.Next();
        if (row % 2 == 1)
            cb.Next(), cr.Next();
    }
    return true;
}

namespace {

// Maps every plane of src into dst through per-plane byte functions, as long
// as the source rows last and the destination has rows.
template <class LumaFn, class ChromaFn>
bool MapPlanes(LImageBuffer* dst, const LImageBuffer* src, LumaFn luma, ChromaFn chroma)
{
    LImageBuffer* s = Mutable(src);
    // A negative width becomes 0 before the unsigned arithmetic; otherwise it would turn into an
    // enormous byte count.
    const uint64_t w = uint64_t(std::max(0, src->format.width)), cw = (w + 1) / 2;
    LImageRowCursor si[3] = {s->GetRowCursor(), s->GetPlane1RowCursor(), s->GetPlane2RowCursor()};
    LImageRowCursor di[3] = {dst->GetRowCursor(), dst->GetPlane1RowCursor(), dst->GetPlane2RowCursor()};
    // Planes are checked and mapped one after another, so a false for a chroma plane comes after
    // luma has been converted. A plane for which the source has no rows is skipped.
    for (int k = 0; k < 3; ++k) {
        const uint64_t bytes = k ? cw : w;
        // Both sides must hold a row of the plane's width before anything is written.
        if (si[k].HasRow() && (si[k].stride < bytes || !RowFits(di[k], bytes)))
            return false;
        for (; si[k].HasRow() && di[k].HasRow(); si[k].Next(), di[k].Next())
            for (uint64_t x = 0; x < bytes; ++x)
                di[k].current[x] = k ? chroma(si[k].current[x]) : luma(si[k].current[x]);
    }
    return true;
}

} // namespace

// Stretches video range to full range. Luma 16 goes to 0 and 235 to 255; chroma 128 stays at 128
// and 240 goes to 255. Inputs outside the nominal range, such as luma 0 or chroma 255, overshoot
// and need the clamp. The caller must already have matched the formats and sizes.
bool ConvertI420ToJ420(LImageBuffer* dst, const LImageBuffer* src)
{
    const uint8_t* t = ClampTable();
    return MapPlanes(
        dst, src, [t](int v) { return Clamp(t, (1192 * v - 18560) >> 10); },
        [t](int v) { return Clamp(t, (1161 * v - 17024) >> 10); });
}

// Squeezes full range into video range. Luma 0..255 lands on 16..235 with no clamp. Chroma 255
// gives 240 and 128 stays at 128, but 0 gives 16000 >> 10 = 15, which is the one case the max with
// 16 corrects.
bool ConvertJ420ToI420(LImageBuffer* dst, const LImageBuffer* src)
{
    return MapPlanes(
        dst, src, [](int v) { return uint8_t((879 * v + 16896) >> 10); },
        [](int v) { return uint8_t(std::max(16, (903 * v + 16000) >> 10)); });
}

bool ConvertI420ToNV12(LImageBuffer* dst, const LImageBuffer* src)
{
    if (src->format.pixelFormat != kPixelFormatI420 || !src->format.IsValid())
        return false;
    const int32_t w = src->format.width, h = src->format.height;
    // Both sides are rounded up to even, 5 x 3 becoming 6 x 4, so each chroma sample has a full
    // block of storage. The buffer is then relabelled as NV12 with the true size.
    LImageFormat even = LImageFormat::Make(kPixelFormatI420, (w + 1) & ~1, (h + 1) & ~1);
    bool ok = dst->Create(even);
    if (ok)
        dst->SetFormat(LImageFormat::Make(kPixelFormatNV12, w, h));
    LImageBuffer* s = Mutable(src);
    LImageRowCursor y = s->GetRowCursor(), cb = s->GetPlane1RowCursor(), cr = s->GetPlane2RowCursor();
    LImageRowCursor dy = dst->GetRowCursor(), dc = dst->GetPlane1RowCursor();
    // Counts Cb/Cr pairs, not bytes: the interleaved row holds 2 * cw bytes, while each source
    // chroma row holds cw.
    const uint64_t cw = uint64_t(dst->format.plane1Width > 0 ? dst->format.plane1Width : (w + 1) / 2);
    ok = ok && y.HasRow() && cb.HasRow() && cr.HasRow() && RowFits(dy, uint64_t(w)) && RowFits(dc, 2 * cw) &&
         y.stride >= uint64_t(w) && cb.stride >= cw && cr.stride >= cw;
    if (ok) {
        for (; y.HasRow() && dy.HasRow(); y.Next(), dy.Next())
            std::memcpy(dy.current, y.current, size_t(w));
        for (; dc.HasRow() && cb.HasRow() && cr.HasRow(); dc.Next(), cb.Next(), cr.Next())
            for (uint64_t j = 0; j < cw; ++j)
                dc.current[2 * j] = cb.current[j], dc.current[2 * j + 1] = cr.current[j];
        return true;
    }
    // Reached when creation or a row check failed; the wrong-format return at the top leaves the
    // destination untouched.
    if (dst->IsValid()) {
        LNullTaskContext never;
        const uint32_t magenta = 0xFFFF00FF; // a failure shows
        dst->Fill(&never, &magenta);
    }
    return false;
}

// Splits 2 * pairs bytes: those at even offsets go to even, those at odd offsets to odd. Each
// output receives exactly pairs bytes.
void DeinterleaveBytes(const uint8_t* src, uint8_t* even, uint8_t* odd, size_t pairs)
{
    size_t j = 0;
#if defined(__SSE2__)
    // Short runs go straight to the byte loop. From 64 pairs on, blocks of 16 are vectorised: 70
    // pairs take four blocks and leave 6 for the loop below.
    if (pairs >= 64) {
        const __m128i mask = _mm_set1_epi16(0x00FF);
        for (; j + 16 <= pairs; j += 16) {
            // Unaligned loads and stores cover every alignment of the three addresses.
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * j));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * j + 16));
            // In a little-endian 16-bit lane the low byte is the even one, so the mask keeps it
            // and the shift by 8 brings down the odd one. Either way lanes hold 0..255, so the
            // saturating pack changes no value.
            __m128i e = _mm_packus_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
            __m128i o = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even + j), e);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odd + j), o);
        }
    }
#endif
    // Does the tail left by the vector blocks, or the whole run when there were none; j carries on
    // from where they stopped.
    for (; j < pairs; ++j)
        even[j] = src[2 * j], odd[j] = src[2 * j + 1];
}

// Always creates the destination anew as I420 of the source's size; luma is copied and the
// interleaved plane is split row by row into Cb and Cr.
bool ConvertNV12ToI420(LImageBuffer* dst, const LImageBuffer* src)
{
    if (!src->IsValid() || src->format.pixelFormat != kPixelFormatNV12)
        return false;
    const int32_t w = src->format.width, h = src->format.height;
    const uint64_t cw = uint64_t(w + 1) / 2;
    // Requested strides are rounded up to multiples of 16: a width of 1000 asks for 1008 bytes of
    // luma and 512 for each chroma row of 500.
    const uint64_t row = (uint64_t(w) + 15) & ~uint64_t(15), crow = (cw + 15) & ~uint64_t(15);
    if (!dst->Create(LImageFormat::Make(kPixelFormatI420, w, h), row, crow, crow))
        return false;
    LImageBuffer* s = Mutable(src);
    uint8_t *sy = s->GetPixels(), *sc = s->GetPlane1();
    uint8_t *dy = dst->PrepareAndGetPixels(), *db = dst->GetPlane1(), *dr = dst->GetPlane2();
    if (!sy || !sc || !dy || !db || !dr || src->strides[0] < uint64_t(w) || src->strides[1] < 2 * cw)
        return false;
    // One copy of the whole plane is right only if neither side has padding. Otherwise rows are
    // copied singly, w bytes each, stepping each side by its own stride.
    if (src->strides[0] == dst->strides[0] && dst->strides[0] == uint64_t(w))
        std::memcpy(dy, sy, size_t(dst->strides[0] * uint64_t(h)));
    else
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(dy + r * dst->strides[0], sy + r * src->strides[0], size_t(w));
    const uint64_t rows = dst->format.ChromaRows();
    for (uint64_t r = 0; r < rows; ++r)
        DeinterleaveBytes(sc + r * src->strides[1], db + r * dst->strides[1], dr + r * dst->strides[2],
                          size_t(cw));
    return true;
}
