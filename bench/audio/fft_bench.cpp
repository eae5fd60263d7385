// Our FFT beside FFTW's single-precision plans of the same sizes in the same
// run, on every path ours has (the widest the processor runs, the 4-wide one,
// the plain oracle), so a change to the inner loops shows where it lands.
// The argument is the order: 2^order complex points, forward.

#include "audio/stream/fft.h"

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <cstdlib>

namespace {

struct Arrays
{
    explicit Arrays(size_t n)
        : re(static_cast<float*>(std::aligned_alloc(32, n * sizeof(float)))),
          im(static_cast<float*>(std::aligned_alloc(32, n * sizeof(float))))
    {
        for (size_t i = 0; i < n; ++i) {
            re[i] = float(std::sin(0.01 * double(i)));
            im[i] = float(std::cos(0.003 * double(i)));
        }
    }
    ~Arrays()
    {
        std::free(re);
        std::free(im);
    }
    float* re;
    float* im;
};

void RunOurs(benchmark::State& state, LFFTPath path, bool plain)
{
    const LFFTPath saved = LFFT::ActivePath();
    if (!LFFT::UsePath(path)) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    const auto order = uint64_t(state.range(0));
    LFFT fft;
    fft.Init(order);
    Arrays a(size_t{1} << order);
    for (auto _ : state) {
        if (plain)
            fft.ForwardPlain(a.re, a.im);
        else
            fft.Forward(a.re, a.im);
        benchmark::DoNotOptimize(a.re);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    LFFT::UsePath(saved);
}

void BM_LfftForward(benchmark::State& state)
{
    RunOurs(state, LFFTPath::kAVX2, false);
}

void BM_LfftForwardFourWide(benchmark::State& state)
{
    RunOurs(state, LFFTPath::kSSE, false);
}

void BM_LfftForwardPlain(benchmark::State& state)
{
    RunOurs(state, LFFTPath::kPlain, true);
}

// FFTW's split-array guru interface matches our layout (separate re and im).
void BM_FftwForward(benchmark::State& state)
{
    const int n = 1 << state.range(0);
    float* re = fftwf_alloc_real(size_t(n));
    float* im = fftwf_alloc_real(size_t(n));
    fftwf_iodim dim{n, 1, 1};
    fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        re[i] = float(std::sin(0.01 * i));
        im[i] = float(std::cos(0.003 * i));
    }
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

// FFTW's own favourite layout (interleaved complex), for the fastest figure
// it has at each size.
void BM_FftwForwardInterleaved(benchmark::State& state)
{
    const int n = 1 << state.range(0);
    fftwf_complex* io = fftwf_alloc_complex(size_t(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, io, io, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        io[i][0] = float(std::sin(0.01 * i));
        io[i][1] = float(std::cos(0.003 * i));
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(io);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(io);
}

#define FFT_ORDERS DenseRange(8, 16, 2)
BENCHMARK(BM_LfftForward)->FFT_ORDERS;
BENCHMARK(BM_FftwForward)->FFT_ORDERS;
BENCHMARK(BM_FftwForwardInterleaved)->FFT_ORDERS;
BENCHMARK(BM_LfftForwardFourWide)->FFT_ORDERS;
BENCHMARK(BM_LfftForwardPlain)->FFT_ORDERS;

} // namespace
