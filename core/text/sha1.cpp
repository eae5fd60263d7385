#include "core/text/sha1.h"

namespace {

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
    s->blockBytes = 0;
}
