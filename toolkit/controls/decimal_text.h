#pragma once

// Decimal text typed by the user: the number readers first try the
// locale-free parser (core/text/number_text.h) and fall back to this one,
// which takes both '.' and the locale's decimal separator.

// True when at least one character was read; *out gets the value, or 0.0
// when nothing was read.
bool ParseDecimalAnyPoint(const char* text, double* out);
