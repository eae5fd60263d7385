/*
 * Runs three layer III synthesis kernels on AVX vectors: the distinct long IMDCT outputs, the
 * matrixing rows and the window sums. They share no state; a caller passes the tables and buffers
 * each time. Tables read with aligned loads must start on 32-byte boundaries, while sample inputs
 * may lie anywhere.
 */
#include "audio/io/mp3/mp3_layer3_avx.h"

#include <immintrin.h>

namespace mp3_avx {
namespace {

inline __m256d Add(__m256d a, __m256d b)
{
    return _mm256_add_pd(a, b);
}
inline __m256d Sub(__m256d a, __m256d b)
{
    return _mm256_sub_pd(a, b);
}

// Lee's halving as in mp3_layer3.cpp, four slots per vector.
template <int N>
struct LeeDct
{
    // Works in place on N inputs: sums of mirrored pairs yield the even outputs, scaled
    // differences the odd ones. Each level reads its own factor row, so N = 32 uses factors[0] to
    // factors[4].
    static void Run(__m256d* x, const double (*factors)[16])
    {
        constexpr int half = N / 2;
        __m256d a[half], b[half + 1];
        const double* f = factors[0];
        for (int k = 0; k < half; k++) {
            a[k] = Add(x[k], x[N - 1 - k]);
            b[k] = _mm256_mul_pd(Sub(x[k], x[N - 1 - k]), _mm256_set1_pd(f[k]));
        }
        LeeDct<half>::Run(a, factors + 1);
        LeeDct<half>::Run(b, factors + 1);
        // The last odd output has no right neighbour; this zero lets m = half - 1 use the same
        // addition.
        b[half] = _mm256_setzero_pd();
        for (int m = 0; m < half; m++) {
            x[2 * m] = a[m];
            x[2 * m + 1] = Add(b[m], b[m + 1]);
        }
    }
};

// Ends the recursion: a one-point transform is its own input.
template <>
struct LeeDct<1>
{
    static void Run(__m256d*, const double (*)[16]) {}
};

} // namespace

bool Available()
{
    return __builtin_cpu_supports("avx");
}

// rows must be 16-byte aligned for the stores.
void DistinctRows16(const float* samples, float (*rows)[32], const double (*factors)[16])
{
    const __m256d scale = _mm256_set1_pd(524288.0), negScale = _mm256_set1_pd(-524288.0);
    for (int s0 = 0; s0 < 16; s0 += 4) {
        const float* in = samples + s0 * 32;
        __m256d x[32];
        for (int k = 0; k < 32; k += 4) {
            __m128 r0 = _mm_loadu_ps(in + k), r1 = _mm_loadu_ps(in + 32 + k);
            __m128 r2 = _mm_loadu_ps(in + 64 + k), r3 = _mm_loadu_ps(in + 96 + k);
            // After the transpose each vector holds one subband k across four slots, so a single
            // DCT run serves all four.
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            x[k] = _mm256_cvtps_pd(r0);
            x[k + 1] = _mm256_cvtps_pd(r1);
            x[k + 2] = _mm256_cvtps_pd(r2);
            x[k + 3] = _mm256_cvtps_pd(r3);
        }
        LeeDct<32>::Run(x, factors);
        // Row r is X[16 + r] for r < 16 and -X[31 - r] above.
        for (int r = 0; r < 32; r += 4) {
            __m128 q[4];
            for (int j = 0; j < 4; j++) {
                const int row = r + j;
                // Row 0 takes X[16], row 15 X[31], row 16 -X[15] and row 31 -X[0]. Scaling happens
                // in double, before the one rounding to float.
                q[j] = row < 16 ? _mm256_cvtpd_ps(_mm256_mul_pd(x[16 + row], scale))
                                : _mm256_cvtpd_ps(_mm256_mul_pd(x[31 - row], negScale));
            }
            _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
            for (int j = 0; j < 4; j++)
                _mm_store_ps(rows[s0 + j] + r, q[j]);
        }
    }
}

namespace {

// The 32 sums of one channel as int32, four vectors of eight.
inline void WindowSums(const float* v, const float* window, __m256i* out)
{
    __m256 acc[4];
    for (int j = 0; j < 4; j++)
        acc[j] = _mm256_setzero_ps();
    for (int i = 0; i < 8; i++) {
        const float* even = v + 128 * i;
        const float* odd = v + 128 * i + 96;
        const float* we = window + 64 * i;
        const float* wo = window + 64 * i + 32;
        for (int j = 0; j < 4; j++) {
            // Output 0 adds v[0] * window[0], v[96] * window[32], v[128] * window[64] and so on,
            // 16 products in all. Float sums depend on order, so even stays before odd. v is read
            // up to element 1023.
            acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(_mm256_loadu_ps(even + 8 * j), _mm256_load_ps(we + 8 * j)));
            acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(_mm256_loadu_ps(odd + 8 * j), _mm256_load_ps(wo + 8 * j)));
        }
    }
    // The upper limit is the largest float below 2^31. Without it a larger sum would convert to
    // the most negative int32.
    const __m256 high = _mm256_set1_ps(2147483520.0f), low = _mm256_set1_ps(-2147483648.0f);
    for (int j = 0; j < 4; j++)
        out[j] = _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(acc[j], high), low));
}

} // namespace

void Window(const float* left, const float* right, const float* window, int32_t* out)
{
    __m256i l[4];
    WindowSums(left, window, l);
    if (!right) {
        for (int j = 0; j < 4; j++)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * j), l[j]);
        return;
    }
    __m256i r[4];
    WindowSums(right, window, r);
    __m128i* dst = reinterpret_cast<__m128i*>(out);
    for (int j = 0; j < 4; j++) {
        const __m128i l0 = _mm256_castsi256_si128(l[j]), l1 = _mm256_extractf128_si256(l[j], 1);
        const __m128i r0 = _mm256_castsi256_si128(r[j]), r1 = _mm256_extractf128_si256(r[j], 1);
        // Unpacking works on 128-bit halves: L0..L3 and R0..R3 become L0 R0 L1 R1, then L2 R2 L3
        // R3.
        _mm_storeu_si128(dst + 4 * j, _mm_unpacklo_epi32(l0, r0));
        _mm_storeu_si128(dst + 4 * j + 1, _mm_unpackhi_epi32(l0, r0));
        _mm_storeu_si128(dst + 4 * j + 2, _mm_unpacklo_epi32(l1, r1));
        _mm_storeu_si128(dst + 4 * j + 3, _mm_unpackhi_epi32(l1, r1));
    }
}

void Imdct36Distinct(const float* x, const float* byK, float* d)
{
    __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0;
    for (int k = 0; k < 18; k++, byK += 24) {
        const __m256 xk = _mm256_set1_ps(x[k]);
        s0 = _mm256_add_ps(s0, _mm256_mul_ps(xk, _mm256_load_ps(byK)));
        s1 = _mm256_add_ps(s1, _mm256_mul_ps(xk, _mm256_load_ps(byK + 8)));
        s2 = _mm256_add_ps(s2, _mm256_mul_ps(xk, _mm256_load_ps(byK + 16)));
    }
    // Three full vectors are stored, so d needs room for 24 floats although 18 are meaningful.
    _mm256_storeu_ps(d, s0);
    _mm256_storeu_ps(d + 8, s1);
    _mm256_storeu_ps(d + 16, s2);
}

} // namespace mp3_avx
