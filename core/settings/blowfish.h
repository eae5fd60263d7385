#pragma once

// Blowfish, the 16-round Feistel cipher, in ECB blocks. A block's two halves
// are little-endian words (first four bytes the left half); stored settings
// values depend on that layout.

#include <cstddef>
#include <cstdint>

struct BlowfishContext
{
    uint32_t p[18];
    uint32_t s[4][256];
};

// Fills the context from the key's bytes (strlen); an empty or null key leaves
// it untouched. Only the first 72 key bytes count.
void BlowfishSetKey(BlowfishContext* context, const char* key);
void BlowfishEncipherBlock(const BlowfishContext* context, uint32_t* left, uint32_t* right);
void BlowfishDecipherBlock(const BlowfishContext* context, uint32_t* left, uint32_t* right);

// Every whole 8-byte block of data, in place; a trailing partial block is left alone.
void BlowfishEncipherBuffer(const BlowfishContext* context, void* data, size_t length);
void BlowfishDecipherBuffer(const BlowfishContext* context, void* data, size_t length);
