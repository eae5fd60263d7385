#pragma once

// The system's printf-style formatter. Call sites pass tagged argument records
// instead of C varargs, so the engine knows every argument's type and can
// substitute a safe default when a format names more arguments than given.
//
//   LStringLongTemplate<char> s;  s.Format("%s/%s", section, name);
//   char buf[260];                FormatToBuffer(buf, sizeof buf, "%d Hz", rate);
//
// Own conversions besides printf's: %U URL-encode, %H HTML-escape, %J JSON-escape.

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

template <class T> class LStringLongTemplate;

// Argument record types.
enum : uint8_t
{
    kFormatArgEnd = 0,
    kFormatArgInt32 = 1,
    kFormatArgInt64 = 2,
    kFormatArgDouble = 3,
    kFormatArgText = 4,
    kFormatArgWideText = 5,
    kFormatArgPointer = 6,
    kFormatArgNull = 7,
};

// One tagged argument. A list is a contiguous run of records closed by an end
// record (the default-constructed one).
struct LFormatArg
{
    uint8_t type = kFormatArgEnd;
    // Bytes to take from a narrow string, -1 when NUL-terminated. Only a bare
    // "%s" honours it; every other form reads up to the NUL.
    int32_t length = -1;
    uint64_t value = 0;

    constexpr LFormatArg() = default;

    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) constexpr LFormatArg(T v)
    {
        type = sizeof(T) <= 4 ? kFormatArgInt32 : kFormatArgInt64;
        if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            value = std::is_signed_v<U> ? uint64_t(int64_t(U(v))) : uint64_t(U(v));
        } else if constexpr (std::is_signed_v<T>) {
            value = uint64_t(int64_t(v));
        } else {
            value = uint64_t(v);
        }
    }
    LFormatArg(double v) : type(kFormatArgDouble) { std::memcpy(&value, &v, sizeof v); }
    LFormatArg(float v) : LFormatArg(double(v)) {}
    LFormatArg(const char* text) : type(kFormatArgText), value(reinterpret_cast<uintptr_t>(text)) {}
    LFormatArg(const wchar_t* text) : type(kFormatArgWideText), value(reinterpret_cast<uintptr_t>(text)) {}
    LFormatArg(const std::string& text) : LFormatArg(text.c_str()) {}
    constexpr LFormatArg(std::nullptr_t) : type(kFormatArgNull) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, wchar_t>)
        LFormatArg(T* p)
        : type(kFormatArgPointer), value(reinterpret_cast<uintptr_t>(p))
    {
    }
    // The system's string types (anything with Text() giving a C string).
    template <class S>
    requires requires(const S& s)
    {
        {
            s.Text()
            } -> std::convertible_to<const char*>;
    }
    LFormatArg(const S& s) : LFormatArg(static_cast<const char*>(s.Text())) {}

    // A narrow string of exactly n bytes (honoured by a bare "%s" only).
    static LFormatArg Bytes(const char* text, int32_t n)
    {
        LFormatArg a(text);
        a.length = n;
        return a;
    }
};

// Holder of an argument list: a pointer to its first record.
struct LFormatArgs
{
    const LFormatArg* first = nullptr;
};

// Flags of a parsed conversion.
enum : uint32_t
{
    kFormatFlagLeft = 1,
    kFormatFlagPlus = 2,
    kFormatFlagSpace = 4,
    kFormatFlagAlternate = 8,
    kFormatFlagZero = 16,
};

// Widths and precisions are capped here so a hostile format cannot ask for gigabytes.
constexpr int32_t kFormatMaxWidth = 100000;
constexpr int32_t kFormatMaxIntDigits = 512;

struct LFormatSpec
{
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t precision = -1;
    bool widthFromArg = false;
    bool precisionFromArg = false;
    // 0, 'h', 'c' (hh), 'l', 'q' (ll j t z I64 I), 'L', 'w'.
    char modifier = 0;
    const char* modifierStart = nullptr;
    const char* conversionPos = nullptr;
    char conversion = 0;
};

// Bounded output: the formatter writes at most capacity bytes and never a NUL;
// callers pass their buffer size minus one and store the NUL at data[length].
struct LFormatOutput
{
    char* data = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;
};

// Formats into the bounded output after its current length; text that does not
// fit is cut silently. Returns the output length. A null format writes nothing.
uint64_t FormatString(LFormatOutput* out, const char* format, const LFormatArg* args);

// The same engine over a growable string that already has a buffer; appends and
// returns the new length. Pieces are dropped once the string cannot grow.
uint64_t FormatStringGrowable(LStringLongTemplate<char>* out, const char* format, const LFormatArg* args);

// Parses the conversion after a '%'; returns the position after the
// conversion character, or null when the format ends first.
const char* ParseFormatSpec(const char* p, LFormatSpec* spec);

// Writes a C-library conversion for one argument ('%', flags, width,
// precision, the modifier as written when keepModifier, conversion, NUL).
// out needs room for 32 bytes.
void BuildPrintfSpec(char* out, const LFormatSpec& spec, bool keepModifier, char conversion);

// Formats into a caller's buffer of size bytes, always NUL-terminated when
// size > 0; nothing is written for size <= 0. Returns the text length.
uint64_t FormatToBuffer(char* buffer, int32_t size, const char* format, const LFormatArg* args);

template <class... A>
uint64_t FormatToBuffer(char* buffer, int32_t size, const char* format, const A&... args)
{
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    return FormatToBuffer(buffer, size, format, static_cast<const LFormatArg*>(list));
}
