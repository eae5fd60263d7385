// Each level method over 30 s of stereo from a float WAV, beside the outside
// tools that measure the same file in the same run: sox's stats (peak and
// RMS) and ffmpeg's ebur128 filter (integrated loudness). Both sides open and
// decode the file, so the figures compare whole measurements (wall time: the
// tools run as child processes).

#include "audio/io/open/open_sound_file.h"
#include "effects/processors/level_measure.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A tone with noise and a swell, made once per run by sox.
const std::string& Fixture()
{
    static const std::string path = [] {
        const std::string p = "/tmp/klangor-level-bench-" + std::to_string(getpid()) + ".wav";
        const std::string cmd = "sox -n -r 44100 -c 2 -e floating-point -b 32 \"" + p +
                                "\" synth 30 sine 440 synth 30 pinknoise mix fade q 2 30 3 vol 0.4 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            return std::string();
        std::atexit([] { unlink(Fixture().c_str()); });
        return p;
    }();
    return path;
}

void RealTime(benchmark::State& state)
{
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) * 30.0, benchmark::Counter::kIsRate);
}

void BM_MeasureStreamLevel(benchmark::State& state)
{
    const std::string& path = Fixture();
    if (path.empty()) {
        state.SkipWithError("sox could not make the fixture");
        return;
    }
    const int method = int(state.range(0));
    const int64_t window = 50;
    for (auto _ : state) {
        LNullTaskContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        if (OpenSoundFile(s, path.c_str(), &ctx, true, nullptr) != kOpenDone) {
            state.SkipWithError("open failed");
            return;
        }
        float level = 0.0f;
        MeasureStreamLevel(nullptr, &s, &level, method, "Finding Peak", &window, 0.95f);
        benchmark::DoNotOptimize(level);
    }
    state.SetLabel(LevelMethodName(method));
    RealTime(state);
}
BENCHMARK(BM_MeasureStreamLevel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunTool(benchmark::State& state, const std::string& command)
{
    const std::string& path = Fixture();
    if (path.empty()) {
        state.SkipWithError("sox could not make the fixture");
        return;
    }
    const std::string line = command + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(line.c_str()) != 0) {
            state.SkipWithError(command.c_str());
            return;
        }
    }
    RealTime(state);
}

// Peak and RMS (and more) of every channel.
void BM_SoxStats(benchmark::State& state)
{
    RunTool(state, "sox \"" + Fixture() + "\" -n stats");
}
BENCHMARK(BM_SoxStats)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gated integrated loudness after the two-stage weighting.
void BM_FfmpegEbur128(benchmark::State& state)
{
    RunTool(state, "ffmpeg -nostdin -nostats -i \"" + Fixture() + "\" -af ebur128 -f null -");
}
BENCHMARK(BM_FfmpegEbur128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
