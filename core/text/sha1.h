#pragma once

// The SHA-1 compression step over one 64-byte block. The caller feeds the
// block, closes the message and reads the digest (h0..h4 big-endian), as the
// standard lays down; the disc-id lookup of the CD tools is its user.

#include <cstdint>

struct SHA1Context
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    uint32_t lengthLow = 0;
    uint32_t lengthHigh = 0;
    uint8_t block[64] = {};
    uint16_t blockBytes = 0;
    uint8_t computed = 0;
    uint8_t corrupted = 0;
};

// Runs the 80 steps over the block, adds the result into h and sets blockBytes to 0.
void SHA1ProcessBlock(SHA1Context* state);

#include <cstddef>

// The whole message: padding and length as the standard closes it.
void SHA1Digest(const void* data, size_t length, uint8_t digest[20]);
