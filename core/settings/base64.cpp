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
    if (!(flags & kBase64NoLineBreaks))
        length += groups / kGroupsPerLine * 2;
    size_t rest = n % 3;
    if (rest)
        length += (flags & kBase64NoPadding) ? rest + 1 : 4;
    return length;
}

void Base64Encode(const void* data, size_t n, std::string* out, int flags)
{
    out->clear();
    if (!data)
        return;
    out->reserve(Base64EncodedLength(n, flags) + 1);
    const auto* b = static_cast<const uint8_t*>(data);
    size_t groups = n / 3;
    for (size_t g = 0; g < groups; ++g) {
        uint32_t v = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
        b += 3;
        out->push_back(kAlphabet[v >> 18]);
        out->push_back(kAlphabet[(v >> 12) & 63]);
        out->push_back(kAlphabet[(v >> 6) & 63]);
        out->push_back(kAlphabet[v & 63]);
        if (!(flags & kBase64NoLineBreaks) && (g + 1) % kGroupsPerLine == 0)
            out->append("\r\n");
    }
    size_t rest = n % 3;
    if (rest) {
        uint32_t v = uint32_t(b[0]) << 16 | (rest == 2 ? uint32_t(b[1]) << 8 : 0);
        out->push_back(kAlphabet[v >> 18]);
        out->push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2)
            out->push_back(kAlphabet[(v >> 6) & 63]);
        if (!(flags & kBase64NoPadding))
            out->append(rest == 2 ? "=" : "==");
    }
}

void Base64Decode(const char* text, size_t length, std::vector<uint8_t>* out)
{
    out->clear();
    if (!text || length == 0)
        return;
    out->reserve((length + 3) / 4 * 3);
    uint32_t acc = 0;
    int have = 0;
    for (size_t i = 0; i < length; ++i) {
        int v = DecodeChar(static_cast<unsigned char>(text[i]));
        if (v < 0)
            continue;
        acc = acc << 6 | uint32_t(v);
        if (++have == 4) {
            out->push_back(uint8_t(acc >> 16));
            out->push_back(uint8_t(acc >> 8));
            out->push_back(uint8_t(acc));
            acc = 0;
            have = 0;
        }
    }
    if (have == 2) {
        out->push_back(uint8_t(acc >> 4));
    } else if (have == 3) {
        out->push_back(uint8_t(acc >> 10));
        out->push_back(uint8_t(acc >> 2));
    }
}
