#pragma once

// Smoothing one line of 8-bit RGBA pixels with a kernel of nested centred
// boxes: box k covers the pixels within radius[k] of the centre and adds
// weight[k] (16-bit fixed point) for each of them. Each box keeps a running
// sum per channel, so a line costs the same whatever the radii.

#include <cstddef>
#include <cstdint>
#include <vector>

struct NestedBoxKernel
{
    std::vector<int32_t> radius;  // one per box, each at least 0
    std::vector<uint32_t> weight; // per pixel of the box; all boxes' pixels add up to at most 65536
};

// out[i] for each channel is the kernel's weighted sum of the pixels around
// in[i], rounded; the ends of the line repeat its first and last pixel.
// in and out must not overlap; nothing happens for a count of 0.
void FilterLineWithNestedBoxes(const NestedBoxKernel& kernel, const uint8_t* in, uint8_t* out, size_t pixels);
