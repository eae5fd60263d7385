#include "image/processing/scanline_resampler.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 256> MakeStepWeights()
{
    std::array<uint8_t, 256> t{};
    for (int n = 1; n < 256; ++n)
        t[size_t(n)] = uint8_t(255 / n);
    return t;
}

constexpr std::array<uint8_t, 256> kStepWeights = MakeStepWeights();

// Weight of run position k (1-based) in a closed run: the table's k x t[run + 1]
// mod 256; runs too long for the table ramp as k x 255 / (run + 1).
inline uint32_t RunWeight(const uint8_t* t, int64_t run, int64_t k)
{
    if (run + 1 <= 255)
        return uint32_t((k * t[run + 1]) % 256);
    return uint32_t(k * 255 / (run + 1));
}

// Weight of an emitted sample after skipped ones: t[skipped + 1], which is
// floor(255 / (skipped + 1)) also beyond the table.
inline uint32_t SkipWeight(const uint8_t* t, int64_t skipped)
{
    return skipped + 1 <= 255 ? t[skipped + 1] : 0;
}

inline uint32_t Widen5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}

inline uint32_t Widen6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

// One packed pixel layout: bytes per pixel and its blend.
struct Bytes32
{
    static constexpr int kSize = 4;
    static void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        for (int c = 0; c < 4; ++c)
            out[c] = BlendSample(a[c], b[c], w);
    }
};

struct Bytes24
{
    static constexpr int kSize = 3;
    static void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = BlendSample(a[c], b[c], w);
    }
};

inline uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

struct Word565
{
    static constexpr int kSize = 2;
    static void Blend(uint8_t* out, const uint8_t* pa, const uint8_t* pb, uint32_t w)
    {
        const uint32_t a = Word(pa), b = Word(pb);
        const uint32_t r = BlendSample(Widen5(a >> 11), Widen5(b >> 11), w);
        const uint32_t g = BlendSample(Widen6((a >> 5) & 63), Widen6((b >> 5) & 63), w);
        const uint32_t bl = BlendSample(Widen5(a & 31), Widen5(b & 31), w);
        PutWord(out, (r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3));
    }
};

