/*
 * Hashes known strings and compares the 32-digit hex result. Digest makes one pass through the
 * calls in their required order: init, update, final. The piece test repeats that order with many
 * updates on one context.
 */
#include "core/formats/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Digest(const std::string& text)
{
    LMD5Context context;
    MD5Init(&context);
    MD5Update(&context, text.data(), uint32_t(text.size()));
    // 32 hex digits and the terminating zero; the return turns it into a std::string before the
    // array goes away.
    char hex[33];
    MD5FinalHex(&context, hex);
    return hex;
}

TEST(MD5Digest, MatchesRfc1321Suite)
{
    struct Case
    {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.input), c.digest) << '"' << c.input << '"';
}

TEST(MD5Digest, PiecesGiveTheSameDigestAsWholeInput)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data.push_back(char((i * 131 + 7) & 0xFF));
    const std::string whole = Digest(data);
    for (uint32_t piece : {1u, 63u, 64u, 65u}) {
        LMD5Context context;
        MD5Init(&context);
        for (size_t at = 0; at < data.size(); at += piece) {
            // The last piece takes what is left: with 63, fifteen full pieces make 945 bytes and
            // the sixteenth has 55.
            uint32_t n = uint32_t(std::min<size_t>(piece, data.size() - at));
            MD5Update(&context, data.data() + at, n);
        }
        char hex[33];
        MD5FinalHex(&context, hex);
        EXPECT_EQ(whole, hex) << "piece " << piece;
    }
}

TEST(MD5Digest, PaddingBoundaryLengths)
{
    // 55, 56 and 64 bytes sit on either side of the one-or-two-block padding split.
    EXPECT_EQ(Digest(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds one marker byte and an 8-byte length: 55 + 9 fills one 64-byte block exactly,
    // 56 + 9 = 65 needs a second.
    EXPECT_EQ(Digest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Digest(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

} // namespace
