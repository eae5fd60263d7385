// Throughput of the pull resampler, 44.1 kHz to 48 kHz stereo, in output
// frames per second, so later changes to the inner loop can be compared.

#include "audio/stream/resample.h"
#include "audio/stream/sound_source.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// An endless stereo tone; cheap enough not to weigh on the measurement.
class ToneSource : public LSoundSourceBase
{
public:
    ToneSource() : LSoundSourceBase(44100, 2, 1.0f)
    {
        table_.resize(2 * 4410);
        for (size_t f = 0; f < 4410; ++f) {
            table_[2 * f] = 0.5f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(f) / 44100));
            table_[2 * f + 1] = -table_[2 * f];
        }
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const size_t i = size_t((position_ + f) % 4410);
            buffer[2 * f] = table_[2 * i];
            buffer[2 * f + 1] = table_[2 * i + 1];
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime position_ = 0;
};

void BM_Resample44100To48000Stereo(benchmark::State& state)
{
    LSoundSource resampled(new LResampleSource(LSoundSource(new ToneSource), 48000, 0));
    std::vector<float> block(2 * kStreamBlockFrames);
    for (auto _ : state) {
        resampled->Read(block.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * kStreamBlockFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample44100To48000Stereo);

} // namespace
