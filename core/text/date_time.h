#pragma once

// Dates and times in the local time zone, stored as "YYYY-MM-DD" and
// "HH:MM:SS". Time values are seconds since 1970 (UTC); 0 means no date.
// Two-digit years: below 70 is 2000 + year, 70 to 1899 are years since 1900.

#include <cstdint>

// Local date and time to a time value (month 1 to 12; fields out of range are
// normalised). False, out unchanged, when the C library cannot represent it.
bool MakeLocalTime(int64_t* out, int year, int month, int day, int hour, int minute, int second);
// "Y-M-D" and "h:m:s" (missing fields: January, day 1, 00:00:00); an empty or
// null date gives 0.
bool ParseDateTime(int64_t* out, const char* dateText, const char* timeText);
// out holds 11 bytes; empty for t = 0.
void FormatDate(int64_t t, char* outDate);
// outDate 11 bytes, outTime 9 bytes; both empty for t = 0.
void FormatDateAndTime(int64_t t, char* outDate, char* outTime);
int DaysInMonth(int year, int month);
// Moves the local date by months, cutting the day to the target month's last
// day and keeping the time of day.
int64_t AddMonths(int64_t t, int months);
// Local midnight of the day the program was built.
int64_t GetBuildDate();

constexpr int32_t kDateTextSize = 11;
constexpr int32_t kTimeTextSize = 9;
