#pragma once

// Reducing a true-colour picture to at most 256 colours: choosing the
// palette (median cut or octree) and mapping every pixel to an entry,
// nearest or with error diffusion. Fully transparent pixels get an entry of
// their own.

#include <cstdint>
#include <vector>

class LImageBuffer;
class LTaskContext;

constexpr uint64_t kNoTransparentIndex = 0xFFFFFFFFu;

struct IndexedPalette
{
    std::vector<uint8_t> entries; // three bytes per entry: blue, green, red
    uint64_t transparentIndex = kNoTransparentIndex;

    uint64_t Count() const { return entries.size() / 3; }
    bool HasTransparent() const { return transparentIndex != kNoTransparentIndex; }
    void Append(uint8_t blue, uint8_t green, uint8_t red)
    {
        entries.push_back(blue);
        entries.push_back(green);
        entries.push_back(red);
    }
};

constexpr uint32_t kPaletteMedianCut = 1; // any other value: octree
constexpr uint32_t kDitherDiffusion = 1;  // any other value: nearest colour

struct PaletteRequest
{
    LImageBuffer* source = nullptr;
    uint64_t maximum = 256;
    uint32_t method = kPaletteMedianCut;
    bool noTransparency = false;
    IndexedPalette* palette = nullptr;
};

struct IndexedConversionRequest
{
    LImageBuffer* source = nullptr;
    const IndexedPalette* palette = nullptr;
    LImageBuffer* destination = nullptr; // recreated as 8-bit indices
    uint32_t dither = kDitherDiffusion;
};

// 0 done, 1 cancelled, 2 failed (with a message through the context).
// Transparent pixels count only in pictures whose format carries alpha, and
// then one entry of the maximum is kept for them, so the palette never
// exceeds the maximum.
int GeneratePalette(LTaskContext* ctx, PaletteRequest* request);
// Opaque pixels never get the transparent index; when no other entry
// exists they get index 0.
int ConvertToIndexed(LTaskContext* ctx, IndexedConversionRequest* request);

// The first entry at the least squared distance, the transparent entry
// excepted; kNoTransparentIndex when none qualifies.
uint32_t FindNearestPaletteEntry(const IndexedPalette& palette, uint8_t blue, uint8_t green, uint8_t red);

// FindNearestPaletteEntry answers remembered per colour, in blocks made on
// demand; without its table (too little memory) every look-up searches.
class NearestColorCache
{
public:
    explicit NearestColorCache(const IndexedPalette& palette);
    ~NearestColorCache();
    NearestColorCache(const NearestColorCache&) = delete;
    NearestColorCache& operator=(const NearestColorCache&) = delete;

    // The entry index, 0 when the palette offers no candidate.
    uint8_t Lookup(uint8_t blue, uint8_t green, uint8_t red);
    bool HasTable() const { return table_ != nullptr; }

    static constexpr uint64_t kTableSize = 262144;
    static constexpr uint64_t kMinimumMemory = 4ull << 20;

private:
    struct Block
    {
        uint64_t valid = 0;
        uint8_t index[64] = {};
    };
    const IndexedPalette& palette_;
    Block** table_ = nullptr;
};
