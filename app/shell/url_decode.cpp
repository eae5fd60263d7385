#include "app/shell/url_decode.h"

#include "core/text/string_long.h"

#include <cstring>

namespace {

constexpr uint64_t kMaxGrowCapacity = 536870912; // 512 MiB

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Grows fourfold when full; a character that finds no room is dropped.
void Put(LStringLongTemplate<char>* out, char c)
{
    if (out->Length() + 1 >= out->Capacity()) {
        uint64_t capacity = out->Capacity();
        if (capacity > kMaxGrowCapacity)
            return;
        uint64_t wanted = capacity < 16 ? 64 : capacity * 4;
        if (!out->Reserve(wanted))
            return;
    }
    out->AppendChar(c);
}

bool IsStop(char c, const char* stops)
{
    return c == 0 || (stops && std::strchr(stops, c));
}

} // namespace

uint64_t URLDecodeUntilAny(LStringLongTemplate<char>* out, const char* text, const char* stops)
{
    const char* p = text;
    while (!IsStop(*p, stops)) {
        char c = *p;
        if (c == '+') {
            Put(out, ' ');
            ++p;
        } else if (c == '%') {
            if (!p[1]) {
                p += 1;
            } else if (!p[2]) {
                p += 2;
            } else {
                char byte = static_cast<char>(16 * HexValue(p[1]) + HexValue(p[2]));
                if (byte)
                    Put(out, byte);
                p += 3;
            }
        } else {
            Put(out, c);
            ++p;
        }
    }
    return static_cast<uint64_t>(p - text);
}

uint64_t URLDecodeUntil(LStringLongTemplate<char>* out, const char* text, char stop)
{
    const char stops[2] = {stop, 0};
    return URLDecodeUntilAny(out, text, stops);
}

uint64_t URLDecode(LStringLongTemplate<char>* out, const char* text)
{
    return URLDecodeUntilAny(out, text, nullptr);
}
