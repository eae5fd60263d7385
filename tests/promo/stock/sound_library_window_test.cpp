// The preview position text of the Sound Library window: h:mm:ss.t, rounded
// to tenths of a second.

#include "promo/stock/sound_library_window.h"

#include <gtest/gtest.h>

namespace {

TEST(StockPosition, MillisecondsRoundToTenths)
{
    const struct
    {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "0:00:00.0"},         {49, "0:00:00.0"},        {50, "0:00:00.1"},
        {61234, "0:01:01.2"},     {599950, "0:10:00.0"},    {3599960, "1:00:00.0"},
        {3723456, "1:02:03.5"},   {-20, "0:00:00.0"},       {36000000 * 10LL, "100:00:00.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatStockPosition(c.ms), c.text) << c.ms;
}

} // namespace
