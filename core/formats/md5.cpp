/*
 * Computes an MD5 digest over input that may arrive in pieces of any size. MD5Init must come
 * first; MD5Update then buffers a partial block and hands full 64-byte blocks to MD5Transform,
 * which folds them into the four state words. MD5FinalHex pads through MD5Update itself and prints
 * the state, so the context must go through MD5Init again before it can take a new message.
 */
#include "core/formats/md5.h"

#include <cstring>
#include <utility>

namespace {

// Rotation amounts by step, one row per round of sixteen.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), as tabulated in RFC 1321.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie between 1 and 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
inline uint32_t RotateLeft(uint32_t x, uint32_t n)
{
    return (x << n) | (x >> (32 - n));
}

} // namespace

void MD5Init(LMD5Context* context)
{
    std::memset(context->buffer, 0, sizeof(context->buffer));
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

namespace {

// One round step with its function, word, constant and rotation fixed at
// compile time; the 64 steps unroll, so the state stays in registers.
template <int I> inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint32_t* x)
{
    uint32_t f;
    int g;
    if constexpr (I < 16) {
        // Picks bits of c where b is set and bits of d elsewhere, without needing a NOT.
        f = d ^ (b & (c ^ d));
        g = I;
    } else if constexpr (I < 32) {
        f = c ^ (d & (b ^ c));
        // Later rounds visit the sixteen words in another order: step 16 reads word 1, step 17
        // word 6.
        g = (5 * I + 1) & 15;
    } else if constexpr (I < 48) {
        f = b ^ c ^ d;
        g = (3 * I + 5) & 15;
    } else {
        f = c ^ (b | ~d);
        g = (7 * I) & 15;
    }
    a = b + RotateLeft(a + f + kSine[I] + x[g], kShift[I]);
}

// Four steps: the roles of a, b, c and d turn by one each step.
template <int I> inline void Steps4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* x)
{
    // The freshly written word becomes the next step's b. After four steps the names line up
    // again, so AllSteps can pass the same order every time.
    Step<I>(a, b, c, d, x);
    Step<I + 1>(d, a, b, c, x);
    Step<I + 2>(c, d, a, b, x);
    Step<I + 3>(b, c, d, a, x);
}

// The comma fold runs left to right, which matters because every group needs the result of the one
// before: Is 0 to 15 starts groups at steps 0, 4, up to 60.
template <int... Is>
inline void AllSteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* x,
                     std::integer_sequence<int, Is...>)
{
    (Steps4<Is * 4>(a, b, c, d, x), ...);
}

} // namespace

void MD5Transform(LMD5Context* context, const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled byte by byte, so neither host byte order nor the alignment of block matters.
        x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
               (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    }
    uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
    AllSteps(a, b, c, d, x, std::make_integer_sequence<int, 16>());
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
}

void MD5Update(LMD5Context* context, const void* bytes, uint32_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t used = (context->bitCount[0] >> 3) & 63;
    // The shift drops the top three bits of count, which are added to the high word below; a sum
    // smaller than before means a carry.
    uint32_t low = context->bitCount[0] + (count << 3);
    if (low < context->bitCount[0])
        ++context->bitCount[1];
    context->bitCount[0] = low;
    context->bitCount[1] += count >> 29;

    uint32_t room = 64 - used;
    uint32_t i = 0;
    // With 60 bytes held and 70 arriving, 4 complete the buffer, 64 are hashed straight from the
    // input and 2 are kept.
    if (count >= room) {
        std::memcpy(context->buffer + used, in, room);
        MD5Transform(context, context->buffer);
        for (i = room; i + 63 < count; i += 64)
            MD5Transform(context, in + i);
        used = 0;
    }
    std::memcpy(context->buffer + used, in + i, count - i);
}

void MD5FinalHex(LMD5Context* context, char output[33])
{
    // Taken before padding, because MD5Update counts the padding bytes too.
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = uint8_t(context->bitCount[0] >> (8 * i));
        length[i + 4] = uint8_t(context->bitCount[1] >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    uint32_t used = (context->bitCount[0] >> 3) & 63;
    // Padding ends at byte 56 of a block, leaving room for the length: 55 bytes held need 1, while
    // 56 need 64, the whole table.
    uint32_t padding = used < 56 ? 56 - used : 120 - used;
    MD5Update(context, kPadding, padding);
    MD5Update(context, length, 8);

    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // Low byte first, so a state word 0x67452301 prints as 01234567.
        uint8_t byte = uint8_t(context->state[i / 4] >> (8 * (i % 4)));
        output[i * 2] = kHex[byte >> 4];
        output[i * 2 + 1] = kHex[byte & 15];
    }
    output[32] = 0;
}
