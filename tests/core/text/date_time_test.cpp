/*
 * Checks the conversions between second counts and local calendar text, the month arithmetic and
 * the build date, with literal expectations worked out for one fixed zone. The fixture switches
 * the process to that zone before a test and puts the old setting back afterwards. Most tests make
 * a time with MakeLocalTime and read it back through Show, so a fault in either one can surface in
 * tests of the other functions. DaysInMonth depends on no zone and is tested without the fixture.
 */
#include "core/text/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Dates are local: every test runs in a named zone with daylight saving
// (Central Europe: CET, CEST from the last Sunday of March 02:00).
class DateTimeBerlin : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz)
            oldTz_ = tz;
        // The environment is shared by the whole process. The C library takes up a changed TZ for
        // certain only after tzset, so the two calls belong together, here and in TearDown.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Turns a time into "date time" text, so that a failed comparison prints something readable. A
    // time of 0 gives a single space, because both parts are then empty.
    static std::string Show(int64_t t)
    {
        char date[kDateTextSize], time[kTimeTextSize];
        FormatDateAndTime(t, date, time);
        return std::string(date) + " " + time;
    }

    // Tells a TZ that was unset from one that was set to an empty string, because the two are
    // restored differently.
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(DateTimeBerlin, MakeLocalTimeUsesTheZoneAndItsDaylightSaving)
{
    int64_t winter = 0, summer = 0;
    ASSERT_TRUE(MakeLocalTime(&winter, 2024, 1, 15, 12, 0, 0));
    ASSERT_TRUE(MakeLocalTime(&summer, 2024, 7, 15, 12, 0, 0));
    EXPECT_EQ(winter, 1705316400) << "12:00 CET is 11:00 UTC";
    EXPECT_EQ(summer, 1721037600) << "12:00 CEST is 10:00 UTC";
    int64_t normalised = 0;
    // Month 13 carries into the next year: 2024-13-01 becomes 2025-01-01.
    ASSERT_TRUE(MakeLocalTime(&normalised, 2024, 13, 1, 0, 0, 0));
    EXPECT_EQ(Show(normalised), "2025-01-01 00:00:00");
}

TEST_F(DateTimeBerlin, ParseDateTimeAndTheYearRule)
{
    int64_t t = -1, expected = 0;
    ASSERT_TRUE(MakeLocalTime(&expected, 2024, 2, 29, 13, 5, 9));
    ASSERT_TRUE(ParseDateTime(&t, "2024-02-29", "13:05:09"));
    EXPECT_EQ(t, expected);
    // A year below 70 counts from 2000, so 24 is 2024 and must give the same second as the full
    // form above.
    ASSERT_TRUE(ParseDateTime(&t, "24-2-29", "13:05:09"));
    EXPECT_EQ(t, expected);
    ASSERT_TRUE(ParseDateTime(&t, "99-12-31", ""));
    EXPECT_EQ(Show(t), "1999-12-31 00:00:00");
    ASSERT_TRUE(ParseDateTime(&t, "105-6-1", nullptr));
    EXPECT_EQ(Show(t), "2005-06-01 00:00:00") << "70 to 1899 are years since 1900";
    ASSERT_TRUE(ParseDateTime(&t, "2023", "7"));
    EXPECT_EQ(Show(t), "2023-01-01 07:00:00") << "missing fields keep their defaults";
    // Without a date the time of day is ignored and the result is 0, the value that stands for no
    // date.
    ASSERT_TRUE(ParseDateTime(&t, "", "12:00:00"));
    EXPECT_EQ(t, 0);
    ParseDateTime(&t, "99999999999999-99999999999-1", "1"); // huge fields are clamped, not overflowed
}

