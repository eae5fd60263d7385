#pragma once

// The variable-width LZW compressor of GIF picture data (compression only).

#include "image/codecs/image_streams.h"

#include <cstdint>

class LTaskContext;

struct LzwParameters
{
    int32_t initialWidth = 0; // bits per code after a clear code (GIF: minimum code size + 1)
    int32_t endCode = 0;      // the first free code is endCode + 1
    int32_t clearCode = 0;
    int32_t growthOffset = 0; // added to the next free code in the width and table-full tests
};

// The code table: a child/sibling trie of 4,096 entries.
class LzwCodeTable
{
public:
    struct Entry
    {
        uint16_t symbol;
        uint16_t firstChild; // 0: none (code 0 is a root and never a child)
        uint16_t nextSibling;
    };
    static constexpr int kMaxBits = 12;
    static constexpr uint32_t kCapacity = 1u << kMaxBits;

    ~LzwCodeTable();
    // Empties the table (allocating it on first use): false when it cannot be had.
    bool Reset(uint32_t firstFree);

    Entry* entries = nullptr;
    uint32_t firstFree = 0;
    uint32_t nextFree = 0;
};

// Codes count symbols into out (replacing its contents): 0 done, 1
// cancelled, 2 failed (no symbols, or memory refused; out is then empty).
int LzwEncoder(const LzwParameters* params, LTaskContext* ctx, LByteBlock* out, const uint8_t* symbols,
               uint64_t count);
