#include "app/mainwindow/furniture/nested_box_filter.h"

#include <algorithm>
#include <array>

void FilterLineWithNestedBoxes(const NestedBoxKernel& kernel, const uint8_t* in, uint8_t* out, size_t pixels)
{
    if (pixels == 0)
        return;
    const size_t boxes = std::min(kernel.radius.size(), kernel.weight.size());
    const int64_t last = int64_t(pixels) - 1;
    auto at = [&](int64_t i, int c) {
        return uint32_t(in[size_t(std::clamp<int64_t>(i, 0, last)) * 4 + size_t(c)]);
    };
    // sums[k][c]: the channel over box k around the current pixel.
    std::vector<std::array<uint64_t, 4>> sums(boxes);
    for (size_t k = 0; k < boxes; ++k) {
        const int64_t r = std::max(kernel.radius[k], 0);
        for (int c = 0; c < 4; ++c) {
            uint64_t s = 0;
            for (int64_t j = -r; j <= r; ++j)
                s += at(j, c);
            sums[k][size_t(c)] = s;
        }
    }
    for (int64_t i = 0; i <= last; ++i) {
        for (int c = 0; c < 4; ++c) {
            uint64_t v = 0;
            for (size_t k = 0; k < boxes; ++k)
                v += sums[k][size_t(c)] * kernel.weight[k];
            out[size_t(i) * 4 + size_t(c)] = uint8_t(std::min<uint64_t>((v + 0x8000) >> 16, 255));
        }
        // Slide every box one pixel on.
        for (size_t k = 0; k < boxes; ++k) {
            const int64_t r = std::max(kernel.radius[k], 0);
            for (int c = 0; c < 4; ++c)
                sums[k][size_t(c)] += at(i + r + 1, c) - uint64_t(at(i - r, c));
        }
    }
}
