#include "audio/stream/fft_avx2.h"

#include <immintrin.h>

// Decimation in frequency as in fft.cpp, with the same twiddle per group, so
// results differ from the plain path by rounding only. Two stages share one
// pass over memory; the last three stages, the scaling and the bit-reversed
// reordering share the final one (an 8 x 8 transpose puts eight blocks side by
// side, so every butterfly there is a whole vector and the rows go straight to
// their reversed places).

namespace fft_avx2 {
namespace {

template <bool kInverse>
inline void Butterfly(__m256& ar, __m256& ai, __m256& br, __m256& bi, __m256 c, __m256 s)
{
    __m256 tr;
    __m256 ti;
    if constexpr (kInverse) {
        tr = _mm256_fmsub_ps(br, c, _mm256_mul_ps(bi, s));
        ti = _mm256_fmadd_ps(bi, c, _mm256_mul_ps(br, s));
    } else {
        tr = _mm256_fmadd_ps(br, c, _mm256_mul_ps(bi, s));
        ti = _mm256_fmsub_ps(bi, c, _mm256_mul_ps(br, s));
    }
    br = _mm256_sub_ps(ar, tr);
    bi = _mm256_sub_ps(ai, ti);
    ar = _mm256_add_ps(ar, tr);
    ai = _mm256_add_ps(ai, ti);
}

template <bool kInverse>
void Radix2Pass(float* re, float* im, uint64_t n, uint64_t h, const Tables& t)
{
    for (uint64_t base = 0, g = 0; base < n; base += 2 * h, ++g) {
        const __m256 c = _mm256_set1_ps(t.stageRe[g]);
        const __m256 s = _mm256_set1_ps(t.stageIm[g]);
        float* aRe = re + base;
        float* aIm = im + base;
        float* bRe = aRe + h;
        float* bIm = aIm + h;
        for (uint64_t i = 0; i < h; i += 8) {
            __m256 ar = _mm256_loadu_ps(aRe + i);
            __m256 ai = _mm256_loadu_ps(aIm + i);
            __m256 br = _mm256_loadu_ps(bRe + i);
            __m256 bi = _mm256_loadu_ps(bIm + i);
            Butterfly<kInverse>(ar, ai, br, bi, c, s);
            _mm256_storeu_ps(aRe + i, ar);
            _mm256_storeu_ps(aIm + i, ai);
            _mm256_storeu_ps(bRe + i, br);
            _mm256_storeu_ps(bIm + i, bi);
        }
    }
}

// Stages h and h / 2 together: group g at span h splits into groups 2g and
// 2g + 1 at the next, each with its own twiddle.
template <bool kInverse>
void Radix4Pass(float* re, float* im, uint64_t n, uint64_t h, const Tables& t)
{
    const uint64_t q = h / 2;
    for (uint64_t base = 0, g = 0; base < n; base += 2 * h, ++g) {
        const __m256 c1 = _mm256_set1_ps(t.stageRe[g]);
        const __m256 s1 = _mm256_set1_ps(t.stageIm[g]);
        const __m256 cA = _mm256_set1_ps(t.stageRe[2 * g]);
        const __m256 sA = _mm256_set1_ps(t.stageIm[2 * g]);
        const __m256 cB = _mm256_set1_ps(t.stageRe[2 * g + 1]);
        const __m256 sB = _mm256_set1_ps(t.stageIm[2 * g + 1]);
        float* r0 = re + base;
        float* i0 = im + base;
        for (uint64_t i = 0; i < q; i += 8) {
            __m256 x0r = _mm256_loadu_ps(r0 + i);
            __m256 x0i = _mm256_loadu_ps(i0 + i);
            __m256 x1r = _mm256_loadu_ps(r0 + q + i);
            __m256 x1i = _mm256_loadu_ps(i0 + q + i);
            __m256 x2r = _mm256_loadu_ps(r0 + h + i);
            __m256 x2i = _mm256_loadu_ps(i0 + h + i);
            __m256 x3r = _mm256_loadu_ps(r0 + h + q + i);
            __m256 x3i = _mm256_loadu_ps(i0 + h + q + i);
            Butterfly<kInverse>(x0r, x0i, x2r, x2i, c1, s1);
            Butterfly<kInverse>(x1r, x1i, x3r, x3i, c1, s1);
            Butterfly<kInverse>(x0r, x0i, x1r, x1i, cA, sA);
            Butterfly<kInverse>(x2r, x2i, x3r, x3i, cB, sB);
            _mm256_storeu_ps(r0 + i, x0r);
            _mm256_storeu_ps(i0 + i, x0i);
            _mm256_storeu_ps(r0 + q + i, x1r);
            _mm256_storeu_ps(i0 + q + i, x1i);
            _mm256_storeu_ps(r0 + h + i, x2r);
            _mm256_storeu_ps(i0 + h + i, x2i);
            _mm256_storeu_ps(r0 + h + q + i, x3r);
            _mm256_storeu_ps(i0 + h + q + i, x3i);
        }
    }
}

// Row j of the result holds lane j of every input row.
inline void Transpose8(__m256* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

constexpr uint64_t kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline uint64_t ReverseBits(uint64_t value, uint64_t bits)
{
    if (bits == 0)
        return 0;
    uint32_t v = static_cast<uint32_t>(value);
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = __builtin_bswap32(v);
    return v >> (32 - bits);
}

// The eight blocks (a, b) for a = 0..7 of one middle index b: loaded with
// block a in lane reverse(a), transposed so register c holds element c of
// every block, then the last three stages run across the registers.
template <bool kInverse>
inline void TailSet(const float* re, const float* im, uint64_t stride, uint64_t b, const Tables& t,
                    __m256 scale, bool scaled, __m256* r, __m256* i)
{
    for (uint64_t j = 0; j < 8; ++j) {
        const uint64_t at = kReverse3[j] * stride + b * 8;
        r[j] = _mm256_loadu_ps(re + at);
        i[j] = _mm256_loadu_ps(im + at);
    }
    Transpose8(r);
    Transpose8(i);
    const float* wr = t.tailRe + b * kTailSlots * 8;
    const float* wi = t.tailIm + b * kTailSlots * 8;
    __m256 c = _mm256_load_ps(wr);
    __m256 s = _mm256_load_ps(wi);
    for (int k = 0; k < 4; ++k)
        Butterfly<kInverse>(r[k], i[k], r[k + 4], i[k + 4], c, s);
    c = _mm256_load_ps(wr + 8);
    s = _mm256_load_ps(wi + 8);
    Butterfly<kInverse>(r[0], i[0], r[2], i[2], c, s);
    Butterfly<kInverse>(r[1], i[1], r[3], i[3], c, s);
    c = _mm256_load_ps(wr + 16);
    s = _mm256_load_ps(wi + 16);
    Butterfly<kInverse>(r[4], i[4], r[6], i[6], c, s);
    Butterfly<kInverse>(r[5], i[5], r[7], i[7], c, s);
    for (int k = 0; k < 4; ++k) {
        c = _mm256_load_ps(wr + 24 + 8 * k);
        s = _mm256_load_ps(wi + 24 + 8 * k);
        Butterfly<kInverse>(r[2 * k], i[2 * k], r[2 * k + 1], i[2 * k + 1], c, s);
    }
    if (scaled) {
        for (int k = 0; k < 8; ++k) {
            r[k] = _mm256_mul_ps(r[k], scale);
            i[k] = _mm256_mul_ps(i[k], scale);
        }
    }
}

// Element (a, b, c) belongs at (reverse c, reverse b, reverse a): register c
// already has its lanes in reversed-a order.
inline void TailStore(float* re, float* im, uint64_t stride, uint64_t b, const __m256* r, const __m256* i)
{
    for (uint64_t c = 0; c < 8; ++c) {
        const uint64_t at = kReverse3[c] * stride + b * 8;
        _mm256_storeu_ps(re + at, r[c]);
        _mm256_storeu_ps(im + at, i[c]);
    }
}

template <bool kInverse>
void TailPass(float* re, float* im, const Tables& t)
{
    const uint64_t n = uint64_t{1} << t.order;
    const uint64_t middleBits = t.order - kMinOrder;
    const uint64_t middle = uint64_t{1} << middleBits;
    const uint64_t stride = n / 8;
    const __m256 scale = _mm256_set1_ps(static_cast<float>(1.0 / static_cast<double>(n)));
    const bool scaled = !kInverse;
    alignas(32) __m256 r[8];
    alignas(32) __m256 i[8];
    alignas(32) __m256 r2[8];
    alignas(32) __m256 i2[8];
    for (uint64_t b = 0; b < middle; ++b) {
        const uint64_t partner = ReverseBits(b, middleBits);
        if (partner < b)
            continue;
        TailSet<kInverse>(re, im, stride, b, t, scale, scaled, r, i);
        if (partner == b) {
            TailStore(re, im, stride, b, r, i);
            continue;
        }
        TailSet<kInverse>(re, im, stride, partner, t, scale, scaled, r2, i2);
        TailStore(re, im, stride, partner, r, i);
        TailStore(re, im, stride, b, r2, i2);
    }
}

template <bool kInverse>
void Run(float* re, float* im, const Tables& t)
{
    const uint64_t n = uint64_t{1} << t.order;
    uint64_t h = n / 2;
    // Stages n/2 .. 8 run before the tail; an odd count starts with one alone.
    if ((t.order - 3) % 2 == 1) {
        Radix2Pass<kInverse>(re, im, n, h, t);
        h /= 2;
    }
    for (; h >= 16; h /= 4)
        Radix4Pass<kInverse>(re, im, n, h, t);
    TailPass<kInverse>(re, im, t);
}

} // namespace

bool Available()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

void Transform(float* re, float* im, const Tables& tables, bool inverse)
{
    if (inverse)
        Run<true>(re, im, tables);
    else
        Run<false>(re, im, tables);
}

} // namespace fft_avx2
