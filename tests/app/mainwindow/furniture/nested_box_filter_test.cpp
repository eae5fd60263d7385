// The nested-box line filter against a direct weighted sum in which each box
// averages only the pixels of its window that lie inside the line, for the
// overlay's kernel (radii 2 and 3, per-pixel weights 12813 and 209) and others.

#include "app/mainwindow/furniture/nested_box_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Byte c of pixel i: per box the sum over the inside pixels times
// ((2r + 1) q) / count, all boxes added and rounded from 16-bit fixed point.
int DirectByte(const NestedBoxKernel& k, const std::vector<uint8_t>& in, int i, int c)
{
    const int n = int(in.size() / 4);
    int64_t acc = 0;
    for (size_t b = 0; b < k.radius.size(); ++b) {
        const int r = k.radius[b];
        const int lo = std::max(i - r, 0), hi = std::min(i + r, n - 1);
        int64_t sum = 0;
        for (int j = lo; j <= hi; ++j)
            sum += in[size_t(j) * 4 + size_t(c)];
        acc += sum * (int64_t(2 * r + 1) * k.weight[b] / (hi - lo + 1));
    }
    return int(std::min<int64_t>((acc + 32768) >> 16, 255));
}

std::vector<uint8_t> Direct(const NestedBoxKernel& k, const std::vector<uint8_t>& in, bool sharpen)
{
    std::vector<uint8_t> out(in.size());
    for (int i = 0; i < int(in.size() / 4); ++i)
        for (int c = 0; c < 4; ++c) {
            const int f = DirectByte(k, in, i, c);
            out[size_t(i) * 4 + size_t(c)] =
                uint8_t(sharpen ? std::clamp(2 * in[size_t(i) * 4 + size_t(c)] - f, 0, 255) : f);
        }
    return out;
}

const NestedBoxKernel kOverlay{{2, 3}, {12813, 209}};

std::vector<uint8_t> Filtered(LBoxFilterState& s, const std::vector<uint8_t>& in, bool sharpen)
{
    std::vector<uint8_t> out(in.size(), 0xEE);
    if (sharpen)
        s.Sharpen(in.data(), out.data(), in.size() / 4);
    else
        s.Blur(in.data(), out.data(), in.size() / 4);
    return out;
}

TEST(NestedBoxFilter, BlurAndSharpenMatchTheDirectSumOnEveryKindOfLine)
{
    struct Case
    {
        const char* what;
        NestedBoxKernel kernel;
        int pixels;
    } cases[] = {
        {"the overlay's kernel", kOverlay, 64},
        {"one pixel longer than the outer window", kOverlay, 8},
        {"as long as the outer window", kOverlay, 7},
        {"shorter than the outer window", kOverlay, 5},
        {"shorter than the inner window", kOverlay, 3},
        {"a single pixel", kOverlay, 1},
        {"one box of radius 0", {{0}, {65536}}, 10},
        {"three boxes", {{1, 4, 9}, {8000, 3000, 1000}}, 40},
        {"three boxes given out of order", {{9, 1, 4}, {1000, 8000, 3000}}, 25},
    };
    srand(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> in(size_t(c.pixels) * 4);
        for (uint8_t& v : in)
            v = uint8_t(rand() & 255);
        LBoxFilterState s = LBoxFilterState::FromKernel(c.kernel);
        NestedBoxKernel sorted = c.kernel;
        if (sorted.radius.front() > sorted.radius.back())
            sorted = {{1, 4, 9}, {8000, 3000, 1000}};
        EXPECT_EQ(Filtered(s, in, false), Direct(sorted, in, false));
        // The same state again, as the caller reuses it for every line.
        EXPECT_EQ(Filtered(s, in, true), Direct(sorted, in, true));
        std::vector<uint8_t> out(in.size());
        FilterLineWithNestedBoxes(c.kernel, in.data(), out.data(), size_t(c.pixels));
        EXPECT_EQ(out, Direct(sorted, in, false));
    }
}

TEST(NestedBoxFilter, FlatLinesPassUnchangedInsideAndAtTheEnds)
{
    LBoxFilterState s = LBoxFilterState::FromKernel(kOverlay);
    for (int pixels : {20, 7, 2}) {
        for (int level : {0, 1, 100, 128, 254, 255}) {
            const std::vector<uint8_t> in(size_t(pixels) * 4, uint8_t(level));
            EXPECT_EQ(Filtered(s, in, false), in) << level << " over " << pixels;
            EXPECT_EQ(Filtered(s, in, true), in) << level << " over " << pixels;
        }
    }
}

TEST(NestedBoxFilter, AStepEdgeIsAveragedOverTheInsidePixelsAndSharpenClamps)
{
    // 200 then 0: at pixel 0 the inner box holds 200, 200, 200 of its 5
    // places and the outer 200 x 3 + 0 of 7, so the line's end is not
    // darkened by pixels beyond it.
    std::vector<uint8_t> in(12 * 4, 0);
    for (int i = 0; i < 3; ++i)
        std::fill_n(in.begin() + i * 4, 4, uint8_t(200));
    LBoxFilterState s = LBoxFilterState::FromKernel(kOverlay);
    const std::vector<uint8_t> blur = Filtered(s, in, false), sharp = Filtered(s, in, true);
    EXPECT_EQ(blur, Direct(kOverlay, in, false));
    // Pixel 0: inner 600 x (5 x 12813 / 3) + outer 600 x (7 x 209 / 4), rounded.
    const int64_t acc0 = 600 * (5 * 12813 / 3) + 600 * (7 * 209 / 4);
    EXPECT_EQ(blur[0], uint8_t((acc0 + 32768) >> 16));
    EXPECT_EQ(blur[0], 199);
    EXPECT_EQ(sharp, Direct(kOverlay, in, true));
    EXPECT_EQ(sharp[4 * 4], 0) << "below 0 clamps";
    std::vector<uint8_t> bright(in.size(), 255);
    std::fill_n(bright.begin() + 5 * 4, 4, uint8_t(150));
    const std::vector<uint8_t> up = Filtered(s, bright, true);
    EXPECT_EQ(up[4 * 4], 255) << "above 255 clamps";
    EXPECT_LT(up[5 * 4], 150);
}

TEST(NestedBoxFilter, AnImpulseSpreadsByTheWeights)
{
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
