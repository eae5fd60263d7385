// The phase-vocoder stretch over one minute of stereo at 44.1 kHz, read from
// a WAV file, beside two programs that stretch the same file in the same run:
// the Rubber Band utility on its R2 engine and sox's tempo effect. Each
// reports "rtf", seconds of input per second of wall time. The peers also
// start a process and write their output (a few milliseconds).
//
// "x1.25" makes the output 1.25 times as long (our factor 0.8, input frames
// per output frame); "x0.8" makes it shorter (factor 1.25). The peers are
// installed for the benchmarks only: apt install rubberband-cli sox.

#include "audio/io/wave/wave_file.h"
#include "audio/stream/time_stretch.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

void Put32(std::FILE* f, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void Put16(std::FILE* f, uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// Music-like material: a moving chord, a little noise and a click every
// half second, so transients and tones both reach the stretch.
class Fixture
{
public:
    Fixture()
    {
        char pattern[] = "/tmp/klangor-stretch-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        input_ = folder_ + "/in.wav";
        std::FILE* f = std::fopen(input_.c_str(), "wb");
        if (!f)
            return;
        const uint32_t frames = kRate * kSeconds;
        const uint32_t bytes = frames * 4;
        std::fwrite("RIFF", 1, 4, f);
        Put32(f, 36 + bytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        Put32(f, 16);
        Put16(f, 1);
        Put16(f, 2);
        Put32(f, kRate);
        Put32(f, kRate * 4);
        Put16(f, 4);
        Put16(f, 16);
        std::fwrite("data", 1, 4, f);
        Put32(f, bytes);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> noise(-0.02, 0.02);
        std::vector<int16_t> block;
        block.reserve(2 * kRate);
        for (uint32_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            const double root = 220.0 * std::pow(2.0, double(int(t / 2) % 5) / 12.0);
            double v = 0.25 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t) +
                       0.1 * std::sin(2 * M_PI * root * 2.52 * t);
            if (i % (kRate / 2) < 200)
                v += 0.4 * std::exp(-double(i % (kRate / 2)) / 40.0);
            const double left = v + noise(rng);
            const double right = 0.8 * v + noise(rng);
            block.push_back(int16_t(std::lround(std::clamp(left, -1.0, 1.0) * 32000)));
            block.push_back(int16_t(std::lround(std::clamp(right, -1.0, 1.0) * 32000)));
            if (block.size() == block.capacity()) {
                std::fwrite(block.data(), 2, block.size(), f);
                block.clear();
            }
        }
        std::fwrite(block.data(), 2, block.size(), f);
        ready_ = std::fclose(f) == 0;
    }
    ~Fixture()
    {
        if (folder_.empty())
            return;
        std::remove(input_.c_str());
        std::remove((folder_ + "/out.wav").c_str());
        rmdir(folder_.c_str());
    }
    bool Ready() const { return ready_; }
    const std::string& Input() const { return input_; }
    std::string Output() const { return folder_ + "/out.wav"; }

private:
    std::string folder_;
    std::string input_;
    bool ready_ = false;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Runs a program from PATH with these arguments; false when it cannot start
// or fails.
bool Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(benchmark::State& state, int64_t runs)
{
    state.counters["rtf"] = benchmark::Counter(double(runs * kSeconds), benchmark::Counter::kIsRate);
}

// The argument is the output length in percent of the input's.
void BM_OurStretchOfAMinute(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    if (!fixture.Ready()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    const double factor = 100.0 / double(state.range(0));
    std::vector<float> block(8192 * 2);
    int64_t runs = 0;
    for (auto _ : state) {
        LSoundSource file;
        OpenWaveFile(file, fixture.Input().c_str());
        if (!file.Get()) {
            state.SkipWithError("cannot open the input file");
            return;
        }
        LSoundSource out;
        CreateTimeStretchSource(out, file, factor, 0);
        const int64_t length = out->GetLength();
        for (int64_t done = 0; done < length; done += 8192) {
            out->Read(block.data(), std::min<int64_t>(8192, length - done));
            benchmark::DoNotOptimize(block.data());
        }
        ++runs;
    }
    Report(state, runs);
}

void RunPeer(benchmark::State& state, const std::vector<std::string>& args, const char* missing)
{
    if (!TheFixture().Ready()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    int64_t runs = 0;
    for (auto _ : state) {
        if (!Run(args)) {
            state.SkipWithError(missing);
            return;
        }
        ++runs;
    }
    Report(state, runs);
}

void BM_RubberBandR2OfAMinute(benchmark::State& state)
{
    const std::string ratio = state.range(0) == 125 ? "1.25" : "0.8";
    const Fixture& f = TheFixture();
    RunPeer(state, {"rubberband", "-2", "-q", "-t", ratio, f.Input(), f.Output()},
            "rubberband failed or is missing (apt install rubberband-cli)");
}

void BM_SoxTempoOfAMinute(benchmark::State& state)
{
    // sox's tempo is a speed: 0.8 makes the output 1.25 times as long.
    const std::string tempo = state.range(0) == 125 ? "0.8" : "1.25";
    const Fixture& f = TheFixture();
    RunPeer(state, {"sox", "-q", f.Input(), f.Output(), "tempo", tempo}, "sox failed or is missing (apt install sox)");
}

BENCHMARK(BM_OurStretchOfAMinute)->Arg(125)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RubberBandR2OfAMinute)->Arg(125)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SoxTempoOfAMinute)->Arg(125)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
