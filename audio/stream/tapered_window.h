#pragma once

// A tapered analysis window: 1 in the middle, raised-cosine ramps
// (cos(2 pi k / m + pi) + 1) / 2 with m = n - trunc(n / 2) over its first and
// last m / 2 samples. Power-of-two lengths from 32 to 32768 are built once
// per process and shared; other lengths once per window object.

#include <cstdint>
#include <memory>
#include <vector>

class LTaperedWindow
{
public:
    void Init(uint64_t n);
    // out[i] = in[i] x w[i] for the window's n samples.
    void Apply(const float* in, double* out) const;
    void Free();

    uint64_t Size() const { return w_ ? w_->size() : 0; }
    double operator[](uint64_t i) const { return (*w_)[i]; }

private:
    std::shared_ptr<const std::vector<double>> w_;
};
