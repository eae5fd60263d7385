/*
 * Runs the printf-style formatter through its layers: parsing of one conversion, formatting into a
 * bounded output, and the string types that format into their own storage. Arguments travel as an
 * array of LFormatArg records closed by a default-constructed one, so a conversion can see the
 * type of its argument and notice that none is left. Bounded outputs cut the text silently, while
 * LStringLongTemplate grows its buffer and keeps the text whole. Most conversions are covered by
 * one table, and the single tests handle caps, growth and the locale.
 */
#include "core/text/formatter.h"

#include "core/text/string_long.h"
#include "core/text/string_short.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Formats into a roomy bounded output and returns the text.
std::string Fmt(const char* format, std::vector<LFormatArg> args = {})
{
    // FormatString gets no count, so the list must end with an empty record. The vector is taken
    // by value so that it can be added to here.
    args.push_back(LFormatArg());
    // Well above the cap of 100000 on a width, so the caps are seen and not the end of this
    // buffer.
    std::string buf(300000, '\0');
    LFormatOutput out{buf.data(), 0, buf.size() - 1};
    uint64_t n = FormatString(&out, format, args.data());
    // The output starts at length 0, so the returned length must match the one recorded in it.
    EXPECT_EQ(n, out.length);
    buf.resize(out.length);
    return buf;
}

struct FormatCase
{
    const char* format;
    // The closing record is left out here, because Fmt adds it. The table is built before its
    // tests run, so text arguments are literals or static arrays that outlive it.
    std::vector<LFormatArg> args;
    std::string expected;
};

// Readable test names in ctest: the format text, not the record bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.format << "\" gives \"" << c.expected.substr(0, 24) << '"';
}

class FormatterTable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatterTable, ProducesExpectedText)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Fmt(c.format, c.args), c.expected) << "format: " << c.format;
}

// Used with a record of 3 bytes. Plain %s stops after abc, but %5s prints all six letters, so with
// a width the text is read up to its NUL and not up to the recorded length.
const char kAbcdef[] = "abcdef";

