#pragma once

// Smoothing one line of 4-byte pixels with a kernel of nested centred
// boxes: box k covers the pixels within radius[k] of the centre and adds
// weight[k] (16-bit fixed point) for each of them. Each box keeps a running
// sum per byte, so a line costs the same whatever the radii. At the ends of
// the line each box averages only the pixels that lie inside it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct NestedBoxKernel
{
    std::vector<int32_t> radius;  // one per box, each at least 0
    std::vector<uint32_t> weight; // per pixel of the box; all boxes' pixels add up to at most 65536
};

// The filter's working state, prepared once by the caller and reused for
// every line; no memory is allocated per line.
struct LBoxFilterState
{
    static constexpr int kCapacity = 50;

    int32_t n = 0;      // boxes in use, 1 to kCapacity
    double amount = 0;  // the caller's; the filter does not read it
    int32_t r[kCapacity] = {};       // radii, ascending, so each box holds the smaller ones
    int32_t left[kCapacity] = {};    // window ends, maintained by the filter
    int32_t right[kCapacity] = {};
    uint32_t sums[kCapacity][4] = {}; // running sum per byte position
    uint32_t q[kCapacity] = {};       // per-pixel weight: W[k] / (2 r[k] + 1)
    int32_t W[kCapacity] = {};        // the box's share of 65535

    // out = the weighted sum around each pixel, rounded to the nearest.
    void Blur(const uint8_t* in, uint8_t* out, size_t pixels);
    // out = 2 x in - the blurred value, clamped to 0..255.
    void Sharpen(const uint8_t* in, uint8_t* out, size_t pixels);

    // From a kernel: its boxes sorted by radius, at most kCapacity of them.
    static LBoxFilterState FromKernel(const NestedBoxKernel& kernel);
};

// Blur with the kernel's boxes. in and out must not overlap; nothing happens
// for a count of 0.
void FilterLineWithNestedBoxes(const NestedBoxKernel& kernel, const uint8_t* in, uint8_t* out, size_t pixels);
