#include "core/text/utf_conversion.h"

#include "core/text/string_long.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes one strict UTF-8 sequence at p; returns its length, 0 when malformed or at the NUL.
int DecodeUTF8(const unsigned char* p, uint32_t* cp)
{
    unsigned char c = p[0];
    if (c == 0)
        return 0;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    int n;
    uint32_t v;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0; // C0, C1, F5-FF, stray continuation bytes
    }
    for (int i = 1; i < n; ++i) {
        unsigned char b = p[i];
        if (b < lo || b > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
        v = (v << 6) | (b & 0x3F);
    }
    *cp = v;
    return n;
}

} // namespace

uint64_t UTF16ToUTF32(uint32_t* out, const uint16_t* text, uint64_t count)
{
    if (!out || count == 0)
        return 0;
    uint64_t n = 0;
    if (text) {
        const uint16_t* p = text;
        while (n + 1 < count && *p) {
            uint32_t u = *p++;
            if (u >= 0xD800 && u <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
                u = u * 1024 + *p++ - 56613888u;
            } else if (IsSurrogate(u)) {
                // Unpaired: never fused with whatever follows.
                u = kReplacementCharacter;
            }
            out[n++] = u;
        }
    }
    out[n] = 0;
    return n;
}

uint64_t UTF32ToUTF8(char* out, const uint32_t* text, uint64_t size)
{
    if (!out || size == 0)
        return 0;
    uint64_t n = 0;
    for (const uint32_t* p = text; p && *p; ++p) {
        uint32_t c = *p;
        if (c >= 0x110000 || IsSurrogate(c))
            c = kReplacementCharacter;
        unsigned char b[4];
        int len;
        if (c < 0x80) {
            b[0] = (unsigned char)c;
            len = 1;
        } else if (c < 0x800) {
            b[0] = (unsigned char)(0xC0 | (c >> 6));
            b[1] = (unsigned char)(0x80 | (c & 0x3F));
            len = 2;
        } else if (c < 0x10000) {
            b[0] = (unsigned char)(0xE0 | (c >> 12));
            b[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            b[2] = (unsigned char)(0x80 | (c & 0x3F));
            len = 3;
        } else {
            b[0] = (unsigned char)(0xF0 | (c >> 18));
            b[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
            b[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            b[3] = (unsigned char)(0x80 | (c & 0x3F));
            len = 4;
        }
        if (n + uint64_t(len) > size - 1)
            break;
        std::memcpy(out + n, b, size_t(len));
        n += uint64_t(len);
    }
    out[n] = 0;
    return n;
}

void UTF16ToUTF8(char* out, const uint16_t* text, uint64_t size)
{
    if (!out || size == 0)
        return;
    out[0] = 0;
    uint32_t* wide = static_cast<uint32_t*>(std::malloc(size * sizeof(uint32_t)));
    if (!wide)
        return;
    UTF16ToUTF32(wide, text, size);
    UTF32ToUTF8(out, wide, size);
    std::free(wide);
}

uint64_t UTF8ToUTF16(uint16_t* out, const char* text, uint64_t count)
{
    if (!out || count == 0)
        return 0;
    uint64_t n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    uint64_t points = 0;
    while (points + 1 < count) {
        uint32_t cp;
        int len = DecodeUTF8(p, &cp);
        if (len == 0)
            break;
        p += len;
        ++points;
        if (IsSurrogate(cp) || cp > 0x10FFFF)
            cp = kReplacementCharacter;
        if (cp < 0x10000) {
            if (n + 1 > count - 1)
                break;
            out[n++] = uint16_t(cp);
        } else {
            if (n + 2 > count - 1)
                break;
            cp -= 0x10000;
            out[n++] = uint16_t(0xD800 + (cp >> 10));
            out[n++] = uint16_t(0xDC00 + (cp & 0x3FF));
        }
    }
    out[n] = 0;
    return n;
}

uint64_t UTF8ValidPrefixLength(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* start = p;
    uint32_t cp;
    while (int len = DecodeUTF8(p, &cp))
        p += len;
    return uint64_t(p - start);
}

Utf16Buffer::~Utf16Buffer()
{
    std::free(data_);
}

bool Utf16Buffer::Reserve(uint64_t n)
{
    if (data_ && capacity_ >= n)
        return true;
    uint64_t units = n > capacity_ ? n : capacity_;
    if (units == 0)
        units = 1;
    uint16_t* p = static_cast<uint16_t*>(std::malloc(units * sizeof(uint16_t)));
    if (!p)
        std::abort();
    if (data_)
        std::memcpy(p, data_, count_ * sizeof(uint16_t));
    p[count_] = 0;
    std::free(data_);
    data_ = p;
    capacity_ = units;
    return true;
}

void Utf16Buffer::AssignUtf8(const char* text)
{
    uint64_t units = (text ? std::strlen(text) : 0) + 1;
    count_ = 0;
    Reserve(units);
    count_ = UTF8ToUTF16(data_, text, units);
}

void Utf16Buffer::Replace(uint64_t at, uint64_t removed, const uint16_t* units, uint64_t n)
{
    at = std::min(at, count_);
    removed = std::min(removed, count_ - at);
    uint64_t count = count_ - removed + n;
    if (!data_ || count + 1 > capacity_)
        Reserve(std::max<uint64_t>(count + 1 + capacity_, 260));
    uint16_t* tail = data_ + at + removed;
    std::memmove(data_ + at + n, tail, (count_ - at - removed) * sizeof(uint16_t));
    if (n)
        std::memcpy(data_ + at, units, n * sizeof(uint16_t));
    count_ = count;
    data_[count_] = 0;
}

void Utf16Buffer::AssignString(const LStringLongTemplate<char>& text)
{
    AssignUtf8(text.Text());
}

void LStringLongTemplate<char>::AssignUTF16(const uint16_t* text)
{
    uint64_t units = 0;
    while (text && text[units])
        ++units;
    Clear();
    // Three bytes per unit cover the worst case (a pair gives four bytes for two units).
    if (!Reserve(units * 6 + 1))
        std::abort();
    UTF16ToUTF8(data_, text, capacity_);
    length_ = std::strlen(data_);
}
