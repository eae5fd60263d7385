#include "core/text/date_time.h"

#include "core/text/formatter.h"

#include <cstring>
#include <ctime>

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// tm_year of a full or two-digit year.
int TmYear(int year)
{
    if (year < 70)
        return year + 100;
    if (year < 1900)
        return year;
    return year - 1900;
}

// Reads up to three integers separated by sep, like sscanf("%d<sep>%d<sep>%d"):
// reading stops at the first field that is missing. Values are clamped so
// hostile text cannot overflow.
int ReadFields(const char* text, char sep, int* fields)
{
    const char* p = text;
    int read = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != sep)
                break;
            ++p;
        }
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        if (*p < '0' || *p > '9')
            break;
        long long v = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (v < 100000000)
                v = v * 10 + (*p - '0');
        }
        fields[i] = int(negative ? -v : v);
        ++read;
    }
    return read;
}

bool LocalParts(int64_t t, std::tm* tm)
{
    time_t tt = time_t(t);
    return localtime_r(&tt, tm) != nullptr;
}

} // namespace

bool MakeLocalTime(int64_t* out, int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = TmYear(year);
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == time_t(-1)) {
        // -1 is also one second before 1970; mktime then still fills the fields.
        if (tm.tm_year != 69 || tm.tm_mon != 11 || tm.tm_mday != 31)
            return false;
    }
    *out = int64_t(t);
    return true;
}

bool ParseDateTime(int64_t* out, const char* dateText, const char* timeText)
{
    if (!dateText || !*dateText) {
        *out = 0;
        return true;
    }
    int date[3] = {0, 1, 1};
    int time[3] = {0, 0, 0};
    ReadFields(dateText, '-', date);
    if (timeText)
        ReadFields(timeText, ':', time);
    return MakeLocalTime(out, date[0], date[1], date[2], time[0], time[1], time[2]);
}

void FormatDate(int64_t t, char* outDate)
{
    outDate[0] = 0;
    std::tm tm;
    if (t == 0 || !LocalParts(t, &tm))
        return;
    // Bounded: a year past 9999 is cut rather than written past the buffer.
    FormatToBuffer(outDate, kDateTextSize, "%.4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void FormatDateAndTime(int64_t t, char* outDate, char* outTime)
{
    outDate[0] = 0;
    outTime[0] = 0;
    std::tm tm;
    if (t == 0 || !LocalParts(t, &tm))
        return;
    FormatToBuffer(outDate, kDateTextSize, "%.4d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    FormatToBuffer(outTime, kTimeTextSize, "%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
    default:
        return 0;
    }
}

int64_t AddMonths(int64_t t, int months)
{
    std::tm tm;
    if (!LocalParts(t, &tm))
        return t;
    int year = tm.tm_year + 1900;
    long long m = (long long)(tm.tm_mon + 1) + months;
    int month;
    if (m >= 1 && m <= 12) {
        month = int(m);
    } else if (m > 12) {
        year += int((m - 1) / 12);
        month = int((m - 1) % 12) + 1;
    } else {
        long long a = -m;
        year -= int(1 + a / 12);
        month = int(12 - a % 12);
    }
    int days = DaysInMonth(year, month);
    int day = tm.tm_mday < days ? tm.tm_mday : days;
    int64_t result = t;
    MakeLocalTime(&result, year, month, day, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return result;
}

int64_t GetBuildDate()
{
    // __DATE__ is "Mmm dd yyyy".
    const char* stamp = __DATE__;
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(stamp, kMonthNames[i], 3) == 0)
            month = i + 1;
    }
    int fields[3] = {0, 0, 0};
    int day = 0, year = 0;
    const char* p = stamp + 3;
    while (*p == ' ')
        ++p;
    if (ReadFields(p, ' ', fields) >= 1)
        day = fields[0];
    const char* y = std::strrchr(stamp, ' ');
    if (y && ReadFields(y + 1, ' ', fields) >= 1)
        year = fields[0];
    int64_t t = 0;
    MakeLocalTime(&t, year, month, day, 0, 0, 0);
    return t;
}
