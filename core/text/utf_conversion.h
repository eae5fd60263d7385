#pragma once

// UTF-8, UTF-16 and UTF-32 conversions for file formats and platform calls.
// UTF-16 texts are arrays of native-order 16-bit units ended by a zero unit.
// Malformed input ends or shortens the output; every output stays terminated
// within its size.

#include <cstdint>

template <class T> class LStringLongTemplate;

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// out holds size bytes; goes through a UTF-32 buffer of size units.
void UTF16ToUTF8(char* out, const uint16_t* text, uint64_t size);
// At most count - 1 code points and a zero. Only a high surrogate followed by a
// low one combines; a lone surrogate becomes U+FFFD. Returns the code points written.
uint64_t UTF16ToUTF32(uint32_t* out, const uint16_t* text, uint64_t count);
// At most size - 1 bytes and a zero; code points from 0x110000 and surrogates
// become U+FFFD; a character that does not fit whole ends the output.
uint64_t UTF32ToUTF8(char* out, const uint32_t* text, uint64_t size);
// Strict decoding (no overlongs, encoded surrogates or values above U+10FFFF);
// stops at the first malformed sequence. Writes at most count - 1 units and a
// zero unit; a pair that does not fit ends the output. Returns the units written.
uint64_t UTF8ToUTF16(uint16_t* out, const char* text, uint64_t count);
// Length in bytes of the longest prefix of text that is well-formed UTF-8.
uint64_t UTF8ValidPrefixLength(const char* text);

// A growable array of UTF-16 units {data, count, capacity}; a zero unit always
// follows the count units once an array exists.
class Utf16Buffer
{
public:
    Utf16Buffer() = default;
    Utf16Buffer(const Utf16Buffer&) = delete;
    Utf16Buffer& operator=(const Utf16Buffer&) = delete;
    ~Utf16Buffer();

    const uint16_t* Data() const { return data_; }
    uint16_t* Data() { return data_; }
    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }

    // When the capacity is below n: exactly n units, contents and terminator kept.
    bool Reserve(uint64_t n);
    void AssignUtf8(const char* text);
    void AssignString(const LStringLongTemplate<char>& text);
    // The units [at, at + removed) give way to n units (at and removed are
    // clamped to the count); growth reserves max(needed + capacity, 260).
    // The units must not point into this buffer.
    void Replace(uint64_t at, uint64_t removed, const uint16_t* units, uint64_t n);

private:
    uint16_t* data_ = nullptr;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};
