#pragma once

// Operations on NUL-terminated UTF-8 byte strings. Character lengths come from
// the lead byte alone, so stray continuation bytes count as characters.

#include <cstdint>

// Advances cursor to just after the next occurrence of token (true), or to the
// end of the text (false).
bool SkipPast(const char** cursor, const char* token);
// Replaces every byte from by to in place; returns text.
char* ReplaceChar(char* text, char from, char to);
// Removes trailing, then leading blanks (byte 32 only) in place.
char* TrimSpaces(char* text);
// Shortens text to maxChars characters with "..." in the middle; out holds 260 bytes.
void EllipsizeMiddle(char* out, const char* text, int32_t maxChars);

uint64_t UTF8CharCount(const char* text);
// Byte length of the first n characters.
uint64_t UTF8CharsToBytes(const char* text, uint64_t n);
// Characters whose accumulated byte length first reaches nBytes.
uint64_t UTF8BytesToChars(const char* text, uint64_t nBytes);
// Byte length of the character starting with lead byte c (1 to 6).
int UTF8LeadByteLength(unsigned char c);
