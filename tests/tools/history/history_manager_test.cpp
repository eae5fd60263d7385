// The history list's pure parts: the order ring positions are listed in and
// the time stamps of its entries.

#include "tools/history/history_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

std::vector<uint32_t> Range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> v;
    for (uint32_t p = from; p <= to; ++p)
        v.push_back(p);
    return v;
}

TEST(HistoryRingOrder, StartsAtTheOldestEntryAndWrapsOnce)
{
    std::vector<uint32_t> fromFive = Range(5, 31);
    for (uint32_t p : Range(0, 4))
        fromFive.push_back(p);
    const struct
    {
        uint64_t start;
        std::vector<uint32_t> order;
    } cases[] = {
        {0, Range(0, 31)},
        {5, fromFive},
        {31,
         [] {
             std::vector<uint32_t> v{31};
             for (uint32_t p : Range(0, 30))
                 v.push_back(p);
             return v;
         }()},
        // A start past the ring lists only the wrapped part.
        {40, Range(0, 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryRingOrder(c.start), c.order) << "start " << c.start;
}

TEST(HistoryTime, YearsFollowTheTwoDigitRulesInLocalTime)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const struct
    {
        const char* text;
        int64_t expected; // seconds since 1970, UTC (date -u -d ... +%s)
    } cases[] = {
        {"2026-3-4 5:06:07", 1772600767},
        {"26-3-4 5:6:7", 1772600767},     // below 70: 2000 + year
        {"99-12-31 23:59:59", 946684799}, // 70 to 1899: 1900 + year
        {"1999-12-31 23:59:59", 946684799},
        {"", 0},
        {"yesterday", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHistoryTime(c.text), c.expected) << c.text;
    // The date part of the column is fixed; the time follows the locale.
    EXPECT_EQ(HistoryTimeColumn(1772600767).substr(0, 11), "2026-03-04 ");
    EXPECT_NE(HistoryTimeColumn(1772600767).find("05:06:07"), std::string::npos);
    EXPECT_EQ(HistoryTimeColumn(0).substr(0, 11), "1970-01-01 ");
}

} // namespace