// A format that ends inside a conversion drops it, so "x%5" gives x. A missing argument counts as
// 0 or as empty text, and so does text of the wrong kind. Integers are cut to the size the
// modifier names: 255 under %hhd is the byte FF, which is -1. With a precision the 0 flag has no
// effect, so %08.3d of 5 is 005 behind five spaces. A negative width from an argument means left
// alignment, and a negative precision means the default of 6. %n uses up its argument and prints
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatterTable,
    testing::Values(
        // Format endings and missing arguments.
        FormatCase{"abc%", {}, "abc"}, FormatCase{"%", {}, ""}, FormatCase{"x%5", {}, "x"},
        FormatCase{"x%-", {}, "x"}, FormatCase{"%d", {}, "0"}, FormatCase{"%s and %d", {"w"}, "w and 0"},
        FormatCase{"%x|%s|%c|%f", {}, "0|||0.000000"}, FormatCase{"%.2f", {}, "0.00"},
        FormatCase{"%d %d", {1, 2, 3}, "1 2"},
        // Integer widths and modifiers.
        FormatCase{"%d", {(1LL << 32) + 1}, "1"}, FormatCase{"%lld", {(1LL << 32) + 1}, "4294967297"},
        FormatCase{"%zd", {(1LL << 32) + 1}, "4294967297"},
        FormatCase{"%I64d", {(1LL << 32) + 1}, "4294967297"}, FormatCase{"%I32d", {(1LL << 32) + 1}, "1"},
        FormatCase{"%Id", {(1LL << 32) + 1}, "4294967297"}, FormatCase{"%ld", {-5000000000LL}, "-5000000000"},
        FormatCase{"%i", {-7}, "-7"}, FormatCase{"%d", {-2147483647 - 1}, "-2147483648"},
        FormatCase{"%hhd", {255}, "-1"}, FormatCase{"%hhu", {257}, "1"}, FormatCase{"%hd", {65535}, "-1"},
        FormatCase{"%u", {-1}, "4294967295"}, FormatCase{"%llu", {-1LL}, "18446744073709551615"},
        FormatCase{"%d", {3.9}, "3"}, FormatCase{"%d", {-3.9}, "-3"}, FormatCase{"%5d", {3.9}, "    3"},
        FormatCase{"%f", {3}, "3.000000"},
        FormatCase{"%d", {1e300}, "-1"}, // truncation saturates at INT64_MAX, whose low 32 bits are all ones
        // Precision, flags and prefixes.
        FormatCase{"%.0d", {0}, ""}, FormatCase{"%#o", {0}, "0"}, FormatCase{"%#o", {8}, "010"},
        FormatCase{"%o", {8}, "10"}, FormatCase{"%#x", {0}, "0"}, FormatCase{"%#x", {255}, "0xff"},
        FormatCase{"%#X", {255}, "0XFF"}, FormatCase{"%x", {0xDEADBEEFu}, "deadbeef"},
        FormatCase{"%05d", {-42}, "-0042"}, FormatCase{"%-5d|", {-42}, "-42  |"},
        FormatCase{"%+d", {5}, "+5"}, FormatCase{"% d", {5}, " 5"}, FormatCase{"%08.3d", {5}, "     005"},
        FormatCase{"%#08x", {255}, "0x0000ff"}, FormatCase{"%-+6d|", {5}, "+5    |"},
        FormatCase{"%+u", {5}, "5"},
        // Pointers.
        FormatCase{"%p", {LFormatArg(reinterpret_cast<void*>(0x1234))}, "0000000000001234"},
        FormatCase{"%20p", {LFormatArg(reinterpret_cast<void*>(0x1234))}, "    0000000000001234"},
        FormatCase{"%#p", {LFormatArg(reinterpret_cast<void*>(0xAB))}, "00000000000000AB"},
        FormatCase{"%p", {nullptr}, "0000000000000000"},
        // Widths and precisions from arguments.
        FormatCase{"%*d|", {-6, 1}, "1     |"}, FormatCase{"%*d|", {6, 1}, "     1|"},
        FormatCase{"%.*f", {-1, 1.5}, "1.500000"}, FormatCase{"%.*f", {2, 1.5}, "1.50"},
        FormatCase{"%*d", {}, "0"},
        // Strings.
        FormatCase{"%05s", {"ab"}, "000ab"}, FormatCase{"%-4s|", {"ab"}, "ab  |"},
        FormatCase{"%.2s", {"abc"}, "ab"}, FormatCase{"%4s", {"ab"}, "  ab"},
        FormatCase{"%.10s", {"abc"}, "abc"}, FormatCase{"%s", {LFormatArg::Bytes(kAbcdef, 3)}, "abc"},
        FormatCase{"%5s", {LFormatArg::Bytes(kAbcdef, 3)}, "abcdef"},
        FormatCase{"[%s]", {static_cast<const char*>(nullptr)}, "[]"}, FormatCase{"[%s]", {nullptr}, "[]"},
        FormatCase{"[%s]", {L"wide"}, "[]"}, FormatCase{"[%s]", {42}, "[]"},
        FormatCase{"[%3s]", {nullptr}, "[   ]"}, FormatCase{"%ls", {L"wide"}, "wide"},
        FormatCase{"%S", {L"wide"}, "wide"}, FormatCase{"%hS|%hS", {"narrow", 5}, "narrow|"},
        FormatCase{"%-7hS|", {"ab"}, "ab     |"}, FormatCase{"%C", {'A'}, "A"},
        // Characters, %n and %%.
        FormatCase{"%c", {'A'}, "A"}, FormatCase{"%3c", {0}, "  "}, FormatCase{"%-3c|", {'x'}, "x  |"},
        FormatCase{"%03c", {'x'}, "00x"}, FormatCase{"%c", {0x141}, "A"}, FormatCase{"a%nb%d", {7, 8}, "ab8"},
        FormatCase{"%5%", {}, "%"}, FormatCase{"100%%", {}, "100%"},
        // Floating point through the C library.
        FormatCase{"%.3f", {3.14159}, "3.142"}, FormatCase{"%e", {12345.0}, "1.234500e+04"},
        FormatCase{"%g", {0.5}, "0.5"}, FormatCase{"%10.2f|", {-1.5}, "     -1.50|"},
        FormatCase{"%Lf", {2.0}, "2.000000"}, FormatCase{"%lf", {2.0}, "2.000000"},
        FormatCase{"%.300f", {1.0}, "1." + std::string(300, '0')},
        // The escapes.
        FormatCase{"%U", {"a b/~!*"}, "a%20b%2F~!%2A"}, FormatCase{"%U", {"\xC3\xA9"}, "%C3%A9"},
        FormatCase{"%5U", {"-._"}, "-._"}, FormatCase{"%J", {"\t"}, "\\t"}, FormatCase{"%J", {"\""}, "\\\""},
        FormatCase{"%J", {"\\"}, "\\\\"}, FormatCase{"%J", {"\x01"}, "\\u0001"},
        FormatCase{"%J", {"a/b\x7F\b\f\r\n\x1F"}, "a/b\x7F\\b\\f\\r\\n\\u001F"},
        FormatCase{"%H", {"<a href='x'>"}, "&lt;a href=&#39;x&#39;&gt;"}, FormatCase{"%H", {"x\n"}, "x<br>"},
        FormatCase{"%H", {"\"&\""}, "&quot;&amp;&quot;"}, FormatCase{"%H", {"a\nb"}, "a<br>b"},
        FormatCase{"%H", {"a\r\nb"}, "a<br>b"}, FormatCase{"%H", {"a\n\nb"}, "a<p>b"},
        FormatCase{"%H", {"a\r\n\r\nb"}, "a<p>b"}, FormatCase{"%H", {"a\n\n\nb"}, "a<br><p>b"},
        FormatCase{"%H", {"a\r\n\nb"}, "a<br>b"}, FormatCase{"%H", {"a\n\n\n\n"}, "a<br><br><p>"},
        FormatCase{"[%U%H%J]", {nullptr, static_cast<const char*>(nullptr), 5}, "[]"}));

