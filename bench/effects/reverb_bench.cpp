// Real-time factor (seconds of audio per second) of both reverbs, stereo
// 44.1 kHz noise, beside sox's reverb in the same run. sox runs as a child
// process over its own white noise: its figure includes generating the noise,
// so the sox run without reverb is measured too.

#include "effects/processors/reverb.h"
#include "effects/processors/room_reverb.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <random>
#include <vector>

// Measures how fast two reverb streams and a child sox process get through stereo noise. Run pulls
// blocks from one long-lived stream, so its state carries over between iterations, while RunSox
// starts a whole new process on each iteration. To isolate sox's reverb, subtract times and not
// speeds: 100x with reverb and 300x without mean 0.3 s - 0.1 s = 0.2 s per 30 s, or 150x.
extern char** environ;

namespace {

constexpr int kRate = 44100;

class NoiseSource : public LSoundSourceBase
{
public:
    NoiseSource() : LSoundSourceBase(kRate, 2, 1.0f), table_(65536)
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (float& x : table_)
            x = d(rng);
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        // Two samples per frame, so the table repeats after 32768 frames, about 0.74 s. The mask
        // works because the table size is a power of two, and it also keeps negative positions in
        // range.
        const LSoundTime at = position_ * 2;
        for (LSoundTime i = 0; i < frames * 2; ++i)
            buffer[i] = table_[size_t((at + i) & 65535)];
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    // Practically endless, yet small enough that doubling a position within it for the sample
    // index does not overflow.
    LSoundTime GetLength() override { return INT64_MAX / 4; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime position_ = 0;
};

void Run(benchmark::State& state, LSoundSource stream)
{
    std::vector<float> block(2 * kStreamBlockFrames);
    for (auto _ : state) {
        stream->Read(block.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x real time"] = benchmark::Counter(
        double(state.iterations()) * kStreamBlockFrames / kRate, benchmark::Counter::kIsRate);
}

void BM_Reverb(benchmark::State& state)
{
    Run(state, LSoundSource(new ReverbStream(LSoundSource(new NoiseSource), 1000, 50, 0, 0)));
}
BENCHMARK(BM_Reverb)->UseRealTime();

void BM_RoomReverb(benchmark::State& state)
{
    RoomReverbSettings s;
    s.decay_ms = 1000;
    s.predelay_ms = 20;
    s.diffusion = 50;
    Run(state, LSoundSource(new RoomReverbStream(LSoundSource(new NoiseSource), s)));
}
BENCHMARK(BM_RoomReverb)->UseRealTime();

// sox over 30 s of its own stereo noise, with or without its reverb.
void RunSox(benchmark::State& state, bool reverb)
{
    // The first -n is the null input that synth fills, the second the null output. With no shell
    // in between, each argument is its own entry.
    std::vector<const char*> args = {"sox", "-q", "-r",    "44100", "-c",        "2",
                                     "-n",  "-n", "synth", "30",    "whitenoise"};
    if (reverb)
        args.insert(args.end(), {"reverb", "50", "50", "100"});
    // posix_spawnp finds the end of the list by this null, so it must come last.
    args.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "sox", nullptr, nullptr, const_cast<char* const*>(args.data()), environ) !=
            0) {
            state.SkipWithError("sox is not installed");
            return;
        }
        int status = 0;
        // Waiting puts the child's whole run inside the timed pass and reaps it. The exit code has
        // meaning only after a normal exit, hence the order of the tests.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) * 30.0, benchmark::Counter::kIsRate);
}

void BM_SoxReverb(benchmark::State& state)
{
    RunSox(state, true);
}
BENCHMARK(BM_SoxReverb)->UseRealTime()->Iterations(3);

void BM_SoxNoiseOnly(benchmark::State& state)
{
    RunSox(state, false);
}
BENCHMARK(BM_SoxNoiseOnly)->UseRealTime()->Iterations(3);

} // namespace
