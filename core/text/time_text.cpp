#include "core/text/time_text.h"

#include <cinttypes>
#include <cstdio>

namespace {

enum class Fraction
{
    kTenths,
    kHundredths,
    kMilliseconds,
};

// The 32-bit forms print the hour count's low 32 bits as a signed number.
void FormatTime(int64_t ms, char* out, Fraction fraction, bool longHours)
{
    uint64_t t = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    if (ms < 0)
        *out++ = '-';
    int digits = 3;
    uint64_t divisor = 1;
    if (fraction == Fraction::kTenths) {
        t += 50;
        digits = 1;
        divisor = 100;
    } else if (fraction == Fraction::kHundredths) {
        t += 5;
        digits = 2;
        divisor = 10;
    }
    uint64_t hours = t / 3600000;
    int minutes = static_cast<int>((t / 60000) % 60);
    int seconds = static_cast<int>((t / 1000) % 60);
    int part = static_cast<int>((t % 1000) / divisor);
    if (longHours)
        std::sprintf(out, "%" PRId64 ":%.2d:%.2d.%.*d", static_cast<int64_t>(hours), minutes, seconds, digits,
                     part);
    else
        std::sprintf(out, "%d:%.2d:%.2d.%.*d", static_cast<int32_t>(static_cast<uint32_t>(hours)), minutes,
                     seconds, digits, part);
}

} // namespace

void FormatTimeDecis(int64_t ms, char* out)
{
    FormatTime(ms, out, Fraction::kTenths, false);
}

void FormatTimeCentisShort(int64_t ms, char* out)
{
    FormatTime(ms, out, Fraction::kHundredths, false);
}

void FormatTimeMs(int64_t ms, char* out)
{
    FormatTime(ms, out, Fraction::kMilliseconds, false);
}

void FormatTimeMsLong(int64_t ms, char* out)
{
    FormatTime(ms, out, Fraction::kMilliseconds, true);
}

void FormatTimeCentis(int64_t ms, char* out)
{
    FormatTime(ms, out, Fraction::kHundredths, true);
}

void ParseTimeMs(int64_t* ms, const char* text)
{
    // Unsigned arithmetic: absurdly long digit runs wrap instead of overflowing.
    uint64_t total = 0;
    uint64_t field = 0;
    uint64_t weight = 1000;
    int colons = 0;
    bool negative = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            uint64_t d = static_cast<uint64_t>(c - '0');
            if (weight == 1000) {
                // The field grows tenfold plus the digit; the total by the same amount.
                total += 9 * field + 1000 * d;
                field = 10 * field + 1000 * d;
            } else {
                total += d * weight;
                weight /= 10;
            }
        } else if (c == '.') {
            if (weight == 1000)
                weight = 100;
        } else if (c == ':') {
            ++colons;
            if (colons == 3) {
                weight = 100;
                field = 0;
            } else {
                total *= 60;
                field = 0;
            }
        } else if (c == '-') {
            negative = true;
        }
    }
    int64_t value = static_cast<int64_t>(total);
    *ms = negative ? static_cast<int64_t>(0 - total) : value;
}

bool IsTimeText(const char* text)
{
    if (!text || !*text)
        return false;
    int dots = 0;
    int colons = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.') {
            if (++dots > 1)
                return false;
        } else if (c == ':') {
            if (dots || ++colons > 3)
                return false;
        } else {
            return false;
        }
    }
    return true;
}
