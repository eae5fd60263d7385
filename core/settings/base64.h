#pragma once

// Base64 with the standard alphabet; by default '=' padding and a CR LF after
// every 76 output characters (the stored form of enciphered settings values).

#include "core/text/string_long.h"
#include "core/text/vector.h"

#include <cstddef>
#include <cstdint>

enum : int
{
    kBase64NoPadding = 1,
    kBase64NoLineBreaks = 2,
};

// Exact length of the encoded text for n bytes under flags.
size_t Base64EncodedLength(size_t n, int flags);
// out is replaced; null data leaves it empty.
void Base64Encode(const void* data, size_t n, LStringLongTemplate<char>* out, int flags);
// Characters outside the alphabet (CR, LF, '=', blanks) are skipped; a final
// group of 2 or 3 characters gives 1 or 2 bytes. out is replaced; a block the
// guarded allocator refuses leaves it empty.
void Base64Decode(const char* text, size_t length, LVector<uint8_t>* out);
