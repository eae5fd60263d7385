#pragma once

// A list of owned C strings {items, count, capacity}. The slot array has one
// slot more than the capacity and keeps a null pointer after the last item, so
// Items() is also a null-terminated array for calls that want one.

#include <cstdint>

// Find's answer when the text is absent (callers may test it as a negative int).
constexpr uint32_t kStringListNotFound = 0xFFFFFFFFu;

template <class T> class LStringListTemplate;

template <> class LStringListTemplate<char>
{
public:
    LStringListTemplate() = default;
    LStringListTemplate(const LStringListTemplate& other);
    LStringListTemplate(LStringListTemplate&& other) noexcept;
    LStringListTemplate& operator=(const LStringListTemplate& other);
    LStringListTemplate& operator=(LStringListTemplate&& other) noexcept;
    ~LStringListTemplate();

    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }
    // Null until the first item is added.
    char** Items() const { return items_; }
    const char* operator[](uint64_t i) const { return items_[i]; }
    char* At(uint64_t i) { return items_[i]; }

    // Appends a new item of size bytes (first byte NUL) and returns it for filling.
    char* AddEmpty(uint64_t size);
    // Appends a copy of text (exactly strlen + 1 bytes); returns it.
    char* Add(const char* text);
    // Index of the first item equal to text (bytewise), kStringListNotFound when absent.
    uint32_t Find(const char* text) const;
    void RemoveAt(uint64_t index);
    void Clear();

private:
    char** items_ = nullptr;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};