template <bool kAlpha>
struct Word1555
{
    static constexpr int kSize = 2;
    static void Blend(uint8_t* out, const uint8_t* pa, const uint8_t* pb, uint32_t w)
    {
        const uint32_t a = Word(pa), b = Word(pb);
        const uint32_t r = BlendSample(Widen5((a >> 10) & 31), Widen5((b >> 10) & 31), w);
        const uint32_t g = BlendSample(Widen5((a >> 5) & 31), Widen5((b >> 5) & 31), w);
        const uint32_t bl = BlendSample(Widen5(a & 31), Widen5(b & 31), w);
        uint32_t top = 0x8000; // a blended XRGB1555 pixel always has bit 15
        if (kAlpha)
            top = BlendSample(a & 0x8000 ? 255 : 0, b & 0x8000 ? 255 : 0, w) >= 128 ? 0x8000 : 0;
        PutWord(out, top | (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
    }
};

// The 8-bit form of the packed blend (the packed row steppers of planes).
struct Byte8
{
    static constexpr int kSize = 1;
    static void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w) { *out = BlendSample(*a, *b, w); }
};

template <class P>
inline void CopyPixel(uint8_t* out, int64_t p, const uint8_t* in, int64_t i)
{
    std::memcpy(out + p * P::kSize, in + i * P::kSize, P::kSize);
}

// The midpoint stepper, enlarging (m <= n): position 0 is set by the caller;
// land(p, j) puts source sample j at position p, between(pos, from, to, j, w)
// blends a position of a closed run between samples j and j + 1, which landed
// at positions from and to, and open(pos, j) fills a run still open at the end
// (also when the error term ended at exactly 0, where it would stay unwritten).
template <class Land, class Between, class Open>
void StepEnlarging(const uint8_t* t, int32_t n, int32_t m, Land land, Between between, Open open)
{
    int64_t e = 2 * int64_t(m) - n, j = 0, run = 0;
    for (int64_t p = 1; p <= n; ++p) {
        if (e < 0) {
            ++run;
            e += 2 * int64_t(m);
            continue;
        }
        land(p, j + 1);
        for (int64_t k = 1; k <= run; ++k)
            between(p - run + k - 1, p - run - 1, p, j, RunWeight(t, run, k));
        run = 0;
        ++j;
        e += 2 * (int64_t(m) - n);
    }
    for (int64_t k = 0; k < run; ++k)
        open(n - run + 1 + k, j);
}

// The midpoint stepper, shrinking (m > n): emit(q, i, skipped) writes
// position q from samples i and i + 1, blended when samples were skipped.
template <class Emit>
void StepShrinking(int32_t n, int32_t m, Emit emit)
{
    int64_t e = 2 * int64_t(n) - m, q = 0, skipped = 0;
    for (int64_t i = 0; i < m; ++i) {
        if (e < 0) {
            ++skipped;
            e += 2 * int64_t(n);
            continue;
        }
        if (++q > n)
            return;
        emit(q, i, skipped);
        skipped = 0;
        e += 2 * (int64_t(n) - m);
    }
    if (e < 0)
        emit(q, int64_t(m) - 1, skipped);
}

// The packed row stepper; n = dstLast, m = srcLast.
template <class P>
void StepRow(const uint8_t* t, uint8_t* out, const uint8_t* in, int32_t n, int32_t m)
{
    if (n < 0 || m < 0)
        return;
    CopyPixel<P>(out, 0, in, 0);
    auto at = [](auto* base, int64_t i) { return base + i * P::kSize; };
    if (m <= n) {
        StepEnlarging(
            t, n, m, [&](int64_t p, int64_t j) { CopyPixel<P>(out, p, in, j); },
            [&](int64_t pos, int64_t, int64_t, int64_t j, uint32_t w) {
                P::Blend(at(out, pos), at(in, j), at(in, j + 1), w);
            },
            [&](int64_t pos, int64_t j) { CopyPixel<P>(out, pos, in, j); });
        return;
    }
    StepShrinking(n, m, [&](int64_t q, int64_t i, int64_t skipped) {
        if (skipped > 0)
            P::Blend(at(out, q), at(in, i), at(in, i + 1), SkipWeight(t, skipped));
        else
            CopyPixel<P>(out, q, in, i + 1);
    });
}

// 8-bit rows: shrinking is the packed stepper; enlarging halves short runs.
void StepRow8(const uint8_t* t, uint8_t* out, const uint8_t* in, int32_t n, int32_t m)
{
    if (n < 0 || m < 0)
        return;
    if (m > n) {
        StepRow<Byte8>(t, out, in, n, m);
        return;
    }
    out[0] = in[0];
    int64_t e = 2 * int64_t(m) - n, j = 0;
    if (2 * int64_t(m) >= n) { // at most one waiting position at a time
        for (int64_t p = 1; p < n; ++p) {
            if (e < 0) {
                out[p] = uint8_t((in[j] + in[j + 1]) >> 1);
                e += 2 * int64_t(m);
            } else {
                out[p] = in[j + 1];
                ++j;
                e += 2 * (int64_t(m) - n);
            }
        }
        out[n] = in[m];
        return;
    }
    int64_t run = 0;
    for (int64_t p = 1; p <= n; ++p) {
        if (e < 0) {
            ++run;
            e += 2 * int64_t(m);
            continue;
        }
        out[p] = in[j + 1];
        const int32_t a = in[j], b = in[j + 1];
        if (run == 1) {
            out[p - 1] = uint8_t((a + b) >> 1);
        } else if (run == 2) {
            const int32_t c = (b - a) >> 1; // floor
            const int32_t h = c / 2;        // toward zero
            out[p - 2] = uint8_t(a + c - h);
            out[p - 1] = uint8_t(a + c + h);
        } else {
            for (int64_t k = 1; k <= run; ++k)
                out[p - run + k - 1] = BlendSample(uint32_t(a), uint32_t(b), RunWeight(t, run, k));
        }
        run = 0;
        ++j;
        e += 2 * (int64_t(m) - n);
    }
    out[n] = in[m];
    for (int64_t k = 0; k < run; ++k)
        out[n - run + 1 + k] = in[m];
}

// Row operations of one layout for the whole-image walk.
struct RowKind
{
    void (*resample)(const uint8_t* t, uint8_t* out, const uint8_t* in, int32_t n, int32_t m);
    void (*blend)(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, int32_t pixels);
};

template <class P>
void BlendPixelRows(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, int32_t pixels)
{
    for (int32_t i = 0; i < pixels; ++i)
        P::Blend(out + int64_t(i) * P::kSize, a + int64_t(i) * P::kSize, b + int64_t(i) * P::kSize, w);
}

void BlendPlaneRows(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, int32_t pixels)
{
    BlendRows(out, a, b, int32_t(w), pixels);
}

// Rows across, then whole rows down with the same stepper. The destination's
// first and last rows serve as scratch when shrinking.
void ResampleRows(const RowKind& kind, const uint8_t* t, uint8_t* dst, int32_t dw, int64_t dstRow, int32_t dh,
                  const uint8_t* src, int32_t sw, int64_t srcRow, int32_t sh)
{
    const int32_t N = dh - 1, M = sh - 1;
    auto row = [&](int64_t r) { return dst + r * dstRow; };
    auto across = [&](int64_t r, uint8_t* out) { kind.resample(t, out, src + r * srcRow, dw - 1, sw - 1); };
    across(0, row(0));
    if (M <= N) {
        StepEnlarging(
            t, N, M, [&](int64_t p, int64_t j) { across(j, row(p)); },
            [&](int64_t pos, int64_t from, int64_t to, int64_t, uint32_t w) {
                kind.blend(row(pos), row(from), row(to), w, dw);
            },
            [&](int64_t pos, int64_t j) { across(j, row(pos)); });
        return;
    }
    StepShrinking(N, M, [&](int64_t q, int64_t i, int64_t skipped) {
        if (skipped == 0) {
            across(i + 1, row(q));
            return;
        }
        across(i, row(0));
        across(i + 1, row(N));
        kind.blend(row(q), row(0), row(N), SkipWeight(t, skipped), dw);
    });
    across(0, row(0));
    across(M, row(N));
}

} // namespace

