/*
 * Turns doubles into fractions with bounded terms and manages plain malloc buffers. A double is
 * scaled to a 64-bit integer over a power of two, and that ratio is then reduced to fit the limit.
 */
#include "core/formats/fractions.h"

#include <cmath>
#include <cstdlib>

void ReduceRational(uint64_t a, uint64_t b, uint64_t max, uint32_t* num, uint32_t* den)
{
    if (max > UINT32_MAX)
        max = UINT32_MAX;
    if (b == 0) {
        *num = 0;
        *den = 1;
        return;
    }
    uint64_t x = a, y = b;
    while (y != 0) {
        const uint64_t r = x % y;
        x = y;
        y = r;
    }
    a /= x;
    b /= x;
    if (a <= max && b <= max) {
        *num = uint32_t(a);
        *den = uint32_t(b);
        return;
    }
    // Convergents h/k; the products are wide so a huge quotient cannot wrap.
    unsigned __int128 h1 = 1, k1 = 0, h2 = 0, k2 = 1;
    uint64_t n = a, d = b;
    // For 355/113 with max 100 the convergents are 3/1, 22/7 and 355/113; the last one is too big,
    // so 22/7 is the result.
    for (;;) {
        const uint64_t q = n / d, r = n % d;
        const unsigned __int128 h = q * h1 + h2, k = q * k1 + k2;
        if (h > max || k > max)
            break;
        h2 = h1;
        k2 = k1;
        h1 = h;
        k1 = k;
        if (r == 0)
            break;
        n = d;
        d = r;
    }
    *num = uint32_t(h1);
    *den = uint32_t(k1);
}

void* ReallocPlainBuffer(LPlainBuffer* buffer, uint64_t size)
{
    // The old contents are freed, not carried over. The recorded size leaves out the 16 spare
    // bytes.
    FreePlainBuffer(buffer);
    buffer->size = size;
    if (size > UINT64_MAX - 16)
        return nullptr;
    buffer->data = malloc(size + 16);
    return buffer->data;
}

void FreePlainBuffer(LPlainBuffer* buffer)
{
    free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

void DoubleToRational(LRational* out, double x)
{
    constexpr uint64_t kLimit = 1001000;
    if (std::isnan(x)) {
        out->num = 0;
        out->den = 0;
        return;
    }
    const int sign = x < 0 ? -1 : 1;
    const double magnitude = std::fabs(x);
    // Past the limit no fraction fits; this also keeps the scale below in range.
    if (std::isinf(x) || std::trunc(magnitude) > double(kLimit)) {
        out->num = sign;
        out->den = 0;
        return;
    }
    // e is about the base-2 logarithm, so the scaled value stays near or below 2^62 and fits
    // int64_t: 5 gives e = 2 and 5 * 2^59. The tiny addend keeps log finite for zero.
    int e = int(std::log(magnitude + 1e-20) / 0.6931471805599453);
    if (e < 0)
        e = 0;
    const uint64_t scale = uint64_t(1) << (61 - e);
    const uint64_t scaled = uint64_t(int64_t(double(scale) * magnitude + 0.5));
    uint32_t num = 0, den = 0;
    ReduceRational(scaled, scale, kLimit, &num, &den);
    out->num = sign * int32_t(num);
    out->den = int32_t(den);
}

void LRational::SetFromDouble(double value)
{
    DoubleToRational(this, value);
}
