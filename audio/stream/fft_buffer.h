#pragma once

// A pair of float arrays {real, imaginary} that one FFT works on in place.

#include <cstdint>
#include <vector>

class LFFTBuffer
{
public:
    explicit LFFTBuffer(uint64_t n = 0) : real(n, 0.0f), imag(n, 0.0f) {}

    // real[i] = channel `channel` of interleaved frame i times window[i], for
    // i < n; imag[0 .. n) cleared. frames advance by `stride` floats.
    static void LoadWindowedChannel(float* re, float* im, const float* frames, uint64_t n,
                                    const float* window, int stride, int channel);
    void LoadWindowedChannel(const float* frames, uint64_t n, const float* window, int stride, int channel)
    {
        LoadWindowedChannel(real.data(), imag.data(), frames, n, window, stride, channel);
    }

    std::vector<float> real;
    std::vector<float> imag;
};
