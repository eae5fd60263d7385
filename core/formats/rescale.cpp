/*
 * Scales a by b / c, choosing the cheapest arithmetic that holds the operands: a plain 64-bit
 * product, a split division, or a 128-bit product with long division.
 */
#include "core/formats/rescale.h"

int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, uint32_t rounding)
{
    if (c == 0)
        return 0;
    // INT64_MIN stays out because negating it overflows.
    if (a < 0 && a != INT64_MIN) {
        const uint32_t mirrored = rounding == kRoundDown ? kRoundUp
                                  : rounding == kRoundUp ? kRoundDown
                                                         : rounding;
        return -RescaleRounded(-a, b, c, mirrored);
    }

    // Rounding becomes an addend before a truncating division: 5 x 1 / 2 to nearest gives (5 + 1)
    // / 2 = 3. kRoundNearest is tested first since its low bit is set too.
    int64_t r = 0;
    if (rounding == kRoundNearest)
        r = c / 2;
    else if (rounding & 1)
        r = c - 1;

    constexpr int64_t kSmall = int64_t(1) << 31;
    if (b < kSmall && c < kSmall) {
        if (a < kSmall) // the most negative a wraps as the 64-bit product would
            return int64_t(uint64_t(a) * uint64_t(b) + uint64_t(r)) / c;
        // The remainder is below c, so its product with b stays under 2^62.
        return (a / c) * b + ((a % c) * b + r) / c;
    }

    // The exact 128-bit product plus r, then a shift-and-subtract long
    // division one bit at a time from the top: no intermediate overflows.
    const uint64_t ua = uint64_t(a), ub = uint64_t(b), uc = uint64_t(c);
    const uint64_t a0 = ua & 0xFFFFFFFFu, a1 = ua >> 32;
    const uint64_t b0 = ub & 0xFFFFFFFFu, b1 = ub >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    uint64_t lo = (p00 & 0xFFFFFFFFu) | (mid << 32);
    uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    const uint64_t before = lo;
    lo += uint64_t(r);
    if (lo < before)
        hi++;

    uint64_t quotient = 0;
    // hi holds the running remainder while lo feeds in the next bits.
    for (int i = 0; i < 64; i++) {
        const bool carry = (hi >> 63) != 0;
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        quotient <<= 1;
        if (carry || hi >= uc) {
            hi -= uc;
            quotient |= 1;
        }
    }
    return int64_t(quotient);
}
