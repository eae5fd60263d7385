#include "app/mainwindow/furniture/nested_box_filter.h"

#include <algorithm>
#include <numeric>

namespace {

// One position's output from the running sums and the boxes' weights.
template <bool Sharpen>
inline void Emit(const LBoxFilterState& s, const int32_t* weight, const uint8_t* in, uint8_t* out)
{
    for (int c = 0; c < 4; ++c) {
        uint32_t acc = 0;
        for (int k = 0; k < s.n; ++k)
            acc += s.sums[k][c] * uint32_t(weight[k]);
        // Rounded, not truncated: the post-creation kernel's weights total
        // 65528, and truncating would darken every flat area by one step.
        const int32_t f = int32_t(std::min<uint32_t>((acc + 32768u) >> 16, 255u));
        if (Sharpen)
            out[c] = uint8_t(std::clamp(2 * int32_t(in[c]) - f, 0, 255));
        else
            out[c] = uint8_t(f);
    }
}

template <bool Sharpen>
void FilterLine(LBoxFilterState& s, const uint8_t* in, uint8_t* out, size_t pixels)
{
    if (pixels == 0 || s.n < 1 || s.n > LBoxFilterState::kCapacity)
        return;
    const int32_t N = int32_t(pixels);
    const int outer = s.n - 1;
    for (int k = 0; k < s.n; ++k) {
        std::fill_n(s.sums[k], 4, 0u);
        s.left[k] = -s.r[k] - 1;
        s.right[k] = s.r[k] - 1;
    }
    auto add = [&](int k, int32_t p) {
        for (int c = 0; c < 4; ++c)
            s.sums[k][c] += in[size_t(p) * 4 + size_t(c)];
    };
    auto sub = [&](int k, int32_t p) {
        for (int c = 0; c < 4; ++c)
            s.sums[k][c] -= in[size_t(p) * 4 + size_t(c)];
    };
    // The windows of position -1: the outermost box first, inwards while a box reaches the pixel.
    for (int32_t p = 0; p <= std::min(N - 1, s.r[outer] - 1); ++p)
        for (int k = outer; k >= 0 && s.right[k] >= p; --k)
            add(k, p);

    // One step of the windows; the nesting lets both walks stop at the first
    // box that does not reach its pixel.
    auto slide = [&] {
        for (int k = 0; k < s.n && s.left[k] >= 0; ++k)
            sub(k, s.left[k]);
        for (int k = 0; k < s.n; ++k) {
            ++s.left[k];
            ++s.right[k];
        }
        for (int k = 0; k < s.n && s.right[k] < N; ++k)
            add(k, s.right[k]);
    };
    int32_t clipped[LBoxFilterState::kCapacity];
    // A clipped box's weight grows so that it averages only the pixels inside the line.
    auto clippedStep = [&](int32_t x) {
        slide();
        for (int k = 0; k < s.n; ++k) {
            const int32_t count = std::min(s.right[k], N - 1) + 1 - std::max(s.left[k], 0);
            clipped[k] = count > 0 ? int32_t((s.right[k] + 1 - s.left[k]) * int64_t(s.q[k]) / count) : 0;
        }
        Emit<Sharpen>(s, clipped, in + size_t(x) * 4, out + size_t(x) * 4);
    };

    const int32_t R = s.r[outer];
    if (2 * R + 1 >= N) {
        // Every position has a window sticking out on one side or both.
        for (int32_t x = 0; x < N; ++x)
            clippedStep(x);
        return;
    }
    int32_t whole[LBoxFilterState::kCapacity];
    for (int k = 0; k < s.n; ++k)
        whole[k] = int32_t(s.q[k]);
    int32_t x = 0;
    for (; x < R; ++x)
        clippedStep(x);
    for (; x < N - R; ++x) {
        slide();
        Emit<Sharpen>(s, whole, in + size_t(x) * 4, out + size_t(x) * 4);
    }
    for (; x < N; ++x)
        clippedStep(x);
}

} // namespace

void LBoxFilterState::Blur(const uint8_t* in, uint8_t* out, size_t pixels)
{
    FilterLine<false>(*this, in, out, pixels);
}

void LBoxFilterState::Sharpen(const uint8_t* in, uint8_t* out, size_t pixels)
{
    FilterLine<true>(*this, in, out, pixels);
}

LBoxFilterState LBoxFilterState::FromKernel(const NestedBoxKernel& kernel)
{
    LBoxFilterState s;
    const size_t boxes = std::min({kernel.radius.size(), kernel.weight.size(), size_t(kCapacity)});
    int order[kCapacity];
    std::iota(order, order + boxes, 0);
    std::stable_sort(order, order + boxes, [&](int a, int b) { return kernel.radius[size_t(a)] < kernel.radius[size_t(b)]; });
    s.n = int32_t(boxes);
    for (size_t k = 0; k < boxes; ++k) {
        s.r[k] = std::max(kernel.radius[size_t(order[k])], 0);
        s.q[k] = kernel.weight[size_t(order[k])];
        s.W[k] = int32_t(int64_t(s.q[k]) * (2 * s.r[k] + 1));
    }
    return s;
}

void FilterLineWithNestedBoxes(const NestedBoxKernel& kernel, const uint8_t* in, uint8_t* out, size_t pixels)
{
    LBoxFilterState s = LBoxFilterState::FromKernel(kernel);
    s.Blur(in, out, pixels);
}
