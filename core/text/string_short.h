#pragma once

// The fixed 260-byte text buffer of paths, names and settings values: at most
// 259 bytes of text and the NUL, filled with silent truncation.

#include "core/text/formatter.h"

#include <cstdint>
#include <cstring>

constexpr int32_t kShortStringSize = 260;
constexpr int32_t kShortStringMaxLength = kShortStringSize - 1;

template <class T> struct LStringShortTemplate;

template <> struct LStringShortTemplate<char>
{
    char data[kShortStringSize] = {};

    LStringShortTemplate() = default;
    explicit LStringShortTemplate(const char* text) { Assign(text); }

    const char* Text() const { return data; }
    char* Data() { return data; }
    uint64_t Length() const { return std::strlen(data); }
    bool IsEmpty() const { return data[0] == 0; }
    void Clear() { data[0] = 0; }

    // Copies text cut to 259 bytes (a null text gives an empty buffer).
    void Assign(const char* text)
    {
        uint64_t n = text ? strnlen(text, kShortStringMaxLength) : 0;
        std::memmove(data, text ? text : "", n);
        data[n] = 0;
    }

    // Replaces the contents with formatted text cut to 259 bytes; returns its length.
    template <class... A> uint64_t Format(const char* format, const A&... args)
    {
        return FormatToBuffer(data, kShortStringSize, format, args...);
    }

    bool operator==(const char* text) const { return text && std::strcmp(data, text) == 0; }
};
