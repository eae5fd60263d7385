/*
 * Turns bytes into Base64 text and back. The encoder works out the exact output length first,
 * reserves that much and then writes through a raw pointer, so Base64EncodedLength and the loops
 * of Base64Encode must agree on every character. The decoder reserves an upper bound and sets the
 * real count at the end.
 */
#include "core/settings/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 19;

int DecodeChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

size_t Base64EncodedLength(size_t n, int flags)
{
    size_t groups = n / 3;
    size_t length = groups * 4;
    // Only full lines get a CR LF, even when nothing follows: 57 bytes make 19 groups, 76
    // characters and a break, 78 in all.
    if (!(flags & kBase64NoLineBreaks))
        length += groups / kGroupsPerLine * 2;
    size_t rest = n % 3;
    // One left-over byte needs 2 characters and two need 3; padding fills either up to 4.
    if (rest)
        length += (flags & kBase64NoPadding) ? rest + 1 : 4;
    return length;
}

void Base64Encode(const void* data, size_t n, LStringLongTemplate<char>* out, int flags)
{
    out->Clear();
    if (!data)
        return;
    // The extra one leaves room for the terminator.
    uint64_t need = Base64EncodedLength(n, flags) + 1;
    if (!out->Reserve(need < kStringMinReserve ? kStringMinReserve : need))
        return;
    char* p = out->Data();
    uint64_t at = 0;
    const auto* b = static_cast<const uint8_t*>(data);
    size_t groups = n / 3;
    for (size_t g = 0; g < groups; ++g) {
        uint32_t v = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
        b += 3;
        p[at++] = kAlphabet[v >> 18];
        p[at++] = kAlphabet[(v >> 12) & 63];
        p[at++] = kAlphabet[(v >> 6) & 63];
        p[at++] = kAlphabet[v & 63];
        if (!(flags & kBase64NoLineBreaks) && (g + 1) % kGroupsPerLine == 0) {
            p[at++] = '\r';
            p[at++] = '\n';
        }
    }
    size_t rest = n % 3;
    // A single byte 0x4D gives the indexes 19 and 16, written as "TQ==".
    if (rest) {
        uint32_t v = uint32_t(b[0]) << 16 | (rest == 2 ? uint32_t(b[1]) << 8 : 0);
        p[at++] = kAlphabet[v >> 18];
        p[at++] = kAlphabet[(v >> 12) & 63];
        if (rest == 2)
            p[at++] = kAlphabet[(v >> 6) & 63];
        if (!(flags & kBase64NoPadding)) {
            p[at++] = '=';
            if (rest == 1)
                p[at++] = '=';
        }
    }
    out->SetLength(at);
}

void Base64Decode(const char* text, size_t length, LVector<uint8_t>* out)
{
    out->ResetCapacity(0);
    if (!text || length == 0)
        return;
    // Rounding up to whole groups covers any input: 10 characters reserve 9 bytes and give at most
    // 7.
    if (!out->ResetCapacity((uint64_t(length) + 3) / 4 * 3))
        return;
    uint8_t* p = out->Data();
    uint64_t at = 0;
    uint32_t acc = 0;
    int have = 0;
    for (size_t i = 0; i < length; ++i) {
        int v = DecodeChar(static_cast<unsigned char>(text[i]));
        if (v < 0)
            continue;
        acc = acc << 6 | uint32_t(v);
        if (++have == 4) {
            p[at++] = uint8_t(acc >> 16);
            p[at++] = uint8_t(acc >> 8);
            p[at++] = uint8_t(acc);
            acc = 0;
            have = 0;
        }
    }
    // Two characters carry 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4
    // is 0x4D again. A lone last character holds less than a byte and is dropped.
    if (have == 2) {
        p[at++] = uint8_t(acc >> 4);
    } else if (have == 3) {
        p[at++] = uint8_t(acc >> 10);
        p[at++] = uint8_t(acc >> 2);
    }
    out->SetCount(at);
}
