#pragma once

// Small shared text and number helpers: delimited copies, URL decoding,
// hexadecimal numbers and a random bit.

#include <cstdint>

struct LFormatOutput;
template <class T> class LStringLongTemplate;

// Copies text up to its end or the first byte in delimiters into out (260
// bytes, at most 259 stored, always terminated). Returns the index of the
// stopping byte in text.
uint64_t CopyUntilAny(const char* text, const char* delimiters, char* out);

// URL-decodes the whole text after out's contents ('+' is a blank, "%xy" a
// byte, a decoded 0 is dropped, an incomplete escape at the end ends it).
// Stores only while out has room and writes no NUL. Returns strlen(text).
uint64_t UrlDecodeBounded(LFormatOutput* out, const char* text);

// URL-decodes text into the growable string up to its end or the first byte in
// delimiters (not consumed); returns the bytes consumed. An escape cut short by
// the end or a delimiter ends the decoding before its '%'.
uint64_t AppendUrlDecodedUntilAny(LStringLongTemplate<char>* out, const char* text, const char* delimiters);
uint64_t AppendUrlDecodedUntil(LStringLongTemplate<char>* out, const char* text, char delimiter);

// Leading hexadecimal digits (no prefix, sign or blanks); keeps the low 32 bits.
uint32_t ParseHex(const char* text);

// Seeds rand() once per process from the time and the process id.
void SeedRandom();
// Bit 14 of the next rand() value, seeding first when needed.
bool RandomBit();
