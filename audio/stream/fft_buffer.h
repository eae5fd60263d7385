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
    // real[i] = samples[i] * window[i] over n consecutive mono samples; imag
    // cleared. Does nothing when either buffer is missing.
    static void LoadWindowed(float* re, float* im, const float* samples, uint64_t n, const float* window);

    std::vector<float> real;
    std::vector<float> imag;
};

// The Hamming window of n points, w[i] = 0.54 - 0.46 cos(2 pi i / n): the
// periodic form, as the spectral analyses expect.
std::vector<float> MakeHammingWindow(uint64_t n);

// The periodic Hann window of n points, w[i] = (1 - cos(2 pi i / n)) / 2:
// its squares at half-frame overlap sum to a constant, as resynthesis needs.
std::vector<float> CreateHannWindow(uint64_t n);
