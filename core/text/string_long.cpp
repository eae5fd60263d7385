/*
 * Owns one heap buffer and grows it for appends and formatting. Members that replace the text
 * (Assign, SetMid, copying) allocate an exact new buffer, copy, and free the old one last. The
 * appending members ask for the needed size plus the present capacity, at least 260 bytes, which
 * keeps reallocation rare. The plain appends abort when memory runs out; Reserve and
 * AppendBytesLimited report it instead, and Format and AppendFormat then return the unchanged
 * length.
 */
#include "core/text/string_long.h"

#include "core/settings/system_info.h"

#include <cstdlib>
#include <cstring>

namespace {

// Ordinary string growth does not survive a failed allocation; only Reserve,
// which the formatter uses to decide whether to drop a piece, reports it.
char* AllocateOrDie(uint64_t n)
{
    char* p = static_cast<char*>(std::malloc(n));
    if (!p)
        std::abort();
    return p;
}

} // namespace

LStringLongTemplate<char>::LStringLongTemplate(const LStringLongTemplate& other)
{
    *this = other;
}

LStringLongTemplate<char>::LStringLongTemplate(LStringLongTemplate&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_)
{
    // Two owners would free the buffer twice, so the source gives it up.
    other.data_ = nullptr;
    other.length_ = other.capacity_ = 0;
}

LStringLongTemplate<char>& LStringLongTemplate<char>::operator=(const LStringLongTemplate& other)
{
    if (this == &other)
        return *this;
    // A source without a buffer leaves this string without one too, so Data() is null for both.
    if (!other.data_) {
        Free();
        return *this;
    }
    // The copy is trimmed to the text: a 5-byte string with capacity 260 gives a copy with
    // capacity 6.
    char* p = AllocateOrDie(other.length_ + 1);
    std::memcpy(p, other.data_, other.length_ + 1);
    std::free(data_);
    data_ = p;
    length_ = other.length_;
    capacity_ = other.length_ + 1;
    return *this;
}

LStringLongTemplate<char>& LStringLongTemplate<char>::operator=(LStringLongTemplate&& other) noexcept
{
    // Moving a string onto itself would otherwise free the buffer it goes on using.
    if (this != &other) {
        std::free(data_);
        data_ = other.data_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.length_ = other.capacity_ = 0;
    }
    return *this;
}

LStringLongTemplate<char>::~LStringLongTemplate()
{
    std::free(data_);
}

void LStringLongTemplate<char>::Assign(const char* text)
{
    // The source may lie in this string's own buffer, because that is freed only after the copy.
    if (!text)
        text = "";
    uint64_t n = std::strlen(text);
    char* p = AllocateOrDie(n + 1);
    std::memcpy(p, text, n + 1);
    std::free(data_);
    data_ = p;
    length_ = n;
    capacity_ = n + 1;
}

// n counts the NUL as well. The old buffer is freed only once the new one exists, and a smaller n
// never shrinks it.
bool LStringLongTemplate<char>::Reserve(uint64_t n)
{
    if (capacity_ >= n)
        return true;
    char* p = static_cast<char*>(std::malloc(n));
    if (!p)
        return false;
    // The terminator is written here, not copied: a formatter growing the
    // string may have filled every byte of the old buffer (n > length_).
    if (data_)
        std::memcpy(p, data_, length_);
    p[data_ ? length_ : 0] = 0;
    std::free(data_);
    data_ = p;
    capacity_ = n;
    return true;
}

void LStringLongTemplate<char>::SetLength(uint64_t n)
{
    if (!data_)
        return;
    // The last byte belongs to the NUL: with capacity 260, a length of 300 becomes 259.
    if (n >= capacity_)
        n = capacity_ - 1;
    length_ = n;
    data_[n] = 0;
}

void LStringLongTemplate<char>::Clear()
{
    length_ = 0;
    if (data_)
        data_[0] = 0;
}

