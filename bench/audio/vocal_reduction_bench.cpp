// Real-time factor of the vocal reduction at 44.1 kHz stereo (seconds of
// audio produced per second of work, as the "rtf" counter).

#include "audio/stream/vocal_reduction.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A centred tone over a side tone; cheap next to the transforms.
class MixSource : public LSoundSourceBase
{
public:
    MixSource() : LSoundSourceBase(44100, 2, 1.0f) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const double t = double(position_ + f) / 44100.0;
            const float centre = float(0.3 * std::sin(2 * M_PI * 1000 * t));
            buffer[2 * f] = centre + float(0.3 * std::sin(2 * M_PI * 700 * t));
            buffer[2 * f + 1] = centre;
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

void BM_VocalReduction(benchmark::State& state)
{
    LSoundSource out;
    CreateVocalReductionSource(out, LSoundSource(new MixSource), VocalReductionSettings{});
    std::vector<float> block(8192 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        out->Read(block.data(), 8192);
        benchmark::DoNotOptimize(block.data());
        frames += 8192;
    }
    state.counters["rtf"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VocalReduction)->Unit(benchmark::kMillisecond);

} // namespace
