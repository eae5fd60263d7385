#pragma once

// Legacy character sets through the C library's iconv.

#include <cstdint>

template <class T> class LStringLongTemplate;

// iconv name of Mac Roman, the legacy encoding of old tags and settings.
constexpr const char* kMacRomanEncoding = "MACINTOSH";

// Converts the zero-terminated text (its zero included) from fromCode to toCode
// into out of size bytes. Stops silently at a full buffer or an invalid
// sequence keeping what was converted; the result is always terminated, and a
// UTF-8 result is never cut inside a character. A converter that cannot be
// opened leaves out empty. Returns false in that case or when input was left over.
bool ConvertTextEncoding(char* out, const char* text, uint64_t size, const char* toCode,
                         const char* fromCode);

// Text of unknown origin made valid UTF-8: valid UTF-8 stays as it is; failing
// that, a copy cut to 259 bytes without its trailing run of high bytes is
// tried, then the text is read as Mac Roman. Never fails.
void MakeUnicodeText(LStringLongTemplate<char>* out, const char* text);
