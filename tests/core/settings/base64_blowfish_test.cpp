#include "core/settings/base64.h"
#include "core/settings/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encode(const std::string& s, int flags)
{
    LStringLongTemplate<char> out;
    Base64Encode(s.data(), s.size(), &out, flags);
    EXPECT_GE(out.Capacity(), 260u);
    return std::string(out.Text(), out.Length());
}

std::string Decode(const std::string& s)
{
    LVector<uint8_t> out;
    Base64Decode(s.data(), s.size(), &out);
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(Base64Codec, EncodesGroupsPaddingAndLineBreaks)
{
    struct Case
    {
        std::string input;
        int flags;
        std::string expected;
    } cases[] = {
        {"abc", 0, "YWJj"},
        {"ab", 0, "YWI="},
        {"a", 0, "YQ=="},
        {"a", kBase64NoPadding, "YQ"},
        {"ab", kBase64NoPadding | kBase64NoLineBreaks, "YWI"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.input, c.flags), c.expected) << c.input;
        EXPECT_EQ(Base64EncodedLength(c.input.size(), c.flags), c.expected.size()) << c.input;
    }
}

TEST(Base64Codec, BreaksLinesAfterSeventySixCharacters)
{
    std::string in57(57, 'x');
    std::string out = Encode(in57, 0);
    ASSERT_EQ(out.size(), 78u);
    EXPECT_EQ(out.substr(76), "\r\n");

    std::string in58(58, 'x');
    out = Encode(in58, 0);
    ASSERT_EQ(out.size(), 76u + 2 + 4);
    EXPECT_EQ(out.substr(76, 2), "\r\n");
    EXPECT_EQ(out.find('\r'), 76u);
    EXPECT_EQ(Base64EncodedLength(58, 0), out.size());

    EXPECT_EQ(Encode(in58, kBase64NoLineBreaks).find('\r'), std::string::npos);
    EXPECT_EQ(Decode(out), in58);
}

TEST(Base64Codec, DecodeSkipsForeignCharactersAndHandlesShortTail)
{
    EXPECT_EQ(Decode("YW\r\nJj=="), "abc");
    EXPECT_EQ(Decode("YWI="), "ab");
    EXPECT_EQ(Decode("YQ"), "a");
    EXPECT_EQ(Decode(""), "");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    EXPECT_EQ(Decode(Encode(all, 0)), all);
}

TEST(BlowfishCipher, MatchesPublishedVectorOnWords)
{
    // Published vectors: key, plaintext halves, ciphertext halves (big-endian words).
    struct Case
    {
        const char* key;
        uint32_t l, r, cl, cr;
    } cases[] = {
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
        {"\x11\x11\x11\x11\x11\x11\x11\x11", 0x11111111, 0x11111111, 0x2466DD87, 0x8B963C9D},
        {"\x01\x23\x45\x67\x89\xAB\xCD\xEF", 0x11111111, 0x11111111, 0x61F9C380, 0x2281B096},
    };
    for (const auto& c : cases) {
        BlowfishContext ctx;
        BlowfishSetKey(&ctx, c.key);
        uint32_t l = c.l, r = c.r;
        BlowfishEncipherBlock(&ctx, &l, &r);
        EXPECT_EQ(l, c.cl);
        EXPECT_EQ(r, c.cr);
        BlowfishDecipherBlock(&ctx, &l, &r);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(r, c.r);
    }
}

TEST(BlowfishCipher, BufferTakesLittleEndianHalves)
{
    BlowfishContext ctx;
    BlowfishSetKey(&ctx, "\x11\x11\x11\x11\x11\x11\x11\x11");
    uint8_t block[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    BlowfishEncipherBuffer(&ctx, block, 8);
    const uint8_t expected[8] = {0x87, 0xDD, 0x66, 0x24, 0x9D, 0x3C, 0x96, 0x8B};
    EXPECT_EQ(memcmp(block, expected, 8), 0);
    BlowfishDecipherBuffer(&ctx, block, 8);
    EXPECT_EQ(block[0], 0x11);
}

TEST(BlowfishCipher, KeyBytesRepeatCyclicallyAndStopAtSeventyTwo)
{
    BlowfishContext a, b;
    BlowfishSetKey(&a, "abcde");
    BlowfishSetKey(&b, "abcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeabcdeab");
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);

    std::string k80(72, 'k');
    BlowfishSetKey(&a, (k80 + "12345678").c_str());
    BlowfishSetKey(&b, (k80 + "87654321").c_str());
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);

    BlowfishContext before = a;
    BlowfishSetKey(&a, "");
    EXPECT_EQ(memcmp(&a, &before, sizeof a), 0);
}
