/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32 and older 8-bit sets, above all on
 * malformed input and on outputs that are too small. Two policies show up: decoding UTF-8 stops at
 * the first bad sequence and keeps what came before, while a bad unit in UTF-16 or UTF-32 is
 * replaced by U+FFFD and decoding goes on. The capacities passed in include the terminator, and
 * the returned counts leave it out. The later tests cover Utf16Buffer, which owns its units, and
 * the conversion of text in a named or unknown set.
 */
#include "core/text/string_long.h"
#include "core/text/text_encoding.h"
#include "core/text/utf_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects units up to the first zero. The input must be terminated, so using it on an output also
// relies on the converter having written the terminator.
std::vector<uint16_t> Units(const uint16_t* p)
{
    std::vector<uint16_t> v;
    while (*p)
        v.push_back(*p++);
    return v;
}

TEST(Utf8Decoding, StopsAtTheFirstMalformedSequence)
{
    struct Case
    {
        // A hex escape takes in all the hex digits that follow it. The letter after one of these
        // escapes must therefore not be a to f, which is why z is used.
        const char* text;
        std::vector<uint16_t> units;
    } cases[] = {
        {"ab\xC0\x80z", {'a', 'b'}},              // overlong NUL
        {"a\xC1\xBF", {'a'}},                     // overlong two-byte form
        {"a\xE0\x9F\xBF", {'a'}},                 // overlong three-byte form
        {"a\xF0\x8F\xBF\xBF", {'a'}},             // overlong four-byte form
        {"a\xED\xA0\x80", {'a'}},                 // an encoded surrogate
        {"a\xF4\x90\x80\x80", {'a'}},             // above U+10FFFF
        {"a\xF5\x80\x80\x80", {'a'}},             // lead byte F5
        {"a\xF8\x88\x80\x80\x80", {'a'}},         // five-byte form
        {"a\x80", {'a'}},                         // stray continuation byte
        {"a\xC3", {'a'}},                         // truncated at the end
        {"a\xE2\x82z", {'a'}},                    // truncated inside
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}}, // e-acute, euro
        {"\xED\x9F\xBF", {0xD7FF}},               // just below the surrogates
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},   // U+10FFFF
        {"\xF0\x9F\x8E\xB5", {0xD83C, 0xDFB5}},   // an emoji becomes a pair
    };
    for (const Case& c : cases) {
        uint16_t out[16];
        uint64_t n = UTF8ToUTF16(out, c.text, 16);
        EXPECT_EQ(Units(out), c.units) << c.text;
        EXPECT_EQ(n, c.units.size());
    }
}

