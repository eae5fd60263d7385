// Real-time factor of the phase-vocoder time stretch at 44.1 kHz stereo
// (seconds of audio produced per second of work, as the "rtf" counter), and
// the memory the granular speed stream keeps over an hour of 7x play.

#include "audio/stream/speed_source.h"
#include "audio/stream/time_stretch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// An endless stereo chord; cheap next to the stretch itself.
class ChordSource : public LSoundSourceBase
{
public:
    ChordSource() : LSoundSourceBase(44100, 2, 1.0f) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const double t = double(position_ + f) / 44100.0;
            const float v = float(0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 1330 * t));
            buffer[2 * f] = v;
            buffer[2 * f + 1] = -v;
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

void BM_TimeStretch(benchmark::State& state)
{
    const double factor = double(state.range(0)) / 100.0;
    LSoundSource out;
    CreateTimeStretchSource(out, LSoundSource(new ChordSource), factor, 0);
    std::vector<float> block(8192 * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        out->Read(block.data(), 8192);
        benchmark::DoNotOptimize(block.data());
        frames += 8192;
    }
    state.counters["rtf"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimeStretch)->Arg(50)->Arg(125)->Arg(200)->Unit(benchmark::kMillisecond);

// An hour of fast forward: the history must stay bounded.
void BM_GranularHourAt7x(benchmark::State& state)
{
    for (auto _ : state) {
        GranularSpeedProcess p;
        p.start_speed = 7.0;
        p.target_speed = 7.0;
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new ChordSource));
        auto* g = static_cast<LGranularSpeedSource*>(out.Get());
        std::vector<float> block(8192 * 2);
        for (int64_t done = 0; done < 3600LL * 44100; done += 8192)
            out->Read(block.data(), 8192);
        state.counters["history_entries"] = double(g->HistoryEntries());
        state.counters["history_bytes"] = double(g->HistoryEntries() * 16);
    }
}
BENCHMARK(BM_GranularHourAt7x)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
