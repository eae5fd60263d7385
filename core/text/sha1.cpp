/*
 * Hashes a whole message held in memory. SHA1Digest copies the bytes one at a time into the
 * context's block and runs SHA1ProcessBlock at each full 64, so the words in h carry the state
 * from block to block. It then pads, appends the bit count and writes h out as 20 bytes.
 */
#include "core/text/sha1.h"

namespace {

// n must stay within 1 to 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t v, int n)
{
    return (v << n) | (v >> (32 - n));
}

} // namespace

void SHA1ProcessBlock(SHA1Context* s)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = uint32_t(s->block[t * 4]) << 24 | uint32_t(s->block[t * 4 + 1]) << 16 |
               uint32_t(s->block[t * 4 + 2]) << 8 | uint32_t(s->block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = s->h[0], b = s->h[1], c = s->h[2], d = s->h[3], e = s->h[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
        // Moved from e up to a, so that each word is read before it is overwritten.
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    s->h[0] += a;
    s->h[1] += b;
    s->h[2] += c;
    s->h[3] += d;
    s->h[4] += e;
    // SHA1Digest indexes the block with this count, so it must restart at 0.
    s->blockBytes = 0;
}

void SHA1Digest(const void* data, size_t length, uint8_t digest[20])
{
    SHA1Context ctx;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint64_t bits = uint64_t(length) * 8;
    for (size_t i = 0; i < length; ++i) {
        ctx.block[ctx.blockBytes++] = bytes[i];
        if (ctx.blockBytes == 64)
            SHA1ProcessBlock(&ctx);
    }
    ctx.block[ctx.blockBytes++] = 0x80;
    // The bit count needs the last 8 bytes: 55 message bytes plus 0x80 make 56 and fit, while 56
    // make 57 and spill into another block.
    if (ctx.blockBytes > 56) {
        while (ctx.blockBytes < 64)
            ctx.block[ctx.blockBytes++] = 0;
        SHA1ProcessBlock(&ctx);
    }
    while (ctx.blockBytes < 56)
        ctx.block[ctx.blockBytes++] = 0;
    for (int i = 0; i < 8; ++i)
        ctx.block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    SHA1ProcessBlock(&ctx);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            digest[i * 4 + b] = uint8_t(ctx.h[i] >> (24 - 8 * b));
}
