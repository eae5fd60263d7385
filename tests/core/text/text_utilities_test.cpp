#include "core/text/formatter.h"
#include "core/text/sha1.h"
#include "core/text/string_long.h"
#include "core/text/text_utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextUtilities, AppendOnAStringWithoutBuffer)
{
    LStringLongTemplate<char> s;
    s.Append("abc");
    EXPECT_EQ(s.Capacity(), 260u);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Data()[3], 0);
}

TEST(TextUtilities, CopyUntilAny)
{
    char out[260];
    std::string longText(300, 'x');
    EXPECT_EQ(CopyUntilAny(longText.c_str(), ",;", out), 300u);
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_EQ(CopyUntilAny(";abc", ",;", out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(CopyUntilAny("name,value", ",;", out), 4u);
    EXPECT_STREQ(out, "name");
}

TEST(TextUtilities, UrlDecodeBounded)
{
    char buf[64];
    LFormatOutput out{buf, 0, 63};
    EXPECT_EQ(UrlDecodeBounded(&out, "a+b%41%2"), 8u);
    EXPECT_EQ(std::string(buf, out.length), "a bA");
    out.length = 0;
    EXPECT_EQ(UrlDecodeBounded(&out, "%00x"), 4u);
    EXPECT_EQ(std::string(buf, out.length), "x");
    out.length = 0;
    EXPECT_EQ(UrlDecodeBounded(&out, "%zz%c3%A9%"), 10u);
    EXPECT_EQ(std::string(buf, out.length), "\xC3\xA9")
        << "non-hex digits count as 0, giving a dropped 0 byte";
    LFormatOutput small{buf, 0, 2};
    EXPECT_EQ(UrlDecodeBounded(&small, "abc"), 3u);
    EXPECT_EQ(std::string(buf, small.length), "ab");
}

TEST(TextUtilities, AppendUrlDecodedUntilStopsBeforeTheDelimiter)
{
    LStringLongTemplate<char> name, value;
    const char* query = "first+name=J%C3%B6rg%26Co&next=1";
    uint64_t n = AppendUrlDecodedUntilAny(&name, query, "=&");
    EXPECT_EQ(n, 10u);
    EXPECT_STREQ(name.Text(), "first name");
    uint64_t m = AppendUrlDecodedUntil(&value, query + n + 1, '&');
    EXPECT_STREQ(value.Text(), "J\xC3\xB6rg&Co");
    EXPECT_EQ(query[n + 1 + m], '&');
    LStringLongTemplate<char> none;
    EXPECT_EQ(AppendUrlDecodedUntilAny(&none, "&x", "&"), 0u);
    EXPECT_EQ(AppendUrlDecodedUntilAny(&none, "", "&"), 0u);
    // An escape cut by the end or a delimiter is not read past it.
    LStringLongTemplate<char> cut;
    EXPECT_EQ(AppendUrlDecodedUntil(&cut, "ab%4&c", '&'), 2u);
    EXPECT_STREQ(cut.Text(), "ab");
    EXPECT_EQ(AppendUrlDecodedUntil(&cut, "x%", '&'), 1u);
    EXPECT_STREQ(cut.Text(), "abx");
    // Growth: a long value keeps its terminator through quadrupling.
    LStringLongTemplate<char> big;
    std::string text(1000, 'q');
    EXPECT_EQ(AppendUrlDecodedUntil(&big, text.c_str(), '&'), 1000u);
    EXPECT_EQ(big.Length(), 1000u);
    EXPECT_EQ(big.Capacity(), 1040u);
    EXPECT_EQ(big.Data()[1000], 0);
}

TEST(TextUtilities, FormatToBufferWithSizeOne)
{
    char buf[4] = "xyz";
    FormatToBuffer(buf, 1, "%s", "hello");
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'y');
}

TEST(TextUtilities, ParseHex)
{
    EXPECT_EQ(ParseHex("1aF"), 431u);
    EXPECT_EQ(ParseHex("12G4"), 18u);
    EXPECT_EQ(ParseHex("0x10"), 0u);
    EXPECT_EQ(ParseHex(""), 0u);
    EXPECT_EQ(ParseHex("123456789"), 0x23456789u);
    EXPECT_EQ(ParseHex(" 1"), 0u);
}

TEST(TextUtilities, RandomBitGivesBothValues)
{
    int ones = 0;
    for (int i = 0; i < 2000; ++i)
        ones += RandomBit() ? 1 : 0;
    EXPECT_GT(ones, 700);
    EXPECT_LT(ones, 1300);
}

// The digest over the block step, as hexadecimal.
std::string Sha1Hex(const std::string& message)
{
    uint8_t digest[20];
    SHA1Digest(message.data(), message.size(), digest);
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        FormatToBuffer(two, 3, "%02x", b);
        hex += two;
    }
    return hex;
}

TEST(TextUtilities, Sha1OfPublishedVectors)
{
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    // The block step empties the block it took in.
    SHA1Context ctx;
    ctx.blockBytes = 64;
    SHA1ProcessBlock(&ctx);
    EXPECT_EQ(ctx.blockBytes, 0);
}

} // namespace
