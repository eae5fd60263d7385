/*
 * Turns float samples into 16-, 24-, 32- and 8-bit integers, and copies or regroups 32-bit
 * samples. ConvertFloatToInt16 tries the SSE4.1 path first, which leaves a remainder of fewer than
 * eight samples to the scalar loop, and falls back to that loop for the whole array. The
 * big-endian writers reuse the 16-bit and 32-bit rules and only lay out the bytes. Callers provide
 * the output buffers, and the functions keep no state apart from the remembered CPU check.
 */
#include "audio/stream/sample_convert.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KLANGOR_X86 1
#endif

int16_t ConvertOneFloatToInt16(float value)
{
    if (std::isnan(value))
        return 0; // a float-to-int conversion of NaN is undefined
    // The half is added in double: added in float, a product just below
    // k + 0.5 next to a power of two rounds up to k + 1.
    const double v = double(value * 32767.0f) + (value >= 0 ? 0.5 : -0.5);
    // Limit before converting: out-of-range conversions are undefined too.
    if (v >= 32767.0)
        return 32767;
    // -1.0 gives -32767, since the factor is 32767; -32768 comes only from samples beyond full
    // scale.
    if (v <= -32768.0)
        return -32768;
    return int16_t(int32_t(v));
}

int64_t ConvertFloatToInt16Scalar(int16_t* out, const float* in, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = ConvertOneFloatToInt16(in[i]);
    return count;
}

#ifdef KLANGOR_X86
namespace {

// Built for SSE4.1 whatever the rest of the program targets, so it may run only after HasSse41 has
// answered true.
__attribute__((target("sse4.1"))) __m128i ConvertFour(__m128 x)
{
    // Truncate, then step one away from zero when the dropped part is at
    // least a half: exact, where adding 0.5 in float can round up.
    const __m128 p = _mm_mul_ps(x, _mm_set1_ps(32767.0f));
    const __m128 t = _mm_round_ps(p, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 away = _mm_cmpge_ps(_mm_and_ps(_mm_sub_ps(p, t), absMask), _mm_set1_ps(0.5f));
    const __m128 one = _mm_or_ps(_mm_set1_ps(1.0f), _mm_andnot_ps(absMask, p)); // +-1 by sign
    __m128 v = _mm_add_ps(t, _mm_and_ps(away, one));
    // Limited while still float: the integer conversion turns an out-of-range lane into the most
    // negative value, so a loud positive sample would end as -32768.
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    // _mm_max_ps hands back its second operand for a NaN, so without this mask such a lane would
    // give -32768.
    v = _mm_and_ps(v, _mm_cmpord_ps(x, x)); // NaN lanes to 0
    return _mm_cvttps_epi32(v);
}

__attribute__((target("sse4.1"))) int64_t ConvertBlocksSse41(int16_t* out, const float* in, int64_t count)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i a = ConvertFour(_mm_loadu_ps(in + i));
        __m128i b = ConvertFour(_mm_loadu_ps(in + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
    // A multiple of 8: for 20 samples it is 16, and the caller converts the other 4.
    return i;
}

bool HasSse41()
{
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}

} // namespace
#endif

bool ConvertFloatToInt16Blocks(int16_t* out, const float* in, int64_t count)
{
#ifdef KLANGOR_X86
    if (!HasSse41())
        return false;
    int64_t done = ConvertBlocksSse41(out, in, count);
    ConvertFloatToInt16Scalar(out + done, in + done, count - done);
    return true;
#else
    (void)out, (void)in, (void)count;
    return false;
#endif
}

int64_t ConvertFloatToInt16(int16_t* out, const float* in, int64_t count)
{
    if (count <= 0)
        return count < 0 ? 0 : count;
    if (!ConvertFloatToInt16Blocks(out, in, count))
        ConvertFloatToInt16Scalar(out, in, count);
    return count;
}

void ConvertFloatToInt32(int32_t* out, const float* in, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        double x = in[i];
        if (!(x == x)) {
            out[i] = 0;
            continue;
        }
        x = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
        // Double holds 2147483647 exactly, where float would round it to 2147483648; with the half
        // added, the truncated result still fits 32 bits.
        double v = x * 2147483647.0;
        out[i] = int32_t(int64_t(v >= 0 ? v + 0.5 : v - 0.5));
    }
}

int64_t FloatToS16BE(uint8_t* out, const float* in, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const uint16_t v = uint16_t(ConvertOneFloatToInt16(in[i]));
        out[2 * i] = uint8_t(v >> 8);
        out[2 * i + 1] = uint8_t(v);
    }
    return count < 0 ? 0 : count;
}

int64_t FloatToS24BE(uint8_t* out, const float* in, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        int32_t v;
        ConvertFloatToInt32(&v, in + i, 1);
        const uint32_t u = uint32_t(v);
        out[3 * i] = uint8_t(u >> 24);
        out[3 * i + 1] = uint8_t(u >> 16);
        // The lowest byte is dropped: 0.5 is 40000000 in hex and gives 40 00 00.
        out[3 * i + 2] = uint8_t(u >> 8);
    }
    return count < 0 ? 0 : count;
}

int64_t FloatToU8Samples(uint8_t* out, const float* in, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const float x = in[i];
        if (!(x == x)) {
            out[i] = 128;
            continue;
        }
        const float v = x * 127.0f + 128.0f;
        // The limits are tested before the conversion, which is undefined for values that do not
        // fit. 0.5 gives 191.5 and so 191.
        out[i] = v >= 255.0f ? 255 : (v <= 0.0f ? 0 : uint8_t(int32_t(v)));
    }
    return count < 0 ? 0 : count;
}

int64_t CopySamples32(uint32_t* out, const uint32_t* in, int64_t count)
{
    if (count <= 0)
        return 0;
    // memmove lets out and in overlap.
    std::memmove(out, in, size_t(count) * 4);
    return count;
}

bool DeinterleaveSamples32(void* buffer, void* scratch, uint64_t byteCount, uint64_t frames, uint32_t channels)
{
    if (channels == 0 || channels > 8 || byteCount > frames * channels * 4 || !buffer || !scratch)
        return false;
    // The planes are written over samples not yet read, hence the copy.
    std::memcpy(scratch, buffer, size_t(byteCount));
    const uint32_t* in = static_cast<const uint32_t*>(scratch);
    uint32_t* out = static_cast<uint32_t*>(buffer);
    const uint64_t samples = byteCount / 4;
    // With 2 channels and 3 frames, sample 3 (frame 1, second channel) goes to 1 * 3 + 1 = 4.
    // Planes lie frames apart even when byteCount covers less; slots not reached keep their old
    // content.
    for (uint64_t s = 0; s < samples; ++s)
        out[(s % channels) * frames + s / channels] = in[s];
    return true;
}