TEST(FormatterCaps, PrecisionOfIntegersIsCappedAt512Digits)
{
    // The precision of 700 is cut to 512 digits in all: 511 zeros and the 1.
    EXPECT_EQ(Fmt("%.700d", {1}), std::string(511, '0') + "1");
}

TEST(FormatterCaps, WidthFromArgumentIsCappedAt100000)
{
    // The star takes the first argument as the width and the conversion takes the next one as its
    // value. The result is 99999 spaces and the 7.
    std::string s = Fmt("%*d", {1000000, 7});
    ASSERT_EQ(s.size(), 100000u);
    EXPECT_EQ(s.back(), '7');
    EXPECT_EQ(Fmt("%999999999d", {7}).size(), 100000u);
    // For a string the precision is only an upper limit, so a huge one adds nothing.
    EXPECT_EQ(Fmt("%.999999999s", {"abc"}), "abc");
}

TEST(FormatterCaps, LongCLibraryResultsAreAppendedWhole)
{
    // 1e300 in %f is longer than the float conversion's stack buffer.
    std::string s = Fmt("%f", {1e300});
    // The number has 301 digits before the point; the point and six decimals add 7.
    EXPECT_EQ(s.size(), 301u + 7u);
    EXPECT_EQ(s.substr(0, 4), "1000");
}

TEST(FormatterBounded, CutsSilentlyAtCapacity)
{
    char buf[16] = {};
    LFormatArg args[] = {LFormatArg("abcdefgh"), LFormatArg()};
    // The capacity of 5 is smaller than the 16-byte array, so a byte written too far would be seen
    // in buf[5]. A bounded output gets no terminator, so the text is read by its length.
    LFormatOutput out{buf, 0, 5};
    EXPECT_EQ(FormatString(&out, "%s", args), 5u);
    EXPECT_EQ(std::string(buf, out.length), "abcde");
    EXPECT_EQ(buf[5], 0) << "the formatter never writes past the capacity";

    LFormatArg url[] = {LFormatArg("a b"), LFormatArg()};
    LFormatOutput small{buf, 0, 2};
    // The escaped text would be a%20b. The cut falls inside the escape, so a caller with a small
    // output can be left with part of one.
    EXPECT_EQ(FormatString(&small, "%U", url), 2u);
    EXPECT_EQ(std::string(buf, 2), "a%");

    LFormatOutput padded{buf, 0, 4};
    LFormatArg none[] = {LFormatArg()};
    // The missing argument gives 0 behind nine spaces, of which the first four are kept. The
    // return value counts what was written, not what was wanted.
    EXPECT_EQ(FormatString(&padded, "%10d", none), 4u);
}

