#include "core/text/time_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase
{
    void (*format)(int64_t, char*);
    int64_t ms;
    const char* text;
};

TEST(ShellTimeTextFormat, FormatsWithTheirRoundingAndHourFields)
{
    const int64_t wrapHours = int64_t(1) << 32; // the 32-bit hour field shows 0
    const FormatCase cases[] = {
        {FormatTimeDecis, 3599960, "1:00:00.0"}, // the 50 ms carry reaches the hour
        {FormatTimeDecis, 3599949, "0:59:59.9"},
        {FormatTimeDecis, -1949, "-0:00:01.9"},
        {FormatTimeCentisShort, 1994, "0:00:01.99"},
        {FormatTimeCentisShort, 1995, "0:00:02.00"},
        {FormatTimeMs, -1, "-0:00:00.001"},
        {FormatTimeMs, 90061001, "25:01:01.001"},
        {FormatTimeMs, 25 * 3600000LL, "25:00:00.000"},
        {FormatTimeMs, wrapHours * 3600000, "0:00:00.000"},
        {FormatTimeMs, (int64_t(1) << 31) * 3600000, "-2147483648:00:00.000"},
        {FormatTimeMsLong, wrapHours * 3600000, "4294967296:00:00.000"},
        {FormatTimeMsLong, -3723450, "-1:02:03.450"},
        {FormatTimeCentis, 3599995, "1:00:00.00"},
        {FormatTimeCentis, wrapHours * 3600000 + 4, "4294967296:00:00.00"},
    };
    for (const FormatCase& c : cases) {
        char out[260];
        c.format(c.ms, out);
        EXPECT_STREQ(out, c.text) << c.ms;
    }
}

TEST(ShellTimeTextParse, ReadsFieldsFractionsAndQuirks)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"1:02:03.45", 3723450},
        {"0:00:01:5", 1500}, // a third colon starts the fraction
        {".5", 500},
        {"-1:30", -90000},
        {"1:30-", -90000},
        {"12", 12000},
        {"1.2345", 1234}, // digits after the third add nothing
        {"1x2", 12000},
        {"1.2.3", 1230}, // a second '.' changes nothing
        {"1:2:3:4", 3723400},
        {"", 0},
        {"0:00:00.999", 999},
    };
    for (const auto& [text, ms] : cases) {
        int64_t out = -7;
        ParseTimeMs(&out, text);
        EXPECT_EQ(out, ms) << text;
    }
}

TEST(ShellTimeTextParse, RoundTripsFormattedMilliseconds)
{
    for (int64_t ms : {0LL, 1LL, 59999LL, 3723450LL, 90061001LL, -3723450LL}) {
        char text[260];
        FormatTimeMs(ms, text);
        int64_t back = 0;
        ParseTimeMs(&back, text);
        EXPECT_EQ(back, ms) << text;
    }
}

TEST(ShellTimeTextValidate, AcceptsOnlyTimeCharacters)
{
    const std::pair<const char*, bool> cases[] = {
        {"", false},      {"1:2:3:4", true},    {"1:02:03.450", true}, {".5", true},     {"1.2.3", false},
        {"1.2:3", false}, {"1:2:3:4:5", false}, {"1a", false},         {"-1:00", false}, {"12", true},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsTimeText(text), valid) << text;
}

} // namespace