void LStringLongTemplate<char>::Free()
{
    std::free(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
}

void LStringLongTemplate<char>::AppendChar(char c)
{
    // Room is needed for the character and the NUL. At length 259 and capacity 260 the request is
    // 259 + 2 + 260 = 521 bytes.
    if (capacity_ < length_ + 2) {
        uint64_t n = length_ + 2 + capacity_;
        if (!Reserve(n < kStringMinReserve ? kStringMinReserve : n))
            std::abort();
    }
    data_[length_++] = c;
    data_[length_] = 0;
}

void LStringLongTemplate<char>::Append(const char* text)
{
    if (!text)
        return;
    AppendBytes(text, std::strlen(text));
}

void LStringLongTemplate<char>::AppendBytes(const void* bytes, uint64_t n)
{
    uint64_t needed = length_ + n + 1;
    if (needed > capacity_) {
        // The bytes may come from this string's own buffer, which Reserve replaces.
        const char* src = static_cast<const char*>(bytes);
        // Decided before Reserve frees the old buffer; kept as an offset, the source can be found
        // again in the new one.
        bool own = data_ && src >= data_ && src < data_ + capacity_;
        uint64_t at = own ? uint64_t(src - data_) : 0;
        uint64_t cap = needed + capacity_;
        if (!Reserve(cap < kStringMinReserve ? kStringMinReserve : cap))
            std::abort();
        if (own)
            bytes = data_ + at;
    }
    // The source may overlap the end of the text, so memmove is used; with n 0 a null pointer is
    // acceptable.
    if (n)
        std::memmove(data_ + length_, bytes, n);
    length_ += n;
    data_[length_] = 0;
}

bool LStringLongTemplate<char>::AppendBytesLimited(const void* bytes, uint64_t n)
{
    // Keeps length_ + n + 1 from wrapping to a small number that would seem to fit already.
    if (n > UINT64_MAX - length_ - 2)
        return false;
    uint64_t needed = length_ + n + 1;
    if (needed > capacity_) {
        // Falls back to the bare need when adding the capacity would wrap.
        uint64_t cap = needed > UINT64_MAX - capacity_ ? needed : needed + capacity_;
        if (cap < kStringMinReserve)
            cap = kStringMinReserve;
        char* p = static_cast<char*>(AllocateLimited(cap));
        if (!p)
            return false;
        if (data_)
            std::memcpy(p, data_, length_ + 1);
        else
            p[0] = 0;
        // The bytes may come from this string's own buffer, which is replaced.
        const char* src = static_cast<const char*>(bytes);
        // The test compares addresses in the old buffer, so it has to come before data_ is freed
        // and replaced.
        if (data_ && src >= data_ && src < data_ + capacity_)
            bytes = p + (src - data_);
        std::free(data_);
        data_ = p;
        capacity_ = cap;
    }
    // The buffer is large enough by now, so AppendBytes does not enter its own growth path, which
    // aborts on failure.
    AppendBytes(bytes, n);
    return true;
}

void LStringLongTemplate<char>::SetMid(const char* source, uint64_t sourceLength, uint64_t offset, uint64_t n)
{
    if (!source || offset >= sourceLength || n == 0) {
        Free();
        return;
    }
    // Subtracting instead of adding offset and n avoids overflow for a huge n. From 10 bytes at
    // offset 7, an n of 5 takes 3.
    uint64_t take = sourceLength - offset < n ? sourceLength - offset : n;
    char* p = AllocateOrDie(take + 1);
    std::memcpy(p, source + offset, take);
    p[take] = 0;
    std::free(data_);
    data_ = p;
    length_ = take;
    capacity_ = take + 1;
}

uint64_t LStringLongTemplate<char>::FormatInto(LStringLongTemplate* string, const char* format,
                                               LFormatArgs args)
{
    if (!string)
        return 0;
    if (!string->Data()) {
        string->Clear();
        return 0;
    }
    // Format reserves the 260 bytes, empties the text and terminates it.
    return string->Format(format, args);
}

uint64_t LStringLongTemplate<char>::Format(const char* format, LFormatArgs args)
{
    if (!Reserve(kStringMinReserve))
        return length_;
    // format is read after this, so it must not be this string's own text.
    Clear();
    FormatStringGrowable(this, format, args.first);
    data_[length_] = 0;
    return length_;
}

uint64_t LStringLongTemplate<char>::AppendFormat(const char* format, LFormatArgs args)
{
    if (!Reserve(kStringMinReserve))
        return length_;
    FormatStringGrowable(this, format, args.first);
    data_[length_] = 0;
    return length_;
}

bool LStringLongTemplate<char>::operator==(const char* text) const
{
    // strcmp stops at the first NUL, so bytes behind an embedded one are not compared. A null text
    // equals nothing, not even an empty string.
    return text && std::strcmp(Text(), text) == 0;
}
