#include "core/text/formatter.h"

#include "core/text/string_long.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Stack buffers for the conversions handed to the C library.
constexpr int kPrintfStackBuffer = 260;
constexpr int kPrintfFloatStackBuffer = 128;

const char kDigitPairs[201] = "00010203040506070809"
                              "10111213141516171819"
                              "20212223242526272829"
                              "30313233343536373839"
                              "40414243444546474849"
                              "50515253545556575859"
                              "60616263646566676869"
                              "70717273747576777879"
                              "80818283848586878889"
                              "90919293949596979899";

class BoundedFormatOutput
{
public:
    explicit BoundedFormatOutput(LFormatOutput* out) : out_(out) {}

    void Put(const char* p, uint64_t n)
    {
        if (out_->length >= out_->capacity)
            return;
        uint64_t room = out_->capacity - out_->length;
        if (n > room)
            n = room;
        std::memcpy(out_->data + out_->length, p, n);
        out_->length += n;
    }
    void PutChar(char c)
    {
        if (out_->length < out_->capacity)
            out_->data[out_->length++] = c;
    }
    void Fill(char c, uint64_t n)
    {
        if (out_->length >= out_->capacity)
            return;
        uint64_t room = out_->capacity - out_->length;
        if (n > room)
            n = room;
        std::memset(out_->data + out_->length, c, n);
        out_->length += n;
    }

private:
    LFormatOutput* out_;
};

} // namespace

// Keeps length below capacity so the NUL always fits; quadruples while at most
// 512 MiB and drops what cannot be stored.
class GrowableFormatOutput
{
public:
    explicit GrowableFormatOutput(LStringLongTemplate<char>* s) : s_(s) {}

    void Put(const char* p, uint64_t n)
    {
        if (!Room(n))
            return;
        std::memcpy(s_->data_ + s_->length_, p, n);
        s_->length_ += n;
    }
    void PutChar(char c)
    {
        if (!s_->data_ || s_->length_ >= s_->capacity_)
            return;
        s_->data_[s_->length_++] = c;
        if (s_->length_ == s_->capacity_) {
            if (s_->capacity_ > kStringGrowLimit || !s_->Reserve(s_->capacity_ * 4))
                s_->length_--;
        }
    }
    void Fill(char c, uint64_t n)
    {
        if (!Room(n))
            return;
        std::memset(s_->data_ + s_->length_, c, n);
        s_->length_ += n;
    }

private:
    bool Room(uint64_t n)
    {
        if (!s_->data_)
            return false;
        uint64_t need = s_->length_ + n + 1;
        if (need < s_->capacity_)
            return true;
        if (s_->capacity_ > kStringGrowLimit)
            return false;
        uint64_t cap = s_->capacity_ * 4;
        while (cap < need)
            cap *= 2;
        return s_->Reserve(cap);
    }

    LStringLongTemplate<char>* s_;
};

namespace {

// The argument cursor: the end record is never stepped over, so conversions
// after the last argument all see it and take their defaults.
class ArgCursor
{
public:
    explicit ArgCursor(const LFormatArg* args) : cur_(args ? args : &kEnd) {}

    const LFormatArg* Take()
    {
        if (cur_->type == kFormatArgEnd)
            return nullptr;
        return cur_++;
    }

private:
    static constexpr LFormatArg kEnd{};
    const LFormatArg* cur_;
};

int64_t TruncateDouble(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(d);
}

double DoubleOf(const LFormatArg& a)
{
    double d;
    std::memcpy(&d, &a.value, sizeof d);
    return d;
}

// Integer value of a record: a double is truncated toward zero.
uint64_t IntegerOf(const LFormatArg* a)
{
    if (!a)
        return 0;
    if (a->type == kFormatArgDouble)
        return uint64_t(TruncateDouble(DoubleOf(*a)));
    return a->value;
}

double FloatOf(const LFormatArg* a)
{
    if (!a)
        return 0.0;
    if (a->type == kFormatArgDouble)
        return DoubleOf(*a);
    return double(int64_t(a->value));
}

// Narrow text of a record, null for "prints nothing".
const char* TextOf(const LFormatArg* a)
{
    if (!a || a->type != kFormatArgText)
        return nullptr;
    return reinterpret_cast<const char*>(uintptr_t(a->value));
}

// Writes the decimal digits of v backwards ending at end; returns the start.
char* DecimalDigits(uint64_t v, char* end)
{
    char* p = end;
    while (v >= 100) {
        unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        unsigned pair = unsigned(v) * 2;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    } else if (v > 0) {
        *--p = char('0' + v);
    }
    return p;
}

template <class Out> void FastDecimal(Out& out, const LFormatArg* a)
{
    int32_t v = int32_t(uint32_t(IntegerOf(a)));
    char buf[16];
    char* end = buf + sizeof buf;
    uint64_t mag = v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v);
    char* p = DecimalDigits(mag, end);
    if (mag == 0)
        *--p = '0';
    if (v < 0)
        *--p = '-';
    out.Put(p, uint64_t(end - p));
}