TEST(FormatterBounded, AppendsAfterCurrentLengthAndNullFormatWritesNothing)
{
    char buf[32] = "ab";
    LFormatArg args[] = {LFormatArg(5), LFormatArg()};
    LFormatOutput out{buf, 2, 31};
    // Writing starts at the current length of 2, and the result is the new total of 4, not the 2
    // characters added.
    EXPECT_EQ(FormatString(&out, "-%d", args), 4u);
    EXPECT_EQ(std::string(buf, 4), "ab-5");
    // The result is 0 here although the output still holds 4 characters, so the text length has to
    // be read from the output.
    EXPECT_EQ(FormatString(&out, nullptr, args), 0u);
    EXPECT_EQ(out.length, 4u);
}

TEST(FormatterBuffer, FormatToBufferAlwaysTerminates)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // A size of 1 has room for the terminator alone, and the next byte must stay as it was.
    EXPECT_EQ(FormatToBuffer(buf, 1, "abc"), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'x');
    // The full text abcdef-42 has 9 characters; 7 of them and the terminator fill the 8 bytes.
    EXPECT_EQ(FormatToBuffer(buf, 8, "%s-%d", "abcdef", 42), 7u);
    EXPECT_STREQ(buf, "abcdef-");
    buf[0] = 'q';
    // With size 0 there is no room even for a terminator, so the buffer is not touched.
    EXPECT_EQ(FormatToBuffer(buf, 0, "abc"), 0u);
    EXPECT_EQ(buf[0], 'q');

    LStringShortTemplate<char> s;
    s.Format("%s/%s", std::string(200, 'a'), std::string(200, 'b'));
    // The text would have 401 characters, and this string type holds 259 and a terminator.
    EXPECT_EQ(s.Length(), 259u);
}

TEST(FormatterGrowable, FormatReplacesAndAppendFormatAppends)
{
    LStringLongTemplate<char> s;
    s.AppendFormat("x%d", 1);
    s.AppendFormat("x%d", 2);
    EXPECT_STREQ(s.Text(), "x1x2");
    LStringLongTemplate<char> t;
    t.Format("x%d", 1);
    // Format writes from the start of the string again, so the length is 2 and not 4, and the
    // first buffer of 260 is still enough.
    EXPECT_EQ(t.Format("x%d", 2), 2u);
    EXPECT_STREQ(t.Text(), "x2");
    EXPECT_EQ(t.Capacity(), 260u);
}

TEST(FormatterGrowable, GrowsByQuadruplingAndKeepsTheTerminator)
{
    LStringLongTemplate<char> s;
    std::string big(300, 'z');
    EXPECT_EQ(s.Format("%s", big), 300u);
    EXPECT_EQ(s.Capacity(), 1040u) << "260 x 4";
    EXPECT_EQ(s.Text()[300], 0);
    EXPECT_EQ(std::string(s.Text()), big);

    // A piece far beyond four times the capacity doubles further.
    LStringLongTemplate<char> t;
    std::string huge(5000, 'q');
    t.Format("%s", huge);
    // The first step goes from 260 to 1040. Doubling then passes 2080 and 4160 and stops at 8320,
    // the first size with room for 5000 characters.
    EXPECT_EQ(t.Capacity(), 8320u) << "260 x 4 x 2 x 2 x 2";

    // Byte by byte: the growth happens as soon as the length reaches the capacity.
    LStringLongTemplate<char> u;
    u.Format("%-259c", 'a');
    EXPECT_EQ(u.Length(), 259u);
    EXPECT_EQ(u.Capacity(), 1040u) << "a fill of 258 + 1 does not fit below 260";
    LStringLongTemplate<char> v;
    // 257 digits stay below 260, so the buffer is still at its first size when the two single
    // characters follow.
    v.Format("%.257d", 0); // digits are one piece
    v.AppendFormat("%c", 'x');
    v.AppendFormat("%c", 'y');
    EXPECT_EQ(v.Length(), 259u);
    // The second character brings the length to 259, and with the terminator the 260 bytes are
    // full, which already triggers the growth. AppendChar, in contrast, fills 260 bytes before it
    // grows.
    EXPECT_EQ(v.Capacity(), 1040u);
    EXPECT_EQ(v.Text()[259], 0);

    // Escaped text goes out character by character: the growth that comes
    // when a character fills the buffer copies only what is in it.
    LStringLongTemplate<char> w;
    // Fixes the starting size, so the 300 characters meet the growth in the middle of the text.
    // The slash and the letters need no escape in %J, so the text comes out unchanged.
    ASSERT_TRUE(w.Reserve(260));
    const std::string path = "/" + std::string(299, 'p');
    w.AppendFormat("%J", path.c_str());
    EXPECT_EQ(std::string(w.Text()), path);
    EXPECT_EQ(w.Capacity(), 1040u);
}