TEST(Utf8Decoding, PairThatNoLongerFitsEndsTheOutput)
{
    // Non-zero filling shows that the zero checked below was written by the call.
    uint16_t out[4] = {1, 1, 1, 1};
    // The pair needs two units and the terminator a third, so a capacity of 2 gives an empty text,
    // not half a pair.
    EXPECT_EQ(UTF8ToUTF16(out, "\xF0\x9F\x8E\xB5", 2), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(UTF8ToUTF16(out, "abcdef", 4), 3u);
    EXPECT_EQ(Units(out), (std::vector<uint16_t>{'a', 'b', 'c'}));
    EXPECT_EQ(UTF8ToUTF16(out, "a\xF0\x9F\x8E\xB5", 3), 1u) << "two units do not fit after 'a'";
}

TEST(Utf16Decoding, OnlyRealPairsCombine)
{
    struct Case
    {
        // The first row works out as 0x10000 + 0x3C * 0x400 + 0x3B5 = 0x1F3B5, where 0x3C and
        // 0x3B5 are the offsets of the halves from 0xD800 and 0xDC00.
        std::vector<uint16_t> units;
        std::vector<uint32_t> points;
    } cases[] = {
        {{0xD83C, 0xDFB5}, {0x1F3B5}},
        {{0xD83C, 'A'}, {0xFFFD, 'A'}},                // high surrogate without its low half
        {{0xDFB5, 0xD83C, 0xDFB5}, {0xFFFD, 0x1F3B5}}, // a low surrogate first
        {{'x', 0xD83C}, {'x', 0xFFFD}},                // high surrogate at the end
        {{0xDC00, 0xDC00}, {0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> in = c.units;
        // The converter is given no input length and reads up to a zero unit.
        in.push_back(0);
        uint32_t out[16];
        uint64_t n = UTF16ToUTF32(out, in.data(), 16);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.points);
        EXPECT_EQ(out[n], 0u);
    }
    const uint16_t lone[] = {'a', 0xD800, 0};
    char utf8[16];
    UTF16ToUTF8(utf8, lone, sizeof utf8);
    EXPECT_STREQ(utf8, "a\xEF\xBF\xBD") << "never an encoded surrogate in the UTF-8 result";
}

TEST(Utf32Encoding, ReplacesOutOfRangeAndCutsWholeCharacters)
{
    // 0x110000 is the first value past the Unicode range. The three bytes expected below are
    // U+FFFD in UTF-8.
    const uint32_t big[] = {0x110000, 0};
    char out[8];
    UTF32ToUTF8(out, big, sizeof out);
    EXPECT_STREQ(out, "\xEF\xBF\xBD");
    const uint32_t text[] = {'a', 0x20AC, 0};
    EXPECT_EQ(UTF32ToUTF8(out, text, 4), 1u) << "the euro needs three bytes, only two are left";
    EXPECT_STREQ(out, "a");
    // One byte for the letter, three for the euro and one for the terminator make exactly 5.
    EXPECT_EQ(UTF32ToUTF8(out, text, 5), 4u);
}

TEST(Utf16Buffers, RoundTripThroughTheStringTypes)
{
    Utf16Buffer buf;
    buf.AssignUtf8("A\xC3\xA9\xF0\x9F\x8E\xB5");
    // The letter and the e-acute take one unit each and the emoji takes two. The same text is 1 +
    // 2 + 4 = 7 bytes in UTF-8, as checked further down.
    ASSERT_EQ(buf.Count(), 4u);
    EXPECT_EQ(buf.Data()[3], 0xDFB5);
    EXPECT_EQ(buf.Data()[4], 0);
    LStringLongTemplate<char> s;
    s.AssignUTF16(buf.Data());
    EXPECT_STREQ(s.Text(), "A\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(s.Length(), 7u);
    buf.AssignString(LStringLongTemplate<char>("ok\xFFrest"));
    // The byte FF cannot occur in UTF-8, so the text ends before it.
    EXPECT_EQ(buf.Count(), 2u);

    Utf16Buffer empty;
    // Even a request for nothing makes a terminated buffer, so Data can be read afterwards.
    EXPECT_TRUE(empty.Reserve(0));
    ASSERT_NE(empty.Data(), nullptr);
    EXPECT_EQ(empty.Data()[0], 0);
    EXPECT_TRUE(buf.Reserve(40));
    EXPECT_EQ(buf.Capacity(), 40u);
    EXPECT_EQ(buf.Data()[1], 'k');
    EXPECT_EQ(buf.Data()[2], 0);
}

TEST(Utf16Buffers, ReplaceInsertsRemovesAndClamps)
{
    // Built from Count and not from the terminator, so a wrong count shows up as a wrong text.
    auto text = [](const Utf16Buffer& b) { return std::u16string(reinterpret_cast<const char16_t*>(b.Data()), b.Count()); };
    const uint16_t xy[] = {'x', 'y'};
    struct Row
    {
        const char* what;
        const char* start;
        // The offset, the number of units taken out there, and the number of units of xy put in.
        // For the replace row, "abcd" with 1, 2, 2 keeps a, drops bc, inserts xy and keeps d. An
        // offset of 9 in "ab" is pulled back to 2, where nothing is left to remove.
        uint64_t at, removed, n;
        std::u16string want;
    } rows[] = {
        {"insert in the middle", "abcd", 2, 0, 2, u"abxycd"},
        {"insert at the end", "ab", 2, 0, 1, u"abx"},
        {"remove", "abcd", 1, 2, 0, u"ad"},
        {"replace", "abcd", 1, 2, 2, u"axyd"},
        {"a removal past the end stops there", "abcd", 3, 10, 0, u"abc"},
        {"an offset past the end appends", "ab", 9, 1, 2, u"abxy"},
        {"into an empty buffer", "", 0, 0, 2, u"xy"},
        {"nothing into nothing", "", 0, 0, 0, u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Utf16Buffer b;
        // An empty start skips the assignment, so Replace meets a buffer that has never been
        // filled.
        if (*r.start)
            b.AssignUtf8(r.start);
        b.Replace(r.at, r.removed, xy, r.n);
        EXPECT_EQ(r.want, text(b));
        ASSERT_NE(nullptr, b.Data());
        EXPECT_EQ(0, b.Data()[b.Count()]) << "still terminated";
    }
    // Growth keeps at least 260 units.
    Utf16Buffer grown;
    grown.AssignUtf8("a");
    grown.Replace(1, 0, xy, 2);
    EXPECT_GE(grown.Capacity(), 260u);
    EXPECT_EQ(u"axy", text(grown));
}

TEST(TextEncodingConversion, MacRomanAndOtherSetsThroughIconv)
{
    char out[64];
    // In Mac Roman 8E is e-acute and A5 is the bullet, which take two and three bytes in UTF-8.
    EXPECT_TRUE(ConvertTextEncoding(out, "caf\x8E \xA5", sizeof out, "UTF-8", kMacRomanEncoding));
    EXPECT_STREQ(out, "caf\xC3\xA9 \xE2\x80\xA2");
    EXPECT_TRUE(ConvertTextEncoding(out, "caf\xC3\xA9", sizeof out, kMacRomanEncoding, "UTF-8"));
    EXPECT_STREQ(out, "caf\x8E");
    EXPECT_TRUE(ConvertTextEncoding(out, "\xE9t\xE9", sizeof out, "UTF-8", "ISO-8859-1"));
    EXPECT_STREQ(out, "\xC3\xA9t\xC3\xA9");
}

TEST(TextEncodingConversion, FullBufferKeepsWhatFitsAndTerminates)
{
    char out[4];
    EXPECT_FALSE(ConvertTextEncoding(out, "abcdefgh", sizeof out, "UTF-8", "ISO-8859-1"));
    EXPECT_STREQ(out, "abc");
    // A cut never leaves half of a character in a UTF-8 result.
    char small[5];
    // Five bytes hold ab, one e-acute of two bytes and the terminator. With four bytes, below,
    // only one is left for the e-acute, so it is dropped whole.
    ConvertTextEncoding(small, "ab\xE9\xE9", sizeof small, "UTF-8", "ISO-8859-1");
    EXPECT_STREQ(small, "ab\xC3\xA9");
    char tiny[4];
    ConvertTextEncoding(tiny, "ab\xE9\xE9", sizeof tiny, "UTF-8", "ISO-8859-1");
    EXPECT_STREQ(tiny, "ab");
}

TEST(TextEncodingConversion, InvalidInputAndUnknownSets)
{
    // The old content must go: when the set is unknown the result is an empty text, not what was
    // there before.
    char out[16] = "junk";
    EXPECT_FALSE(ConvertTextEncoding(out, "abc", sizeof out, "UTF-8", "NO-SUCH-SET"));
    EXPECT_STREQ(out, "");
    // Bad input also returns false, but here the part converted before the bad byte is kept.
    EXPECT_FALSE(ConvertTextEncoding(out, "ok\xFFno", sizeof out, "ISO-8859-1", "UTF-8"));
    EXPECT_STREQ(out, "ok");
}

TEST(UnicodeText, ValidUtf8StaysMacRomanIsDecoded)
{
    LStringLongTemplate<char> s;
    MakeUnicodeText(&s, nullptr);
    EXPECT_STREQ(s.Text(), "");
    MakeUnicodeText(&s, "caf\xC3\xA9");
    EXPECT_STREQ(s.Text(), "caf\xC3\xA9");
    // The byte 8E cannot stand alone in UTF-8 and ordinary text follows it, so this is not a cut
    // at the end and the whole text is decoded as Mac Roman.
    MakeUnicodeText(&s, "caf\x8E Bar");
    EXPECT_STREQ(s.Text(), "caf\xC3\xA9 Bar");
    // A UTF-8 text cut inside its last character keeps the valid part.
    MakeUnicodeText(&s, "caf\xC3\xA9 \xE2\x82");
    EXPECT_STREQ(s.Text(), "caf\xC3\xA9 ");
    // Only high bytes: nothing is left after the cut, so Mac Roman decodes all.
    MakeUnicodeText(&s, "\x8E\x8E");
    EXPECT_STREQ(s.Text(), "\xC3\xA9\xC3\xA9");
}

} // namespace
