#include "toolkit/controls/decimal_text.h"

#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale.h>

namespace {

struct Case
{
    const char* text;
    bool read;
    double value;
};

void ExpectCases(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        double v = -99.0;
        EXPECT_EQ(ParseDecimalAnyPoint(c.text, &v), c.read) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

// Switches the calling thread to a locale for the life of the object.
struct ThreadLocale
{
    explicit ThreadLocale(const char* name) : own(newlocale(LC_ALL_MASK, name, nullptr))
    {
        if (own)
            before = uselocale(own);
    }
    ~ThreadLocale()
    {
        if (own) {
            uselocale(before);
            freelocale(own);
        }
    }
    locale_t own = nullptr;
    locale_t before = nullptr;
};

} // namespace

TEST(ParseDecimalAnyPoint, GermanLocaleTakesPointAndComma)
{
    ThreadLocale german("de_DE.UTF-8");
    ASSERT_NE(german.own, nullptr) << "run scripts/install-deps.sh (de_DE.UTF-8)";
    const Case cases[] = {
        {"1.5", true, 1.5}, {"1,5", true, 1.5},    {"-2,25", true, -2.25}, {"abc", false, 0.0},
        {"", false, 0.0},   {"3,5 dB", true, 3.5}, {"7\xC3\xA9", true, 7}, // reading stops at the first byte
                                                                           // from 0x80 up
    };
    ExpectCases(cases, std::size(cases));
    // The number readers try the locale-free parser first; it hands a comma
    // over to this fallback and so reads the same value.
    double v = 0;
    ASSERT_TRUE(StringToDouble("1,5", &v));
    EXPECT_DOUBLE_EQ(v, 1.5);
}

TEST(ParseDecimalAnyPoint, PointLocaleParsesDirectly)
{
    ThreadLocale c("C");
    ASSERT_NE(c.own, nullptr);
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"1,5", true, 1.0}, // a comma is no separator here: reading stops at it
        {"abc", false, 0.0},
        {"  4e2", true, 400.0},
    };
    ExpectCases(cases, std::size(cases));
}

TEST(ParseDecimalAnyPoint, NullTextReadsNothing)
{
    double v = 5;
    EXPECT_FALSE(ParseDecimalAnyPoint(nullptr, &v));
    EXPECT_EQ(v, 0.0);
}