template <class Out> void FormatInteger(Out& out, const LFormatSpec& spec, const LFormatArg* a)
{
    const char conv = spec.conversion;
    const bool isSigned = conv == 'd' || conv == 'i';
    uint64_t raw = IntegerOf(a);
    bool negative = false;
    uint64_t mag;
    if (conv == 'p' || spec.modifier == 'q' || spec.modifier == 'l') {
        mag = raw;
        if (isSigned && int64_t(raw) < 0) {
            negative = true;
            mag = uint64_t(0) - raw;
        }
    } else {
        int64_t sv;
        if (spec.modifier == 'c')
            sv = isSigned ? int64_t(int8_t(uint8_t(raw))) : int64_t(uint8_t(raw));
        else if (spec.modifier == 'h')
            sv = isSigned ? int64_t(int16_t(uint16_t(raw))) : int64_t(uint16_t(raw));
        else
            sv = isSigned ? int64_t(int32_t(uint32_t(raw))) : int64_t(uint32_t(raw));
        negative = sv < 0;
        mag = negative ? uint64_t(-sv) : uint64_t(sv);
    }

    // Digits, built backwards into a buffer that holds the 512-digit cap.
    char buf[kFormatMaxIntDigits + 32];
    char* end = buf + sizeof buf;
    char* p = end;
    if (conv == 'o') {
        for (uint64_t v = mag; v; v >>= 3)
            *--p = char('0' + (v & 7));
    } else if (conv == 'x' || conv == 'X' || conv == 'p') {
        const char* hex = conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        for (uint64_t v = mag; v; v >>= 4)
            *--p = hex[v & 15];
    } else {
        p = DecimalDigits(mag, end);
    }

    int32_t minDigits;
    bool zeroFlag = (spec.flags & kFormatFlagZero) != 0;
    if (conv == 'p') {
        minDigits = 16;
        zeroFlag = false;
    } else if (spec.precision >= 0) {
        minDigits = spec.precision > kFormatMaxIntDigits ? kFormatMaxIntDigits : spec.precision;
        zeroFlag = false;
    } else {
        minDigits = 1;
    }
    while (end - p < minDigits)
        *--p = '0';
    if (conv == 'o' && (spec.flags & kFormatFlagAlternate) && (p == end || *p != '0'))
        *--p = '0';

    char prefix[2];
    int prefixLen = 0;
    if (isSigned) {
        if (negative)
            prefix[prefixLen++] = '-';
        else if (spec.flags & kFormatFlagPlus)
            prefix[prefixLen++] = '+';
        else if (spec.flags & kFormatFlagSpace)
            prefix[prefixLen++] = ' ';
    } else if ((conv == 'x' || conv == 'X') && (spec.flags & kFormatFlagAlternate) && mag != 0) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = conv;
    }

    uint64_t digits = uint64_t(end - p);
    uint64_t total = digits + uint64_t(prefixLen);
    uint64_t pad = spec.width > 0 && uint64_t(spec.width) > total ? uint64_t(spec.width) - total : 0;
    const bool left = (spec.flags & kFormatFlagLeft) != 0;
    if (!left && !zeroFlag)
        out.Fill(' ', pad);
    out.Put(prefix, uint64_t(prefixLen));
    if (!left && zeroFlag)
        out.Fill('0', pad);
    out.Put(p, digits);
    if (left)
        out.Fill(' ', pad);
}

// Filling around a piece of n bytes for s and c: zeros or spaces before, or spaces after with '-'.
template <class Out> void PutPadded(Out& out, const LFormatSpec& spec, const char* p, uint64_t n)
{
    uint64_t pad = spec.width > 0 && uint64_t(spec.width) > n ? uint64_t(spec.width) - n : 0;
    if (spec.flags & kFormatFlagLeft) {
        out.Put(p, n);
        out.Fill(' ', pad);
    } else {
        out.Fill((spec.flags & kFormatFlagZero) ? '0' : ' ', pad);
        out.Put(p, n);
    }
}

const char kUrlHex[] = "0123456789ABCDEF";