TEST(FormatterGrowable, UsesTheRecordsOfTheSystemStringTypes)
{
    LStringLongTemplate<char> section("Settings");
    LStringShortTemplate<char> name("Value");
    LStringLongTemplate<char> key;
    key.Format("%s/%s", section, name);
    EXPECT_STREQ(key.Text(), "Settings/Value");
    // Enums and 8-bit integers must arrive as numbers with their sign: 200 is not turned negative,
    // and -3 is not printed as 253.
    enum Small : uint8_t
    {
        kSeven = 7
    };
    key.Format("%d %u %d", kSeven, uint8_t(200), int8_t(-3));
    EXPECT_STREQ(key.Text(), "7 200 -3");
}

TEST(FormatterParse, ParsesFlagsWidthPrecisionAndModifier)
{
    LFormatSpec spec;
    // Sets all five flags, whose bits add up to 31. The size prefix I64 is stored as q, and the
    // returned pointer is just behind the conversion letter.
    const char* f = "-0+ #12.5I64x tail";
    const char* next = ParseFormatSpec(f, &spec);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, " tail");
    EXPECT_EQ(spec.flags, 31u);
    EXPECT_EQ(spec.width, 12);
    EXPECT_EQ(spec.precision, 5);
    EXPECT_EQ(spec.modifier, 'q');
    EXPECT_EQ(spec.conversion, 'x');
    char built[32];
    BuildPrintfSpec(built, spec, true, 'x');
    // The flags come out in a fixed order whatever order they were parsed in. The 0 in 012 is the
    // last flag, and 12 is the width.
    EXPECT_STREQ(built, "%-+ #012.5I64x");
    // Without the size modifier, I64 is left out while flags, width and precision stay.
    BuildPrintfSpec(built, spec, false, 'f');
    EXPECT_STREQ(built, "%-+ #012.5f");
    // The text ends before a conversion letter, which is reported as a null pointer.
    EXPECT_EQ(ParseFormatSpec("5.3l", &spec), nullptr);
    ASSERT_NE(ParseFormatSpec("*.*hhd", &spec), nullptr);
    EXPECT_TRUE(spec.widthFromArg);
    EXPECT_TRUE(spec.precisionFromArg);
    EXPECT_EQ(spec.modifier, 'c');
    // A point without digits means precision 0. The same spec is reused, and the text built from
    // it shows that no flag or width of the earlier parses remains.
    ASSERT_NE(ParseFormatSpec(".d", &spec), nullptr);
    EXPECT_EQ(spec.precision, 0);
    BuildPrintfSpec(built, spec, false, 'd');
    EXPECT_STREQ(built, "%.0d");
}

TEST(FormatterLocale, IntegersAndEscapesIgnoreTheLocale)
{
    // Only the conversions handed to the C library follow the locale.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_FAIL() << "de_DE.UTF-8 is not generated; run scripts/install-deps.sh";
    // The comma here is ordinary text that %U must escape, and the large number gets no grouping
    // marks.
    EXPECT_EQ(Fmt("%d|%x|%U", {1234567, 255, "a,b"}), "1234567|ff|a%2Cb");
    EXPECT_EQ(Fmt("%.1f", {1.5}), "1,5");
    // The locale belongs to the whole process. The checks above are EXPECT, so even a failed one
    // reaches this reset and later tests see a decimal point again.
    std::setlocale(LC_ALL, "C");
}

} // namespace