const uint8_t* ResampleStepWeights()
{
    return kStepWeights.data();
}

LResampleContext DefaultResampleContext()
{
    return {kStepWeights.data()};
}

void BlendRows(uint8_t* dst, const uint8_t* rowA, const uint8_t* rowB, int32_t weight, int32_t byteCount)
{
    if (weight == 127) {
        for (int32_t k = 0; k < byteCount; ++k)
            dst[k] = uint8_t((rowA[k] + rowB[k]) >> 1);
        return;
    }
    const uint32_t w = uint32_t(weight) & 255;
    for (int32_t k = 0; k < byteCount; ++k)
        dst[k] = BlendSample(rowA[k], rowB[k], w);
}

void ResampleRow32(const LResampleContext* c, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow<Bytes32>(c->stepWeights, dstRow, srcRow, dstLast, srcLast);
}

void ResampleRow24(const LResampleContext* c, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow<Bytes24>(c->stepWeights, dstRow, srcRow, dstLast, srcLast);
}

void ResampleRow565(const uint8_t* t, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow<Word565>(t, reinterpret_cast<uint8_t*>(dstRow), reinterpret_cast<const uint8_t*>(srcRow), dstLast,
                     srcLast);
}

void ResampleRow1555(const uint8_t* t, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow<Word1555<true>>(t, reinterpret_cast<uint8_t*>(dstRow), reinterpret_cast<const uint8_t*>(srcRow),
                            dstLast, srcLast);
}

void ResampleRow555(const uint8_t* t, uint16_t* dstRow, const uint16_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow<Word1555<false>>(t, reinterpret_cast<uint8_t*>(dstRow), reinterpret_cast<const uint8_t*>(srcRow),
                             dstLast, srcLast);
}

void ResampleRow8(const LResampleContext* c, uint8_t* dstRow, const uint8_t* srcRow, int32_t dstLast, int32_t srcLast)
{
    StepRow8(c->stepWeights, dstRow, srcRow, dstLast, srcLast);
}

void ResampleRowPair(const LResampleContext* c, uint8_t* dstRowA, uint8_t* dstRowB, const uint8_t* srcRowA,
                     const uint8_t* srcRowB, int32_t dstLast, int32_t srcLast)
{
    StepRow8(c->stepWeights, dstRowA, srcRowA, dstLast, srcLast);
    StepRow8(c->stepWeights, dstRowB, srcRowB, dstLast, srcLast);
}

void ResamplePlane(const LResampleContext* c, uint8_t* dst, int32_t dstWidth, int64_t dstRowBytes, int32_t dstHeight,
                   const uint8_t* src, int32_t srcWidth, int64_t srcRowBytes, int32_t srcHeight)
{
    if (!dst || !src || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1)
        return;
    const RowKind kind{StepRow8, BlendPlaneRows};
    ResampleRows(kind, c->stepWeights, dst, dstWidth, dstRowBytes, dstHeight, src, srcWidth, srcRowBytes, srcHeight);
}

void ResampleImage(LImageBuffer* dst, const LImageBuffer* src, const LResampleContext* c)
{
    const int32_t f = src->format.pixelFormat;
    // The destination must share the source's layout: rows are written in its pixel size.
    if (!dst->IsValid() || !src->IsValid() || f < kPixelFormatBGRA32 || f > kPixelFormatRGBA32 ||
        dst->format.pixelFormat != f)
        return;
    const int32_t dw = dst->format.width, dh = dst->format.height;
    const int32_t sw = src->format.width, sh = src->format.height;
    if (dw == 1 || dh == 1 || sw == 1 || sh == 1)
        return;
    LImageRowCursor out = dst->GetRowCursorAt(0);
    LImageRowCursor in = const_cast<LImageBuffer*>(src)->GetRowCursor();
    if (!out.HasRow() || !in.HasRow())
        return;
    // Every row the walk touches must lie inside its plane.
    if (out.first + int64_t(dh - 1) * int64_t(out.stride) > out.last ||
        in.first + int64_t(sh - 1) * int64_t(in.stride) > in.last)
        return;
    RowKind kind{};
    switch (f) {
    case kPixelFormatBGRA32:
    case kPixelFormatRGBA32:
        kind = {StepRow<Bytes32>, BlendPixelRows<Bytes32>};
        break;
    case kPixelFormatBGR24:
        kind = {StepRow<Bytes24>, BlendPixelRows<Bytes24>};
        break;
    case kPixelFormatRGB565:
        kind = {StepRow<Word565>, BlendPixelRows<Word565>};
        break;
    case kPixelFormatARGB1555:
        kind = {StepRow<Word1555<true>>, BlendPixelRows<Word1555<true>>};
        break;
    default:
        kind = {StepRow<Word1555<false>>, BlendPixelRows<Word1555<false>>};
        break;
    }
    ResampleRows(kind, c->stepWeights, out.first, dw, int64_t(out.stride), dh, in.first, sw, int64_t(in.stride), sh);
}
