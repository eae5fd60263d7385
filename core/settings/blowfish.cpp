/*
 * Enciphers and deciphers 8-byte blocks with subkeys and substitution boxes derived from a key.
 * BlowfishSetKey has to fill the context before any other call uses it, and it runs the block
 * cipher itself to do so. The buffer functions share one template that loads two words, ciphers
 * them and stores them back, each block independent of its neighbours.
 */
#include "core/settings/blowfish.h"

#include "core/settings/blowfish_tables.h"

#include <cstring>

namespace {

constexpr size_t kMaxKeyBytes = 72;

inline uint32_t Round(const BlowfishContext* c, uint32_t x)
{
    // The sums wrap at 32 bits, and the order add, xor, add is part of the cipher; regrouping it
    // changes every result.
    return ((c->s[0][x >> 24] + c->s[1][(x >> 16) & 0xFF]) ^ c->s[2][(x >> 8) & 0xFF]) + c->s[3][x & 0xFF];
}

inline uint32_t LoadLe(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline void StoreLe(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

template <bool Encipher> void CipherBuffer(const BlowfishContext* context, void* data, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(data);
    // A 20-byte buffer has two blocks ciphered and its last 4 bytes left as they were.
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t l = LoadLe(bytes + at);
        uint32_t r = LoadLe(bytes + at + 4);
        if (Encipher)
            BlowfishEncipherBlock(context, &l, &r);
        else
            BlowfishDecipherBlock(context, &l, &r);
        StoreLe(bytes + at, l);
        StoreLe(bytes + at + 4, r);
    }
}

} // namespace

void BlowfishEncipherBlock(const BlowfishContext* c, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    for (int i = 0; i < 16; ++i) {
        l ^= c->p[i];
        r ^= Round(c, l);
        uint32_t t = l;
        l = r;
        r = t;
    }
    // The loop swaps after its last round too; this swap undoes that one before the two final
    // subkeys go in.
    uint32_t t = l;
    l = r;
    r = t;
    r ^= c->p[16];
    l ^= c->p[17];
    *left = l;
    *right = r;
}

void BlowfishDecipherBlock(const BlowfishContext* c, uint32_t* left, uint32_t* right)
{
    uint32_t l = *left, r = *right;
    // The same rounds with the subkeys taken from 17 down to 0 reverse the enciphering.
    for (int i = 17; i > 1; --i) {
        l ^= c->p[i];
        r ^= Round(c, l);
        uint32_t t = l;
        l = r;
        r = t;
    }
    uint32_t t = l;
    l = r;
    r = t;
    r ^= c->p[1];
    l ^= c->p[0];
    *left = l;
    *right = r;
}

void BlowfishSetKey(BlowfishContext* context, const char* key)
{
    size_t n = key ? strlen(key) : 0;
    if (n == 0)
        return;
    // 18 subkeys of 4 bytes take in 72 key bytes, so later ones could not count.
    if (n > kMaxKeyBytes)
        n = kMaxKeyBytes;
    const auto* k = reinterpret_cast<const uint8_t*>(key);
    // Starting from the fixed tables makes the result independent of any key set earlier.
    memcpy(context->p, kBlowfishInitP, sizeof context->p);
    memcpy(context->s, kBlowfishInitS, sizeof context->s);
    size_t at = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            // Key bytes go in high byte first, unlike the data words, and repeat in a ring: "abc"
            // gives 0x61626361, then 0x62636162.
            word = word << 8 | k[at];
            at = (at + 1) % n;
        }
        context->p[i] ^= word;
    }
    // Each pair is the encipherment of the previous one under the tables as replaced so far, so p
    // must be filled before s and both in rising order.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncipherBlock(context, &l, &r);
        context->p[i] = l;
        context->p[i + 1] = r;
    }
    for (auto& box : context->s) {
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncipherBlock(context, &l, &r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void BlowfishEncipherBuffer(const BlowfishContext* context, void* data, size_t length)
{
    CipherBuffer<true>(context, data, length);
}

void BlowfishDecipherBuffer(const BlowfishContext* context, void* data, size_t length)
{
    CipherBuffer<false>(context, data, length);
}