template <class Out> void UrlEncode(Out& out, const char* s)
{
    if (!s)
        return;
    for (; *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.PutChar(char(c));
        } else {
            char esc[3] = {'%', kUrlHex[c >> 4], kUrlHex[c & 15]};
            out.Put(esc, 3);
        }
    }
}

template <class Out> void JsonEscape(Out& out, const char* s)
{
    if (!s)
        return;
    for (; *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        switch (c) {
        case '\\':
            out.Put("\\\\", 2);
            break;
        case '"':
            out.Put("\\\"", 2);
            break;
        case 8:
            out.Put("\\b", 2);
            break;
        case 9:
            out.Put("\\t", 2);
            break;
        case 10:
            out.Put("\\n", 2);
            break;
        case 12:
            out.Put("\\f", 2);
            break;
        case 13:
            out.Put("\\r", 2);
            break;
        default:
            if (c < 32) {
                char esc[6] = {'\\', 'u', '0', '0', kUrlHex[c >> 4], kUrlHex[c & 15]};
                out.Put(esc, 6);
            } else {
                out.PutChar(char(c));
            }
        }
    }
}

template <class Out> void HtmlEscape(Out& out, const char* s)
{
    if (!s)
        return;
    while (*s) {
        char c = *s;
        if (c == '\r' || c == '\n') {
            // A run of line breaks is rewritten as a whole, counted by its first character.
            const char first = c;
            int k = 0;
            while (*s == '\r' || *s == '\n') {
                if (*s == first)
                    ++k;
                ++s;
            }
            if (k == 1) {
                out.Put("<br>", 4);
            } else if (k == 2) {
                out.Put("<p>", 3);
            } else {
                for (int i = 0; i < k - 2; ++i)
                    out.Put("<br>", 4);
                out.Put("<p>", 3);
            }
            continue;
        }
        switch (c) {
        case '&':
            out.Put("&amp;", 5);
            break;
        case '<':
            out.Put("&lt;", 4);
            break;
        case '>':
            out.Put("&gt;", 4);
            break;
        case '"':
            out.Put("&quot;", 6);
            break;
        case '\'':
            out.Put("&#39;", 5);
            break;
        default:
            out.PutChar(c);
        }
        ++s;
    }
}

// One value handed to snprintf; the variadic type follows the conversion.
enum class CValue
{
    Integer,
    Double,
    Pointer,
    WideChar,
};

template <class Out>
void PutThroughCLibrary(Out& out, const char* spec, CValue kind, uint64_t value, double d, int stackSize)
{
    char stack[kPrintfStackBuffer];
    auto run = [&](char* buf, size_t size) -> int {
        switch (kind) {
        case CValue::Double:
            return std::snprintf(buf, size, spec, d);
        case CValue::Pointer:
            return std::snprintf(buf, size, spec, reinterpret_cast<const void*>(uintptr_t(value)));
        case CValue::WideChar:
            return std::snprintf(buf, size, spec, wint_t(value));
        case CValue::Integer:
            break;
        }
        return std::snprintf(buf, size, spec, (long long)value);
    };
    int n = run(stack, size_t(stackSize));
    if (n < 0)
        return;
    if (n < stackSize) {
        out.Put(stack, uint64_t(n));
        return;
    }
    char* heap = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!heap)
        return;
    int m = run(heap, size_t(n) + 1);
    if (m > 0)
        out.Put(heap, uint64_t(m < n ? m : n));
    std::free(heap);
}

const wchar_t kEmptyWide[1] = {0};

