#pragma once

// Numbers as text, independent of the user's locale: '.' is the decimal point
// in everything the system stores (settings, files, requests).

#include <cstdint>

// Skips leading bytes up to 32, an optional sign, then decimal digits;
// saturates at +-9,223,372,036,854,775,807. No digits give 0.
int64_t ParseInt64(const char* text);

// Decimal text to double with '.' as the point; trailing text is ignored.
// False (out 0.0) when the text holds no number. Common values are parsed
// exactly without the C library.
bool StringToDouble(const char* text, double* out);

// The C library fallback: strtod with each '.' written as the locale's
// decimal point. False (out 0.0) when strtod consumed nothing.
bool StringToDoubleLocale(const char* text, double* out);

// "%.<precision><conversion>" (conversion 'e', 'f' or 'g', anything else 'f';
// a negative precision omits it) into a 260-byte buffer with '.' as the point.
void FormatDouble(char* out, int32_t precision, char conversion, double value);
