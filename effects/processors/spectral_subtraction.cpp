/*
 * Sets up and tears down the buffers and matrices that noise reduction works with. Init releases
 * the results of an earlier call, takes the transform order from FrameOrder, allocates everything
 * and only then fills the tables. The frame figures are stored last, so N, LowBin and M stay 0 on
 * each path that returns false.
 */
#include "effects/processors/spectral_subtraction.h"

#include "audio/stream/fft_buffer.h"
#include "audio/stream/spectral_frames.h"

#include <algorithm>
#include <cmath>

uint64_t SpectralSubtractionState::FrameOrder(int32_t rate)
{
    if (rate <= 0)
        return 0;
    const uint64_t l = std::min<uint64_t>(static_cast<uint64_t>(rate) / 10, 8192);
    // The result is the exponent, not the length. At 44100 Hz, l is 4410 and the target 3308, so
    // the loop ends at k = 12, a 4096-point frame; the cap on l keeps k at 13 or below.
    const uint64_t target = l - l / 4;
    uint64_t k = 3;
    while ((uint64_t{1} << k) < target)
        ++k;
    return k;
}

void SpectralSubtractionState::Free()
{
    fft_.Free();
    window_.Free();
    real_.Free();
    imag_.Free();
    magnitudes_.Free();
    for (uint64_t* spectrum : spectra_)
        FreeU64Array(spectrum);
    spectra_.clear();
    for (uint64_t** array : {&excitation_, &weights_, &spreading_, &sharpening_}) {
        FreeU64Array(*array);
        *array = nullptr;
    }
    n_ = lowBin_ = m_ = 0;
}

bool SpectralSubtractionState::Init(int32_t rate, uint8_t channels)
{
    Free();
    const uint64_t order = FrameOrder(rate);
    if (order == 0 || !fft_.Init(order))
        return false;
    const uint64_t n = uint64_t{1} << order;
    const uint64_t half = n / 2;
    // Bins up to 4000 Hz, rounded to the nearest: 372 at 44100 Hz. Low rates are held to half,
    // because the matrix loops index freq and band up to m.
    const uint64_t m = std::min<uint64_t>(half, static_cast<uint64_t>(4000.0 * n / rate + 0.5));

    bool ok = window_.TryAllocate(n) && real_.TryAllocate(n) && imag_.TryAllocate(n) &&
              magnitudes_.TryAllocate(half) && ReallocateU64Array(excitation_, half) &&
              ReallocateU64Array(weights_, half) && ReallocateU64Array(spreading_, m * m) &&
              ReallocateU64Array(sharpening_, m * m);
    for (uint8_t c = 0; ok && c < channels; ++c) {
        spectra_.push_back(AllocateU64Array(half));
        ok = spectra_.back() != nullptr;
    }
    if (!ok) {
        Free();
        return false;
    }

    const std::vector<float> hamming = MakeHammingWindow(n);
    std::copy(hamming.begin(), hamming.end(), window_.Get());
    std::fill(real_.Get(), real_.Get() + n, 0.0f);
    std::fill(imag_.Get(), imag_.Get() + n, 0.0f);
    std::fill(magnitudes_.Get(), magnitudes_.Get() + half, 0.0f);
    std::fill(Excitation(), Excitation() + half, 0.0);
    std::fill(BinWeights(), BinWeights() + half, 1.0);
    for (uint64_t* spectrum : spectra_)
        std::fill(AsDouble(spectrum), AsDouble(spectrum) + half, 0.0);

    std::vector<double> freq(half), band(half);
    for (uint64_t b = 0; b < half; ++b) {
        freq[b] = static_cast<double>(b) * rate / static_cast<double>(n);
        band[b] = (6.23e-6 * freq[b] + 0.09339) * freq[b] + 28.52;
    }
    double* spread = Spreading();
    double* sharp = Sharpening();
    for (uint64_t j = 0; j < m; ++j) {
        for (uint64_t i = 0; i < m; ++i) {
            // Row j takes its width from the centre bin, so the matrices are not symmetric. On the
            // diagonal spread is 1 and sharp about 0.2; sharp turns negative once |z| passes about
            // 1.36.
            const double a = 4.0 * std::fabs(freq[i] - freq[j]) / band[j];
            spread[j * m + i] = (1.0 + a) * std::exp(-a);
            const double z = (freq[i] - freq[j]) / (band[j] / 2.7191);
            sharp[j * m + i] = 0.3989 * (std::exp(-z * z / 2.0) - 0.5 * std::exp(-z * z / 8.0));
        }
    }

    n_ = n;
    lowBin_ = static_cast<uint64_t>(200.0 * n / rate + 0.5);
    m_ = m;
    return true;
}