template <class Out> void RunEngine(Out& out, const char* f, const LFormatArg* args)
{
    ArgCursor cursor(args);
    for (;;) {
        const char* run = f;
        while (*f && *f != '%')
            ++f;
        if (f != run)
            out.Put(run, uint64_t(f - run));
        if (!*f)
            return;
        ++f; // past '%'
        if (*f == 'd') {
            FastDecimal(out, cursor.Take());
            ++f;
            continue;
        }
        if (*f == 's') {
            const LFormatArg* a = cursor.Take();
            if (const char* s = TextOf(a))
                out.Put(s, a->length >= 0 ? uint64_t(a->length) : std::strlen(s));
            ++f;
            continue;
        }
        LFormatSpec spec;
        const char* next = ParseFormatSpec(f, &spec);
        if (!next)
            return;
        f = next;
        if (spec.widthFromArg) {
            const LFormatArg* a = cursor.Take();
            int64_t w = int32_t(uint32_t(IntegerOf(a)));
            if (w < 0) {
                spec.flags |= kFormatFlagLeft;
                w = -w;
            }
            spec.width = int32_t(w > kFormatMaxWidth ? kFormatMaxWidth : w);
        }
        if (spec.precisionFromArg) {
            const LFormatArg* a = cursor.Take();
            int32_t p = int32_t(uint32_t(IntegerOf(a)));
            spec.precision = p < 0 ? -1 : (p > kFormatMaxWidth ? kFormatMaxWidth : p);
        }

        char cspec[32];
        const char conv = spec.conversion;
        switch (conv) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            FormatInteger(out, spec, cursor.Take());
            break;
        case 's': {
            const LFormatArg* a = cursor.Take();
            if (spec.modifier == 0 || spec.modifier == 'h') {
                const char* s = TextOf(a);
                if (!s)
                    s = "";
                uint64_t n = spec.precision >= 0 ? strnlen(s, size_t(spec.precision)) : std::strlen(s);
                PutPadded(out, spec, s, n);
            } else {
                const wchar_t* w = kEmptyWide;
                if (a && a->type == kFormatArgWideText)
                    w = reinterpret_cast<const wchar_t*>(uintptr_t(a->value));
                else if (a && a->type == kFormatArgNull)
                    w = nullptr;
                BuildPrintfSpec(cspec, spec, true, 's');
                PutThroughCLibrary(out, cspec, CValue::Pointer, uintptr_t(w), 0.0, kPrintfStackBuffer);
            }
            break;
        }
        case 'c': {
            const LFormatArg* a = cursor.Take();
            uint64_t v = IntegerOf(a);
            if (spec.modifier == 0 || spec.modifier == 'h') {
                // Counted as one character even when its value 0 writes nothing.
                char ch = char(uint8_t(v));
                uint64_t n = ch ? 1 : 0;
                uint64_t pad = spec.width > 1 ? uint64_t(spec.width) - 1 : 0;
                if (spec.flags & kFormatFlagLeft) {
                    out.Put(&ch, n);
                    out.Fill(' ', pad);
                } else {
                    out.Fill((spec.flags & kFormatFlagZero) ? '0' : ' ', pad);
                    out.Put(&ch, n);
                }
            } else {
                LFormatSpec bare = spec;
                bare.flags = 0;
                bare.width = 0;
                BuildPrintfSpec(cspec, bare, true, 'c');
                PutThroughCLibrary(out, cspec, CValue::WideChar, v, 0.0, kPrintfStackBuffer);
            }
            break;
        }
        case 'a':
        case 'e':
        case 'f':
        case 'g':
        case 'A':
        case 'E':
        case 'F':
        case 'G':
            BuildPrintfSpec(cspec, spec, false, conv);
            PutThroughCLibrary(out, cspec, CValue::Double, 0, FloatOf(cursor.Take()),
                               kPrintfFloatStackBuffer);
            break;
        case 'n':
            cursor.Take();
            break;
        case '%':
            out.PutChar('%');
            break;
        case 'U':
            UrlEncode(out, TextOf(cursor.Take()));
            break;
        case 'H':
            HtmlEscape(out, TextOf(cursor.Take()));
            break;
        case 'J':
            JsonEscape(out, TextOf(cursor.Take()));
            break;
        default: {
            const LFormatArg* a = cursor.Take();
            BuildPrintfSpec(cspec, spec, true, conv);
            if (conv == 'S' && spec.modifier == 'h') {
                // "%hS" means a narrow string, but glibc would read the pointer as
                // wide characters past its end; it is formatted here like "%s".
                const char* s = TextOf(a);
                if (!s)
                    s = "";
                uint64_t n = spec.precision >= 0 ? strnlen(s, size_t(spec.precision)) : std::strlen(s);
                PutPadded(out, spec, s, n);
            } else if (conv == 'S') {
                uint64_t v = a && a->type == kFormatArgWideText ? a->value : uintptr_t(kEmptyWide);
                if (a && a->type == kFormatArgNull)
                    v = 0;
                PutThroughCLibrary(out, cspec, CValue::Pointer, v, 0.0, kPrintfStackBuffer);
            } else if (conv == 'Z') {
                uint64_t v = a && (a->type == kFormatArgPointer || a->type == kFormatArgNull) ? a->value : 0;
                PutThroughCLibrary(out, cspec, CValue::Pointer, v, 0.0, kPrintfStackBuffer);
            } else {
                PutThroughCLibrary(out, cspec, CValue::Integer, IntegerOf(a), 0.0, kPrintfStackBuffer);
            }
            break;
        }
        }
    }
}

} // namespace

