/*
 * Checks, mostly from tables of cases, the parsers that turn SVG attribute text into lengths,
 * numbers, colours, matrices and url targets. Many outputs are seeded with recognisable values
 * before the call, so a parser that leaves its output alone can be told from one that writes it.
 * ParseNumber keeps its place in a cursor shared by successive calls, while ParseLength and
 * ParseNumberList return how far they read. Matrices are judged by mapping a point through them,
 * which makes the order of multiplication visible.
 */
#include "image/codecs/svg/svg_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(SvgValues, LengthUnitsAtNinetySixDotsPerInch)
{
    struct Case
    {
        const char* text;
        float value;
        bool found;
        bool percent;
        int used;
    };
    // The 16.0f passed below is the em size, so 2em is 32 and 2ex, at half an em, is 16. Absolute
    // units go through 96 dots per inch: 72pt is 72 / 72 x 96 = 96. The used count includes
    // leading blanks. In "3 mm" the gap ends the length, so the value stays 3 and two characters
    // are consumed.
    const Case cases[] = {
        {"2em", 32.0f, true, false, 3},    {"2ex", 16.0f, true, false, 3},  {"1in", 96.0f, true, false, 3},
        {"72pt", 96.0f, true, false, 4},   {"1pc", 16.0f, true, false, 3},  {"2.54cm", 96.0f, true, false, 6},
        {"25.4mm", 96.0f, true, false, 6}, {"12px", 12.0f, true, false, 4}, {"50%", 0.5f, true, true, 3},
        {"10q", 10.0f, false, false, 2},   {"  7", 7.0f, true, false, 3},   {"3 mm", 3.0f, true, false, 2},
        {"1e2", 100.0f, true, false, 3},   {"abc", 0.0f, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float value = 0.0f;
        // Both flags start true, so a row that expects false passes only if ParseLength clears
        // them itself.
        bool found = true, percent = true;
        int used = ParseLength(c.text, 16.0f, kSvgDotsPerInch, &value, &found, &percent);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(used, c.used);
        // For "10q" the number is still stored although the length is refused; for "abc" nothing
        // is read, so the value is left unchecked.
        if (c.found || c.used) {
            EXPECT_NEAR(value, c.value, 1e-4f);
        }
    }
}

TEST(SvgValues, NumbersSplitAtSecondPointAndInnerSign)
{
    // A second point or an inner sign starts a new number: "1.5.5" gives 1.5 and 0.5, "10-5" gives
    // 10 and -5. The minus in "1e-2" belongs to the exponent and must not split it.
    const char* text = "1.5.5 10-5, 1e-2 -3";
    const float expected[] = {1.5f, 0.5f, 10.0f, -5.0f, 0.01f, -3.0f};
    const char* cursor = text;
    for (float e : expected) {
        float v = 0.0f;
        ASSERT_TRUE(ParseNumber(&cursor, &v));
        EXPECT_NEAR(v, e, 1e-6f);
    }
    float v = 0.0f;
    EXPECT_FALSE(ParseNumber(&cursor, &v)); // end of the text
    const char* letter = " x1";
    EXPECT_FALSE(ParseNumber(&letter, &v));
}

TEST(SvgValues, NumberListStopsBeyondItsMaximum)
{
    float v[3] = {};
    int count = 0;
    // The result is the index of the closing parenthesis: in "f(1, 2 3)" that is 8.
    EXPECT_EQ(ParseNumberList("f(1, 2 3)", v, 3, &count), 8);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(v[2], 3.0f);
    // A fourth number makes the call fail, yet the first three are already stored and counted.
    // Callers must test the result, not the count.
    EXPECT_EQ(ParseNumberList("f(4 5 6 7)", v, 3, &count), -1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(v[0], 4.0f);
    EXPECT_EQ(ParseNumberList("f 1 2", v, 3, &count), -1);
    EXPECT_EQ(count, 0);
}

TEST(SvgValues, ColoursWideningAndUnchangedCases)
{
    // Four distinct values, none of them a result expected from a valid colour below, so an
    // untouched output is recognisable.
    const SvgColor marker{0x1234, 0x5678, 0x9A00, 7};
    struct Case
    {
        const char* text;
        SvgColor expected;
    };
    // Channels are 16 bits wide with the 8-bit value in the high byte: the digit 1 doubles to 0x11
    // and becomes 0x1100. In rgb() the percent sign does not scale, so 20% counts as 20; 12.9 is
    // cut to 12, and channels left out are 0.
    const Case cases[] = {
        {"#1a2", {0x1100, 0xAA00, 0x2200, 255}},
        {"#FF8000", {0xFF00, 0x8000, 0x0000, 255}},
        {"#11223344", marker}, // eight digits: unchanged
        {"#12345", marker},
        {"Red", {0xFF00, 0, 0, 255}},
        {"rED", {0xFF00, 0, 0, 255}},
        {"  cornflowerblue", {100 * 256, 149 * 256, 237 * 256, 255}},
        {"yellowgreen", {154 * 256, 205 * 256, 50 * 256, 255}},
        {"aliceblue", {240 * 256, 248 * 256, 255 * 256, 255}},
        {"DarkSlateGrey", {47 * 256, 79 * 256, 79 * 256, 255}},
        {"notacolour", marker},
        {"inherit", marker},
        {"lightgoldenrodyellowxx", marker}, // longer than any keyword
        {"rgb(10, 20%, 30)", {10 * 256, 20 * 256, 30 * 256, 255}},
        {"rgb(300, -5, 12.9)", {0xFF00, 0, 12 * 256, 255}}, // clamped before the widening
        {"rgb(7)", {7 * 256, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SvgColor colour = marker;
        ParseColor(c.text, &colour);
        EXPECT_EQ(colour.r, c.expected.r);
        EXPECT_EQ(colour.g, c.expected.g);
        EXPECT_EQ(colour.b, c.expected.b);
        EXPECT_EQ(colour.alpha, c.expected.alpha);
    }
    EXPECT_EQ(SvgColorKeywordCount(), 147);
}

TEST(SvgValues, BothGreySpellingsGiveOneColour)
{
    // The grey spellings must give the gray values: both are in the table.
    const char* pairs[][2] = {{"gray", "GREY"},
                              {"darkgray", "DarkGrey"},
                              {"dimgray", "dimgrey"},
                              {"lightgray", "lightGrey"},
                              {"slategray", "slategrey"},
                              {"lightslategray", "LightSlateGrey"},
                              {"darkslategray", "darkslategrey"}};
    for (auto& pair : pairs) {
        // The two colours start unequal and with alpha 0, so the comparison cannot pass when
        // neither name is recognised.
        SvgColor a{1, 1, 1, 0}, b{2, 2, 2, 0};
        ParseColor(pair[0], &a);
        ParseColor(pair[1], &b);
        EXPECT_EQ(a, b) << pair[0];
        EXPECT_EQ(a.alpha, 255) << pair[0];
    }
}

struct TransformCase
{
    const char* text;
    float x, y;   // point in
    float ex, ey; // point out
};

TEST(SvgValues, TransformsActInWrittenOrder)
{
    // The rightmost transform meets the point first: rotate(90) takes (1, 0) to (0, 1), then
    // translate(10) gives (10, 1). With a centre, (5, 0) lies at (0, -5) from (5, 5), turns to (5,
    // 0) and lands on (10, 5).
    const TransformCase cases[] = {
        {"translate(10) rotate(90)", 1, 0, 10, 1},
        {"rotate(90, 5, 5)", 5, 0, 10, 5},
        {"skewX(30) scale(2)", 3, 4, 6, 8},
        {"scale(2, 3)", 1, 1, 2, 3},
        {"matrix(1 0 0 1 4 5)", 1, 1, 5, 6},
        {"scale(2) translate(1,1)", 0, 0, 2, 2},
        {"rotate(90, 5)", 1, 0, 1, 0}, // two numbers: nothing
        {"matrix(1 2 3)", 1, 1, 1, 1}, // too few numbers: nothing
        {"translate(1 2 3)", 1, 1, 1, 1},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.text);
        SvgMatrix m = SvgIdentity();
        ParseTransform(c.text, &m);
        float x = 0, y = 0;
        SvgMapPoint(m, c.x, c.y, &x, &y);
        EXPECT_NEAR(x, c.ex, 1e-4f);
        EXPECT_NEAR(y, c.ey, 1e-4f);
    }
}

TEST(SvgValues, TransformMultipliesOntoTheExistingMatrix)
{
    SvgMatrix m = SvgIdentity();
    // Element 12 holds the x translation. The point (1, 1) is scaled to (2, 2) and then moved to
    // (102, 2); the opposite order would give x = 202.
    m[12] = 100.0f; // the parent's translation acts last
    ParseTransform("scale(2)", &m);
    float x = 0, y = 0;
    SvgMapPoint(m, 1, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 102.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
}

TEST(SvgValues, UrlTargets)
{
    struct Case
    {
        const char* text;
        bool set;
        const char* target;
    };
    // A target needs both the # and the closing parenthesis; blanks around it are dropped. When
    // the parse is refused, the earlier target must survive.
    const Case cases[] = {
        {"url( #a )", true, "a"},    {"url(#grad1)", true, "grad1"}, {"url(other.svg)", false, "old"},
        {"url(#open", false, "old"}, {"#a", false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string target = "old";
        EXPECT_EQ(ParseUrl(c.text, &target), c.set);
        EXPECT_EQ(target, c.target);
    }
}

} // namespace
