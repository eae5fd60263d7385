/*
 * Searches, trims and shortens C strings, in place or into a caller's buffer. The counting
 * functions walk the text with NextChar, which takes its step from UTF8LeadByteLength and stops at
 * the NUL, so a truncated sequence can't carry them past the end. EllipsizeMiddle builds on them:
 * it counts characters, turns the wanted head and tail into byte offsets, then joins both around
 * three dots.
 */
#include "core/text/string_functions.h"

#include "core/text/string_short.h"

#include <cstring>

int UTF8LeadByteLength(unsigned char c)
{
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    if (c < 0xF8)
        return 4;
    if (c < 0xFC)
        return 5;
    return 6;
}

namespace {

// Steps over one character without passing the NUL (a truncated sequence ends there).
const char* NextChar(const char* p)
{
    int n = UTF8LeadByteLength(static_cast<unsigned char>(*p));
    const char* q = p + 1;
    for (int i = 1; i < n && *q; ++i)
        ++q;
    return q;
}

} // namespace

bool SkipPast(const char** cursor, const char* token)
{
    const char* p = *cursor;
    if (!p)
        return false;
    // strstr finds an empty token at once, so an empty or null token is sent to the not-found case
    // instead.
    const char* hit = token && *token ? std::strstr(p, token) : nullptr;
    if (!hit) {
        *cursor = p + std::strlen(p);
        return false;
    }
    *cursor = hit + std::strlen(token);
    return true;
}

char* ReplaceChar(char* text, char from, char to)
{
    if (!text || !from)
        return text;
    for (char* p = text; *p; ++p) {
        if (*p == from)
            *p = to;
    }
    return text;
}

char* TrimSpaces(char* text)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    text[n] = 0;
    size_t start = 0;
    while (text[start] == ' ')
        ++start;
    // n - start + 1 takes the NUL along, and the ranges may overlap, hence memmove. For two blanks
    // and "ab", n is 4 and start 2, so 3 bytes move.
    if (start)
        std::memmove(text, text + start, n - start + 1);
    return text;
}

uint64_t UTF8CharCount(const char* text)
{
    uint64_t count = 0;
    for (const char* p = text; p && *p; p = NextChar(p))
        ++count;
    return count;
}

uint64_t UTF8CharsToBytes(const char* text, uint64_t n)
{
    if (!text)
        return 0;
    const char* p = text;
    for (uint64_t i = 0; i < n && *p; ++i)
        p = NextChar(p);
    return uint64_t(p - text);
}

uint64_t UTF8BytesToChars(const char* text, uint64_t nBytes)
{
    if (!text || nBytes == 0)
        return 0;
    uint64_t chars = 0;
    const char* p = text;
    // A character counts once its first byte lies below nBytes: with two-byte characters, an
    // nBytes of 3 gives 2.
    while (*p && uint64_t(p - text) < nBytes) {
        p = NextChar(p);
        ++chars;
    }
    return chars;
}

void EllipsizeMiddle(char* out, const char* text, int32_t maxChars)
{
    out[0] = 0;
    if (!text)
        return;
    const uint64_t chars = UTF8CharCount(text);
    if (maxChars <= 0)
        return;
    if (chars < uint64_t(maxChars)) {
        std::strncpy(out, text, kShortStringMaxLength);
        out[kShortStringMaxLength] = 0;
        return;
    }
    if (maxChars < 5) {
        int dots = maxChars - 1;
        std::memcpy(out, "...", size_t(dots));
        out[dots] = 0;
        return;
    }
    // The dots take 3 characters and an odd rest favours the tail: maxChars 10 gives head 3 and
    // tail 4. chars is at least maxChars here, so chars - tail can't wrap.
    const uint64_t head = uint64_t(maxChars - 3) / 2;
    const uint64_t tail = uint64_t(maxChars) - 3 - head;
    uint64_t headBytes = UTF8CharsToBytes(text, head);
    const char* tailStart = text + UTF8CharsToBytes(text, chars - tail);
    uint64_t tailBytes = std::strlen(tailStart);
    // The 260-byte buffer bounds the result; a cut never splits a character.
    LFormatOutput o{out, 0, kShortStringMaxLength};
    // UTF8BytesToChars counts the character that reaches byte 259, so taking one off keeps the
    // head below the limit.
    if (headBytes > kShortStringMaxLength)
        headBytes = UTF8CharsToBytes(text, UTF8BytesToChars(text, kShortStringMaxLength) - 1);
    std::memcpy(out, text, headBytes);
    o.length = headBytes;
    // A tail that does not fit whole is dropped, not cut; the dots stay if they still fit.
    if (o.length + 3 + tailBytes <= o.capacity) {
        std::memcpy(out + o.length, "...", 3);
        std::memcpy(out + o.length + 3, tailStart, tailBytes);
        o.length += 3 + tailBytes;
    } else if (o.length + 3 <= o.capacity) {
        std::memcpy(out + o.length, "...", 3);
        o.length += 3;
    }
    out[o.length] = 0;
}