const char* ParseFormatSpec(const char* p, LFormatSpec* spec)
{
    *spec = LFormatSpec();
    for (;; ++p) {
        switch (*p) {
        case '-':
            spec->flags |= kFormatFlagLeft;
            continue;
        case '+':
            spec->flags |= kFormatFlagPlus;
            continue;
        case ' ':
            spec->flags |= kFormatFlagSpace;
            continue;
        case '#':
            spec->flags |= kFormatFlagAlternate;
            continue;
        case '0':
            spec->flags |= kFormatFlagZero;
            continue;
        default:
            break;
        }
        break;
    }
    if (*p == '*') {
        spec->widthFromArg = true;
        ++p;
    } else {
        while (*p >= '0' && *p <= '9') {
            spec->width = spec->width * 10 + (*p - '0');
            if (spec->width > kFormatMaxWidth)
                spec->width = kFormatMaxWidth;
            ++p;
        }
    }
    if (*p == '.') {
        ++p;
        spec->precision = 0;
        if (*p == '*') {
            spec->precisionFromArg = true;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                spec->precision = spec->precision * 10 + (*p - '0');
                if (spec->precision > kFormatMaxWidth)
                    spec->precision = kFormatMaxWidth;
                ++p;
            }
        }
    }
    spec->modifierStart = p;
    switch (*p) {
    case 'h':
        if (p[1] == 'h') {
            spec->modifier = 'c';
            p += 2;
        } else {
            spec->modifier = 'h';
            ++p;
        }
        break;
    case 'l':
        if (p[1] == 'l') {
            spec->modifier = 'q';
            p += 2;
        } else {
            spec->modifier = 'l';
            ++p;
        }
        break;
    case 'j':
    case 't':
    case 'z':
        spec->modifier = 'q';
        ++p;
        break;
    case 'L':
        spec->modifier = 'L';
        ++p;
        break;
    case 'w':
        spec->modifier = 'w';
        ++p;
        break;
    case 'I':
        if (p[1] == '6' && p[2] == '4') {
            spec->modifier = 'q';
            p += 3;
        } else if (p[1] == '3' && p[2] == '2') {
            p += 3;
        } else {
            spec->modifier = 'q';
            ++p;
        }
        break;
    default:
        break;
    }
    spec->conversionPos = p;
    if (!*p)
        return nullptr;
    spec->conversion = *p;
    return p + 1;
}

void BuildPrintfSpec(char* out, const LFormatSpec& spec, bool keepModifier, char conversion)
{
    char* p = out;
    *p++ = '%';
    if (spec.flags & kFormatFlagLeft)
        *p++ = '-';
    if (spec.flags & kFormatFlagPlus)
        *p++ = '+';
    if (spec.flags & kFormatFlagSpace)
        *p++ = ' ';
    if (spec.flags & kFormatFlagAlternate)
        *p++ = '#';
    if (spec.flags & kFormatFlagZero)
        *p++ = '0';
    char digits[16];
    char* end = digits + sizeof digits;
    if (spec.width > 0) {
        char* d = DecimalDigits(uint64_t(spec.width), end);
        std::memcpy(p, d, size_t(end - d));
        p += end - d;
    }
    if (spec.precision >= 0) {
        *p++ = '.';
        char* d = DecimalDigits(uint64_t(spec.precision), end);
        if (d == end)
            *--d = '0';
        std::memcpy(p, d, size_t(end - d));
        p += end - d;
    }
    if (keepModifier && spec.modifierStart && spec.conversionPos) {
        // At most three characters ("I64").
        for (const char* m = spec.modifierStart; m < spec.conversionPos && m < spec.modifierStart + 3; ++m)
            *p++ = *m;
    }
    *p++ = conversion;
    *p = 0;
}

uint64_t FormatString(LFormatOutput* out, const char* format, const LFormatArg* args)
{
    if (!out)
        return 0;
    if (!format)
        return 0;
    BoundedFormatOutput o(out);
    RunEngine(o, format, args);
    return out->length;
}

uint64_t FormatStringGrowable(LStringLongTemplate<char>* out, const char* format, const LFormatArg* args)
{
    if (!out || !out->data_)
        return out ? out->length_ : 0;
    if (format) {
        GrowableFormatOutput o(out);
        RunEngine(o, format, args);
    }
    return out->length_;
}

uint64_t FormatToBuffer(char* buffer, int32_t size, const char* format, const LFormatArg* args)
{
    if (!buffer || size <= 0)
        return 0;
    LFormatOutput out{buffer, 0, uint64_t(size - 1)};
    FormatString(&out, format, args);
    buffer[out.length] = 0;
    return out.length;
}
