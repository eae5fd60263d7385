#pragma once

// Property lists as files keep them: the XML form ("<plist>") and the binary
// form ("bplist00"). Reading gives a tree of values; anything malformed (a
// wrong tag, a bad number, an object reference or offset outside the file,
// nesting deeper than 256 levels, a reference cycle, shared objects that
// would spell out a tree larger than the file could hold) fails the whole read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LPropertyListValue
{
    enum Kind
    {
        kString,
        kInteger,
        kReal,
        kBoolean,
        kData,
        kDate,
        kArray,
        kDictionary,
    };

    Kind kind = kString;
    std::string text;    // a string (UTF-8), the bytes of data
    int64_t integer = 0; // integers; unsigned 64-bit values keep their bits
    double real = 0;     // reals; dates as seconds since 2001-01-01 UTC
    bool boolean = false;
    std::vector<LPropertyListValue> items;                           // an array
    std::vector<std::pair<std::string, LPropertyListValue>> entries; // a dictionary, in file order

    // Declared here and defined where the type is complete: an inline one
    // would need the pair of an incomplete type, which some libraries refuse.
    LPropertyListValue();
    LPropertyListValue(const LPropertyListValue&);
    LPropertyListValue(LPropertyListValue&&) noexcept;
    LPropertyListValue& operator=(const LPropertyListValue&);
    LPropertyListValue& operator=(LPropertyListValue&&) noexcept;
    ~LPropertyListValue();

    // The dictionary's value under key; null when absent or not a dictionary.
    const LPropertyListValue* Find(const char* key) const;
    // An integer, or a real cut toward zero; false for any other kind.
    bool GetInteger(int64_t* out) const;
};

constexpr int kMaxPropertyListNesting = 256;

// Either form, told apart by the first bytes.
bool ReadPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out);
bool ReadXmlPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out);
bool ReadBinaryPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out);
