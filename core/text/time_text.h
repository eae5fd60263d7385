#pragma once

// Text forms of a time position in milliseconds ("1:02:03.450") and their
// parsing, shared by the status bar, selection fields, lists and dialogs.
// Every formatter writes a NUL-terminated text; 260 bytes always suffice. A
// negative time is written as '-' and the absolute value. Hours never wrap.

#include <cstdint>

// "h:mm:ss.t", rounded to the nearest tenth (50 ms added before truncation).
void FormatTimeDecis(int64_t ms, char* out);
// "h:mm:ss.hh", 5 ms added before truncation to hundredths.
void FormatTimeCentisShort(int64_t ms, char* out);
// "h:mm:ss.mmm".
void FormatTimeMs(int64_t ms, char* out);
// "h:mm:ss.mmm" with a 64-bit hour field.
void FormatTimeMsLong(int64_t ms, char* out);
// "h:mm:ss.hh" with a 64-bit hour field, 5 ms added before truncation.
void FormatTimeCentis(int64_t ms, char* out);

// Reads "h:m:s.f" forgivingly: fields are optional, unknown characters are
// skipped, a '-' anywhere negates, a third ':' starts the fraction.
void ParseTimeMs(int64_t* ms, const char* text);

// Only digits, at most one '.', at most three ':' and none after the '.'.
bool IsTimeText(const char* text);
