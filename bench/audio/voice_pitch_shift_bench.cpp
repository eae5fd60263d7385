// Real-time factor of the voice pitch shift at 44.1 kHz stereo (seconds of
// audio produced per second of work, as the "rtf" counter), with and without
// formant preservation.

#include "audio/stream/voice_pitch_shift.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// An endless stereo voice-like tone: a 140 Hz buzz with harmonics.
class BuzzSource : public LSoundSourceBase
{
public:
    BuzzSource() : LSoundSourceBase(44100, 2, 1.0f) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const double t = double(position_ + f) / 44100.0;
            double v = 0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin(2 * M_PI * 140 * h * t) / h;
            buffer[2 * f] = float(0.2 * v);
            buffer[2 * f + 1] = float(0.15 * v);
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

void BM_VoicePitchShift(benchmark::State& state)
{
    VoicePitchShifterProcess p;
    p.ratio = 1.25;
    p.preserve_formants = static_cast<uint8_t>(state.range(0));
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new BuzzSource));
    std::vector<float> block(8192 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        out->Read(block.data(), 8192);
        benchmark::DoNotOptimize(block.data());
        frames += 8192;
    }
    state.counters["rtf"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoicePitchShift)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
