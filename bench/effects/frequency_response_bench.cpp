// The 4095-tap response filter per channel at 44.1 kHz beside its peers in the
// same run: a direct convolution with the same kernel and FFTW's overlap-save
// (which pays with 8192 frames of latency). The restart benchmarks measure
// what a preview pays after an edit: kernel design and priming, beside FFTW
// designing the same kernel.

#include "effects/processors/frequency_response.h"

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr LSoundTime kBlock = 8192;

// Endless noise, cheap enough not to weigh on the measurement.
class NoiseSource : public LSoundSourceBase
{
public:
    explicit NoiseSource(uint8_t channels = 1) : LSoundSourceBase(kRate, channels, 1.0f), table_(65536)
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& x : table_)
            x = d(rng);
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        const LSoundTime samples = frames * GetChannels();
        const LSoundTime at = position_ * GetChannels();
        for (LSoundTime i = 0; i < samples; ++i)
            buffer[i] = table_[size_t((at + i) & 65535)];
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime position_ = 0;
};

// A telephone-like band with a soft slope: a kernel with energy everywhere.
LFrequencyResponseProcess& Curve()
{
    static LFrequencyResponseProcess p;
    for (int k = 0; k < kResponseBins; ++k)
        p.gains[k] = 100.0 / (1.0 + std::pow((k - 150.0) / 120.0, 2));
    return p;
}

void RealTime(benchmark::State& state)
{
    const double seconds = double(state.iterations()) * kBlock / kRate;
    state.counters["x real time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_ResponseStreamPerChannel(benchmark::State& state)
{
    LSoundSource out;
    Curve().CreateStream(out, LSoundSource(new NoiseSource));
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        out->Read(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    RealTime(state);
}
BENCHMARK(BM_ResponseStreamPerChannel);

// y[n] = sum of h[t] x[n - t] over 4095 taps, four lanes the compiler can keep in registers.
void BM_DirectConvolutionPerChannel(benchmark::State& state)
{
    const std::vector<float> kernel = DesignResponseKernel(Curve().gains.data());
    std::vector<float> reversed(kernel.rbegin(), kernel.rend());
    reversed.push_back(0.0f); // 4096, a multiple of four
    NoiseSource source;
    std::vector<float> history(kBlock + 4096, 0.0f);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        std::copy(history.end() - 4096, history.end(), history.begin());
        source.Read(history.data() + 4096, kBlock);
        for (LSoundTime n = 0; n < kBlock; ++n) {
            const float* x = history.data() + n + 1;
            float s[4] = {};
            for (int t = 0; t < 4096; t += 4)
                for (int l = 0; l < 4; ++l)
                    s[l] += reversed[t + l] * x[t + l];
            block[n] = (s[0] + s[1]) + (s[2] + s[3]);
        }
        benchmark::DoNotOptimize(block.data());
    }
    RealTime(state);
}
BENCHMARK(BM_DirectConvolutionPerChannel);

// Overlap-save with 16384-point real transforms: 8192 new frames a block.
void BM_FftwOverlapSavePerChannel(benchmark::State& state)
{
    constexpr int n = 16384;
    const std::vector<float> kernel = DesignResponseKernel(Curve().gains.data());
    float* time = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    fftwf_complex* h = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, time, spectrum, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_MEASURE);
    std::fill(time, time + n, 0.0f);
    std::copy(kernel.begin(), kernel.end(), time);
    fftwf_execute(forward);
    for (int k = 0; k <= n / 2; ++k) {
        h[k][0] = spectrum[k][0];
        h[k][1] = spectrum[k][1];
    }
    NoiseSource source;
    std::vector<float> input(n, 0.0f);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        std::copy(input.begin() + kBlock, input.end(), input.begin());
        source.Read(input.data() + (n - kBlock), kBlock);
        std::copy(input.begin(), input.end(), time);
        fftwf_execute(forward);
        for (int k = 0; k <= n / 2; ++k) {
            const float re = spectrum[k][0] * h[k][0] - spectrum[k][1] * h[k][1];
            const float im = spectrum[k][0] * h[k][1] + spectrum[k][1] * h[k][0];
            spectrum[k][0] = re / n;
            spectrum[k][1] = im / n;
        }
        fftwf_execute(inverse);
        std::copy(time + (n - kBlock), time + n, block.begin());
        benchmark::DoNotOptimize(block.data());
    }
    RealTime(state);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(time);
    fftwf_free(spectrum);
    fftwf_free(h);
}
BENCHMARK(BM_FftwOverlapSavePerChannel);

// A preview's restart: design, read 10240 frames ahead and prime, per channel count.
void BM_DesignAndPrime(benchmark::State& state)
{
    LSoundSource input(new NoiseSource(uint8_t(state.range(0))));
    for (auto _ : state) {
        LSoundSource out;
        Curve().CreateStream(out, input);
        benchmark::DoNotOptimize(out.Get());
    }
}
BENCHMARK(BM_DesignAndPrime)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_KernelDesign(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<float> kernel = DesignResponseKernel(Curve().gains.data());
        benchmark::DoNotOptimize(kernel.data());
    }
}
BENCHMARK(BM_KernelDesign)->Unit(benchmark::kMicrosecond);

// The same kernel from FFTW's real inverse transform of the 4096-point spectrum.
void BM_FftwKernelDesign(benchmark::State& state)
{
    constexpr int n = 4096;
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    float* time = fftwf_alloc_real(n);
    fftwf_plan plan = fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_MEASURE);
    const auto& gains = Curve().gains;
    std::vector<float> kernel(kResponseTaps);
    for (auto _ : state) {
        for (int k = 0; k < n / 2; ++k) {
            spectrum[k][0] = float(gains[k]);
            spectrum[k][1] = 0.0f;
        }
        spectrum[n / 2][0] = float(gains[n / 2 - 1]);
        spectrum[n / 2][1] = 0.0f;
        fftwf_execute(plan);
        for (int j = 0; j < kResponseTaps; ++j)
            kernel[j] = time[(n / 2 + 1 + j) % n] / 100.0f / n;
        benchmark::DoNotOptimize(kernel.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(time);
}
BENCHMARK(BM_FftwKernelDesign)->Unit(benchmark::kMicrosecond);

} // namespace
