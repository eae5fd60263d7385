/*
 * Splits and decodes URL-style text, reads hex numbers and draws random bits. Both decoders turn
 * '+' into a blank and %XX into a byte, drop an encoded zero, which would end the C string early,
 * and stop at an escape that is cut short. UrlDecodeBounded fills a fixed buffer, while the Append
 * functions grow a string through AppendGrowing. RandomBit seeds the C library's generator on
 * first use, with g_randomSeeded as the record of it.
 */
#include "core/text/text_utilities.h"

#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "core/text/string_short.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_randomSeeded{false};

int HexWorth(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A non-hex escape digit counts as 0.
int EscapeDigit(char c)
{
    int v = HexWorth(c);
    return v < 0 ? 0 : v;
}

bool IsDelimiter(char c, const char* delimiters)
{
    // A null set leaves the NUL as the only delimiter.
    return c == 0 || (delimiters && std::strchr(delimiters, c) != nullptr);
}

// Appends one byte with the growable formatter's rule: quadruple while at most 512 MiB.
bool AppendGrowing(LStringLongTemplate<char>* out, char c)
{
    uint64_t len = out->Length();
    if (!out->Data() || len + 2 > out->Capacity()) {
        uint64_t cap = out->Capacity();
        if (cap > kStringGrowLimit)
            return false;
        uint64_t want = cap ? cap * 4 : kStringMinReserve;
        if (want < len + 2)
            want = len + 2;
        if (!out->Reserve(want))
            return false;
    }
    out->Data()[len] = c;
    // SetLength also writes the NUL, for which the len + 2 above made room.
    out->SetLength(len + 1);
    return true;
}

} // namespace

uint64_t CopyUntilAny(const char* text, const char* delimiters, char* out)
{
    out[0] = 0;
    if (!text)
        return 0;
    uint64_t i = 0;
    // The NUL is tested first, since strchr would find it in any set.
    while (text[i] && !(delimiters && std::strchr(delimiters, text[i])))
        ++i;
    // The copy is cut to 259 bytes but the full distance is returned, so a caller can still step
    // to the delimiter: 300 bytes before it return 300.
    uint64_t n = i < uint64_t(kShortStringMaxLength) ? i : uint64_t(kShortStringMaxLength);
    std::memcpy(out, text, n);
    out[n] = 0;
    return i;
}

// Returns the length of the encoded input, not the number of bytes stored, and writes no NUL after
// them.
uint64_t UrlDecodeBounded(LFormatOutput* out, const char* text)
{
    if (!text)
        return 0;
    const uint64_t total = std::strlen(text);
    for (const char* p = text; *p;) {
        char c;
        if (*p == '+') {
            c = ' ';
            ++p;
        } else if (*p == '%') {
            if (!p[1] || !p[2])
                break;
            // %2F gives (2 << 4) + 15 = 47, a '/'.
            c = char(((EscapeDigit(p[1]) << 4) + EscapeDigit(p[2])) & 255);
            p += 3;
            if (c == 0)
                continue;
        } else {
            c = *p++;
        }
        // Once the buffer is full, the remaining bytes are decoded and dropped.
        if (out->length < out->capacity)
            out->data[out->length++] = c;
    }
    return total;
}

uint64_t AppendUrlDecodedUntilAny(LStringLongTemplate<char>* out, const char* text, const char* delimiters)
{
    if (!text)
        return 0;
    const char* p = text;
    // Delimiters are looked for in the encoded text, so %26 is stored as '&' even when '&' is a
    // delimiter.
    while (!IsDelimiter(*p, delimiters)) {
        char c;
        if (*p == '+') {
            c = ' ';
            ++p;
        } else if (*p == '%') {
            // An escape that runs into a delimiter ends the decoding with p still on the '%', so
            // the returned count leaves it unread.
            if (IsDelimiter(p[1], delimiters) || IsDelimiter(p[2], delimiters))
                break;
            c = char(((EscapeDigit(p[1]) << 4) + EscapeDigit(p[2])) & 255);
            p += 3;
            if (c == 0)
                continue;
        } else {
            c = *p++;
        }
        if (!AppendGrowing(out, c))
            break;
    }
    return uint64_t(p - text);
}

uint64_t AppendUrlDecodedUntil(LStringLongTemplate<char>* out, const char* text, char delimiter)
{
    // A delimiter of 0 makes an empty set, and only the end of the text stops the decoding.
    const char set[2] = {delimiter, 0};
    return AppendUrlDecodedUntilAny(out, text, set);
}

uint32_t ParseHex(const char* text)
{
    uint32_t v = 0;
    for (const char* p = text; p && *p; ++p) {
        int d = HexWorth(*p);
        if (d < 0)
            break;
        // Beyond eight digits the oldest bits are shifted out: "123456789" gives 0x23456789.
        v = (v << 4) + uint32_t(d);
    }
    return v;
}

void SeedRandom()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    unsigned ms = unsigned(tv.tv_usec / 1000);
    std::srand(ms ^ (unsigned(getpid()) ^ unsigned(tv.tv_sec)));
    // Set after srand, so a thread that reads true finds the generator seeded.
    g_randomSeeded.store(true);
}

bool RandomBit()
{
    if (!g_randomSeeded.load())
        SeedRandom();
    // Bit 14 exists on every platform, as RAND_MAX is at least 32767.
    return (std::rand() & 16384) != 0;
}
