#pragma once

// URL decoding into a growable string ('+' is a blank, "%xy" a byte). Each
// returns the number of input characters consumed. Unlike core's decoder, an
// escape cut short by the end is consumed ('%' alone: one character, '%x':
// two) and appends nothing; a non-hex digit counts as 0; a decoded 0 is
// dropped. Stop characters are tested on the input only.

#include <cstdint>

template <class T> class LStringLongTemplate;

uint64_t URLDecode(LStringLongTemplate<char>* out, const char* text);
uint64_t URLDecodeUntil(LStringLongTemplate<char>* out, const char* text, char stop);
uint64_t URLDecodeUntilAny(LStringLongTemplate<char>* out, const char* text, const char* stops);
