// The nested-box line filter against a direct weighted sum over the
// clamped line, for the overlay's kernel (radii 2 and 3, per-pixel weights
// 12813 and 209) and others.

#include "app/mainwindow/furniture/nested_box_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Every pixel as the sum over the composite kernel, edges repeated.
std::vector<uint8_t> Direct(const NestedBoxKernel& k, const std::vector<uint8_t>& in)
{
    const int n = int(in.size() / 4);
    std::vector<uint8_t> out(in.size());
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) {
            uint64_t v = 0;
            for (size_t b = 0; b < k.radius.size(); ++b)
                for (int j = -k.radius[b]; j <= k.radius[b]; ++j)
                    v += uint64_t(k.weight[b]) * in[size_t(std::clamp(i + j, 0, n - 1)) * 4 + size_t(c)];
            out[size_t(i) * 4 + size_t(c)] = uint8_t(std::min<uint64_t>((v + 32768) / 65536, 255));
        }
    return out;
}

const NestedBoxKernel kOverlay{{2, 3}, {12813, 209}};

TEST(NestedBoxFilter, MatchesTheDirectSumOnEveryKindOfLine)
{
    struct Case
    {
        const char* what;
        NestedBoxKernel kernel;
        int pixels;
    } cases[] = {
        {"the overlay's kernel", kOverlay, 64},
        {"a line shorter than the boxes", kOverlay, 3},
        {"a single pixel", kOverlay, 1},
        {"one box of radius 0", {{0}, {65536}}, 10},
        {"three boxes", {{1, 4, 9}, {8000, 3000, 1000}}, 40},
    };
    srand(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> in(size_t(c.pixels) * 4);
        for (uint8_t& v : in)
            v = uint8_t(rand() & 255);
        std::vector<uint8_t> out(in.size(), 0xEE);
        FilterLineWithNestedBoxes(c.kernel, in.data(), out.data(), size_t(c.pixels));
        EXPECT_EQ(out, Direct(c.kernel, in));
    }
}

TEST(NestedBoxFilter, FlatLinesStayAndAnImpulseSpreadsByTheWeights)
{
    for (int level : {0, 1, 128, 254, 255}) {
        std::vector<uint8_t> in(20 * 4, uint8_t(level)), out(in.size());
        FilterLineWithNestedBoxes(kOverlay, in.data(), out.data(), 20);
        EXPECT_EQ(out, in) << level;
    }
    // 255 in the red of pixel 10 only: 255 x (12813 + 209) / 65536 at the
    // centre and out to two pixels, 255 x 209 / 65536 at three, none beyond.
    std::vector<uint8_t> in(21 * 4, 0), out(in.size());
    in[10 * 4] = 255;
    FilterLineWithNestedBoxes(kOverlay, in.data(), out.data(), 21);
    const int inner = (255 * (12813 + 209) + 32768) / 65536; // 51
    const int outer = (255 * 209 + 32768) / 65536;           // 1
    for (int i = 0; i < 21; ++i) {
        const int d = std::abs(i - 10);
        EXPECT_EQ(out[size_t(i) * 4], d <= 2 ? inner : d == 3 ? outer : 0) << i;
        EXPECT_EQ(out[size_t(i) * 4 + 1], 0);
    }
}

} // namespace
