#include "core/text/number_text.h"

#include "core/text/string_short.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

namespace {

// Exactly representable powers of ten.
const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t(1) << 53;
constexpr int kMaxFastDigits = 19;
constexpr int64_t kExponentLimit = 99999999;

// The decimal point of the calling thread's locale (uselocale or the process locale).
const char* LocaleDecimalPoint()
{
    const char* dp = nl_langinfo(RADIXCHAR);
    return dp && *dp ? dp : ".";
}

} // namespace

int64_t ParseInt64(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && *p <= 32)
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t v = 0;
    const uint64_t limit = uint64_t(INT64_MAX);
    while (*p >= '0' && *p <= '9') {
        unsigned d = unsigned(*p - '0');
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
        ++p;
    }
    return negative ? -int64_t(v) : int64_t(v);
}

bool StringToDoubleLocale(const char* text, double* out)
{
    *out = 0.0;
    if (!text)
        return false;
    const char* dp = LocaleDecimalPoint();
    char* end = nullptr;
    if (std::strcmp(dp, ".") == 0) {
        double v = std::strtod(text, &end);
        if (end == text)
            return false;
        *out = v;
        return true;
    }
    // Rewrite with the locale's point, stopping at the first byte of 128 or above.
    const size_t dpLen = std::strlen(dp);
    const size_t len = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(len * dpLen + 1));
    if (!copy)
        return false;
    char* o = copy;
    for (const char* p = text; *p && static_cast<unsigned char>(*p) < 128;) {
        if (*p == '.' || std::strncmp(p, dp, dpLen) == 0) {
            std::memcpy(o, dp, dpLen);
            o += dpLen;
            p += *p == '.' ? 1 : dpLen;
        } else {
            *o++ = *p++;
        }
    }
    *o = 0;
    double v = std::strtod(copy, &end);
    bool ok = end != copy;
    std::free(copy);
    if (ok)
        *out = v;
    return ok;
}

bool StringToDouble(const char* text, double* out)
{
    *out = 0.0;
    if (!text)
        return false;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t mantissa = 0;
    int significant = 0;
    int64_t exponent = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    bool fallback = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            sawDigit = true;
            if (sawPoint)
                --exponent;
            if (significant == 0 && *p == '0')
                continue;
            if (++significant > kMaxFastDigits) {
                fallback = true;
                break;
            }
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        } else if (*p == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!fallback) {
        const char* dp = LocaleDecimalPoint();
        if (*p == 'x' || *p == 'X' ||
            (!sawPoint && std::strcmp(dp, ".") != 0 && *p && std::strncmp(p, dp, std::strlen(dp)) == 0)) {
            fallback = true;
        } else if ((*p == 'e' || *p == 'E') && sawDigit) {
            const char* q = p + 1;
            bool expNegative = false;
            if (*q == '+' || *q == '-') {
                expNegative = *q == '-';
                ++q;
            }
            if (*q >= '0' && *q <= '9') {
                int64_t e = 0;
                for (; *q >= '0' && *q <= '9'; ++q) {
                    if (e <= kExponentLimit)
                        e = e * 10 + (*q - '0');
                }
                exponent += expNegative ? -e : e;
            }
        }
    }
    if (!sawDigit || fallback)
        return StringToDoubleLocale(text, out);
    if (mantissa == 0) {
        *out = negative ? -0.0 : 0.0;
        return true;
    }
    if (mantissa > kMaxExactMantissa || exponent < -kMaxExactPower || exponent > kMaxExactPower)
        return StringToDoubleLocale(text, out);
    double v = double(mantissa);
    v = exponent >= 0 ? v * kPowersOfTen[exponent] : v / kPowersOfTen[-exponent];
    *out = negative ? -v : v;
    return true;
}

void FormatDouble(char* out, int32_t precision, char conversion, double value)
{
    out[0] = 0;
    if (conversion != 'e' && conversion != 'f' && conversion != 'g')
        conversion = 'f';
    char format[24];
    if (precision >= 0)
        std::snprintf(format, sizeof format, "%%.%d%c", precision, conversion);
    else
        std::snprintf(format, sizeof format, "%%%c", conversion);
    int n = std::snprintf(out, kShortStringSize, format, value);
    if (n < 0) {
        out[0] = 0;
        return;
    }
    const char* dp = LocaleDecimalPoint();
    if (std::strcmp(dp, ".") == 0)
        return;
    if (char* at = std::strstr(out, dp)) {
        size_t dpLen = std::strlen(dp);
        *at = '.';
        std::memmove(at + 1, at + dpLen, std::strlen(at + dpLen) + 1);
    }
}
