/*
 * Checks that unsigned bytes become (b - 128) / 127 and big-endian 32-bit words v / 2147483647,
 * and that the number of converted samples is returned.
 */
#include "audio/io/wave/sound_file_source.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

namespace {

TEST(ConversionNames, BytesAndBigEndianWordsConvertByTheirFormulas)
{
    const uint8_t bytes[] = {0, 128, 255, 1};
    float out[4] = {};
    EXPECT_EQ(4, ConvertUInt8ToFloat(out, bytes, 4));
    // Byte 0 gives about -1.008: the result is not clamped to -1.
    EXPECT_FLOAT_EQ(-128.0f / 127.0f, out[0]);
    EXPECT_FLOAT_EQ(0.0f, out[1]);
    EXPECT_FLOAT_EQ(1.0f, out[2]);
    EXPECT_FLOAT_EQ(-127.0f / 127.0f, out[3]);

    // The words as they lie in a big-endian file.
    const uint32_t values[] = {0x7FFFFFFFu, 0x80000000u, 0x00000001u, 0xC0000000u};
    std::vector<uint32_t> words;
    for (uint32_t v : values)
        words.push_back(htonl(v));
    float wide[4] = {};
    EXPECT_EQ(4, ConvertInt32BEToFloat(wide, words.data(), 4));
    EXPECT_FLOAT_EQ(1.0f, wide[0]);
    // As a float this quotient rounds to exactly -1.
    EXPECT_FLOAT_EQ(float(-2147483648.0 / 2147483647.0), wide[1]);
    EXPECT_FLOAT_EQ(float(1.0 / 2147483647.0), wide[2]);
    EXPECT_FLOAT_EQ(float(-1073741824.0 / 2147483647.0), wide[3]);

    // Nothing to convert: nothing written.
    float untouched = 5.0f;
    // 5 lies outside the range bytes convert to, so a stray write would show.
    EXPECT_EQ(0, ConvertUInt8ToFloat(&untouched, bytes, 0));
    EXPECT_EQ(5.0f, untouched);
}

} // namespace
