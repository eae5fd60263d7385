#pragma once

// The growable string {data, length, capacity}. data is null until a buffer is
// first needed; whenever it is not null, data[length] is a NUL.

#include "core/text/formatter.h"

#include <cstdint>

// Growth stops here: a string above 512 MiB no longer quadruples.
constexpr uint64_t kStringGrowLimit = 536870912;
// The smallest buffer the formatting and appending members reserve.
constexpr uint64_t kStringMinReserve = 260;

template <class T> class LStringLongTemplate;

template <> class LStringLongTemplate<char>
{
public:
    LStringLongTemplate() = default;
    explicit LStringLongTemplate(const char* text) { Assign(text); }
    LStringLongTemplate(const LStringLongTemplate& other);
    LStringLongTemplate(LStringLongTemplate&& other) noexcept;
    LStringLongTemplate& operator=(const LStringLongTemplate& other);
    LStringLongTemplate& operator=(LStringLongTemplate&& other) noexcept;
    ~LStringLongTemplate();

    // Never null: "" when no buffer exists.
    const char* Text() const { return data_ ? data_ : ""; }
    // The buffer itself, null when none was allocated.
    char* Data() { return data_; }
    const char* Data() const { return data_; }
    uint64_t Length() const { return length_; }
    uint64_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }

    // Copy of a C string in a buffer of exactly length + 1 bytes (null text: empty).
    void Assign(const char* text);
    // When the capacity is below n, a new buffer of exactly n bytes keeps the
    // contents. False only when memory ran out (the string is unchanged).
    bool Reserve(uint64_t n);
    // Sets the length after writing into Data() directly (n below the capacity)
    // and stores the NUL.
    void SetLength(uint64_t n);
    // Length 0, buffer kept.
    void Clear();
    // Frees the buffer: data null, length and capacity 0.
    void Free();

    void AppendChar(char c);
    void Append(const char* text);
    void AppendBytes(const void* bytes, uint64_t n);
    // The same for sizes that come from outside (a server, a file): growth
    // goes through the guarded allocation (AllocateLimited), and a refusal
    // answers false and leaves the string unchanged instead of ending the process.
    bool AppendBytesLimited(const void* bytes, uint64_t n);
    // At most n bytes of source from offset; an empty result frees the buffer.
    void SetMid(const char* source, uint64_t sourceLength, uint64_t offset, uint64_t n);
    // Zero-terminated UTF-16 text converted to UTF-8 (utf_conversion.h).
    void AssignUTF16(const uint16_t* text);

    // Replace or append formatted text; return the length.
    uint64_t Format(const char* format, LFormatArgs args);
    uint64_t AppendFormat(const char* format, LFormatArgs args);

    template <class... A> uint64_t Format(const char* format, const A&... args)
    {
        const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
        return Format(format, LFormatArgs{list});
    }
    template <class... A> uint64_t AppendFormat(const char* format, const A&... args)
    {
        const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
        return AppendFormat(format, LFormatArgs{list});
    }

    // Formatting into a string that may never have held text, as the open and
    // save commands and the encoder settings keys do: a string with a buffer
    // gets at least 260 bytes and the formatted text; one without a buffer only
    // reads as empty and stays without one. Returns the length.
    static uint64_t FormatInto(LStringLongTemplate* string, const char* format, LFormatArgs args);
    template <class... A>
    static uint64_t FormatInto(LStringLongTemplate* string, const char* format, const A&... args)
    {
        const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
        return FormatInto(string, format, LFormatArgs{list});
    }

    bool operator==(const char* text) const;

private:
    friend uint64_t FormatStringGrowable(LStringLongTemplate<char>*, const char*, const LFormatArg*);
    friend class GrowableFormatOutput;

    char* data_ = nullptr;
    uint64_t length_ = 0;
    uint64_t capacity_ = 0;
};
