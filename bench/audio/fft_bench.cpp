// Our 4096-point FFT beside FFTW's single-precision one in the same run, so a
// change to the inner loops shows how far from the reference it lands.

#include "audio/stream/fft.h"

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kOrder = 12;
constexpr int kSize = 1 << kOrder;

void Fill(float* re, float* im)
{
    for (int i = 0; i < kSize; ++i) {
        re[i] = float(std::sin(0.01 * i));
        im[i] = float(std::cos(0.003 * i));
    }
}

void BM_LfftForward4096(benchmark::State& state)
{
    LFFT fft;
    fft.Init(kOrder);
    auto* re = static_cast<float*>(std::aligned_alloc(16, kSize * sizeof(float)));
    auto* im = static_cast<float*>(std::aligned_alloc(16, kSize * sizeof(float)));
    Fill(re, im);
    for (auto _ : state) {
        fft.Forward(re, im);
        benchmark::DoNotOptimize(re);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    std::free(re);
    std::free(im);
}
BENCHMARK(BM_LfftForward4096);

void BM_LfftForwardPlain4096(benchmark::State& state)
{
    LFFT fft;
    fft.Init(kOrder);
    auto* re = static_cast<float*>(std::aligned_alloc(16, kSize * sizeof(float)));
    auto* im = static_cast<float*>(std::aligned_alloc(16, kSize * sizeof(float)));
    Fill(re, im);
    for (auto _ : state) {
        fft.ForwardPlain(re, im);
        benchmark::DoNotOptimize(re);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    std::free(re);
    std::free(im);
}
BENCHMARK(BM_LfftForwardPlain4096);

// FFTW's split-array guru interface matches our layout (separate re and im).
void BM_FftwForward4096(benchmark::State& state)
{
    float* re = fftwf_alloc_real(kSize);
    float* im = fftwf_alloc_real(kSize);
    fftwf_iodim dim{kSize, 1, 1};
    fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_MEASURE);
    Fill(re, im);
    for (auto _ : state) {
        fftwf_execute_split_dft(plan, re, im, re, im);
        benchmark::DoNotOptimize(re);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(re);
    fftwf_free(im);
}
BENCHMARK(BM_FftwForward4096);

} // namespace