TEST_F(DateTimeBerlin, FormatPadsAndZeroMeansNoDate)
{
    // The arrays start out non-empty, so an empty string afterwards proves that the terminator was
    // written.
    char date[kDateTextSize] = "x";
    char time[kTimeTextSize] = "x";
    FormatDate(0, date);
    EXPECT_STREQ(date, "");
    FormatDateAndTime(0, date, time);
    EXPECT_STREQ(time, "");
    int64_t t = 0;
    ASSERT_TRUE(MakeLocalTime(&t, 2025, 1, 5, 3, 4, 5));
    FormatDate(t, date);
    EXPECT_STREQ(date, "2025-01-05");
    EXPECT_EQ(Show(t), "2025-01-05 03:04:05");
    // A year past 9999 is cut to the 11-byte buffer rather than overrunning it.
    int64_t far = 0;
    ASSERT_TRUE(MakeLocalTime(&far, 12345, 6, 7, 0, 0, 0));
    char guarded[kDateTextSize + 4];
    std::memset(guarded, '#', sizeof guarded);
    FormatDate(far, guarded);
    // Ten characters and the terminator fill the 11 bytes, so the last digit of the day is lost.
    EXPECT_STREQ(guarded, "12345-06-0");
    EXPECT_EQ(guarded[kDateTextSize], '#');
}

TEST(DateTimeCalendar, DaysInMonth)
{
    // A century year is a leap year only when 400 divides it: 1900 has 28 days in February, 2000
    // has 29.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 has 0 days, which lets a caller detect it.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
}

TEST_F(DateTimeBerlin, AddMonthsCutsTheDayAndKeepsTheTimeAcrossDaylightSaving)
{
    struct Case
    {
        int year, month, day;
        int months;
        const char* expected;
    } cases[] = {
        {2024, 1, 31, 1, "2024-02-29 14:30:00"},   {2024, 3, 15, -3, "2023-12-15 14:30:00"},
        {2024, 3, 15, -15, "2022-12-15 14:30:00"}, {2024, 3, 15, 12, "2025-03-15 14:30:00"},
        {2024, 3, 15, -2, "2024-01-15 14:30:00"},  {2024, 3, 15, -14, "2023-01-15 14:30:00"},
        {2024, 11, 30, 3, "2025-02-28 14:30:00"},  {2024, 12, 31, 0, "2024-12-31 14:30:00"},
        {2024, 3, 15, 1, "2024-04-15 14:30:00"},   {2024, 10, 15, 1, "2024-11-15 14:30:00"},
    };
    for (const Case& c : cases) {
        int64_t t = 0;
        ASSERT_TRUE(MakeLocalTime(&t, c.year, c.month, c.day, 14, 30, 0));
        EXPECT_EQ(Show(AddMonths(t, c.months)), c.expected) << c.year << "-" << c.month << " + " << c.months;
    }
    // Across the change to summer time the wall clock stays, so the interval is an hour short.
    int64_t march = 0;
    ASSERT_TRUE(MakeLocalTime(&march, 2024, 3, 15, 14, 30, 0));
    // From 15 March to 15 April is 31 days, 2678400 seconds. One hour is skipped on 31 March,
    // which leaves 2674800.
    EXPECT_EQ(AddMonths(march, 1) - march, 31 * 86400 - 3600);
}

TEST_F(DateTimeBerlin, BuildDateIsALocalMidnightNotInTheFuture)
{
    int64_t built = GetBuildDate();
    char date[kDateTextSize], time[kTimeTextSize];
    FormatDateAndTime(built, date, time);
    EXPECT_STREQ(time, "00:00:00");
    EXPECT_LE(built, int64_t(std::time(nullptr)));
    EXPECT_GT(built, int64_t(1704067200)) << "after 2024";
    // The compiler's stamp of this file: the library may have been compiled on the other side of
    // a midnight, so the two dates agree within a day.
    static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The standard fixes the layout as "Mmm dd yyyy": the month name is at offset 0, the day at 4
    // and the year at 7. A day below 10 is padded with a space, which atoi skips.
    char stamp[] = __DATE__;
    // The offset of the name divided by 3 is the month counted from 0: "Mar" is found at 6, which
    // gives 2 and then 3.
    int month = int((std::strstr(kMonths, std::string(stamp, 3).c_str()) - kMonths) / 3) + 1;
    std::tm parts{};
    parts.tm_year = std::atoi(stamp + 7) - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = std::atoi(stamp + 4);
    // Noon is far from any clock change, and -1 lets mktime decide whether daylight saving
    // applies.
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    int64_t stamped = int64_t(std::mktime(&parts));
    // Neighbouring midnights are up to 25 hours apart when the clocks change, so 26 hours accepts
    // one day of difference and rejects two.
    EXPECT_LE(std::llabs(stamped - 12 * 3600 - built), 26 * 3600)
        << date << " against the test's stamp " << stamp;
}

} // namespace
