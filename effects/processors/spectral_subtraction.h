#pragma once

// The state the noise-reduction operations share: a frame length chosen from
// the sample rate, a Hamming window, work buffers, and two matrices over the
// bins up to 4000 Hz that spread a spectrum with auditory filters of shape
// (1 + a) e^-a and sharpen it with a centre-surround kernel. Frames need only
// two matrix-vector products once Init has built them.

#include "audio/stream/fft.h"
#include "audio/stream/sample_array.h"

#include <cstdint>
#include <vector>

class SpectralSubtractionState
{
public:
    SpectralSubtractionState() = default;
    SpectralSubtractionState(const SpectralSubtractionState&) = delete;
    SpectralSubtractionState& operator=(const SpectralSubtractionState&) = delete;
    ~SpectralSubtractionState() { Free(); }

    // Sets everything up for this rate and channel count, replacing every
    // array of an earlier call. False, with N left at 0 and nothing held,
    // when the rate is not positive or an array is refused.
    bool Init(int32_t rate, uint8_t channels);

    uint64_t N() const { return n_; }
    uint64_t LowBin() const { return lowBin_; }
    uint64_t M() const { return m_; }
    uint8_t Channels() const { return static_cast<uint8_t>(spectra_.size()); }

    const LFFT& Transform() const { return fft_; }
    float* Window() const { return window_.Get(); }
    float* Real() const { return real_.Get(); }
    float* Imaginary() const { return imag_.Get(); }
    float* Magnitudes() const { return magnitudes_.Get(); }
    // N/2 values each.
    double* Spectrum(uint8_t channel) const { return AsDouble(spectra_[channel]); }
    double* Excitation() const { return AsDouble(excitation_); }
    double* BinWeights() const { return AsDouble(weights_); }
    // M x M values, row = centre bin.
    double* Spreading() const { return AsDouble(spreading_); }
    double* Sharpening() const { return AsDouble(sharpening_); }

    // The frame length for a rate: L = rate / 10 (at most 8192), N the
    // smallest power 2^k, k >= 3, with 2^k >= L - L / 4. 0 for a rate <= 0.
    static uint64_t FrameOrder(int32_t rate);

private:
    void Free();
    static double* AsDouble(uint64_t* values) { return reinterpret_cast<double*>(values); }

    LFFT fft_;
    uint64_t n_ = 0;
    mutable LSampleArray window_;
    mutable LSampleArray real_;
    mutable LSampleArray imag_;
    std::vector<uint64_t*> spectra_;
    mutable LSampleArray magnitudes_;
    uint64_t* excitation_ = nullptr;
    uint64_t* weights_ = nullptr;
    uint64_t* spreading_ = nullptr;
    uint64_t* sharpening_ = nullptr;
    uint64_t lowBin_ = 0;
    uint64_t m_ = 0;
};
