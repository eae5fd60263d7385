#pragma once

// MD5 (RFC 1321). The lossless encoders sign the raw audio with it; it is not
// used for anything that needs collision resistance.

#include <cstdint>

struct LMD5Context
{
    uint8_t buffer[64];   // partial block
    uint32_t bitCount[2]; // total input in bits modulo 2^64, low word first
    uint32_t state[4];    // A, B, C, D
};

// Bit count 0 and the initial state words of RFC 1321.
void MD5Init(LMD5Context* context);
void MD5Update(LMD5Context* context, const void* bytes, uint32_t count);
// Finishes the digest and writes it as 32 lower-case hexadecimal digits and a NUL.
void MD5FinalHex(LMD5Context* context, char output[33]);
// One 64-byte block, read as sixteen little-endian words.
void MD5Transform(LMD5Context* context, const uint8_t block[64]);
