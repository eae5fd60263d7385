// Real-time factor (seconds of audio per second) of the reverb reducer, the
// click remover and the de-esser on 44.1 kHz stereo, beside ffmpeg's
// nearest filters in the same run (afftdn, adeclick, deesser). ffmpeg runs as
// a child process over its own generated noise, so its run without a filter
// is measured too. The reverb reducer also reports its peak resident memory
// for one minute of sound.

#include "audio/stream/sound_sink.h"
#include "effects/processors/click_removal.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/spectral_dereverb.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Times three restoration processors on synthetic noise bursts and ffmpeg filters on noise that
// ffmpeg generates. The reverb reducer runs from source to sink over a finite minute, so each
// iteration is a complete job with its own memory reading. The click remover and de-esser are
// pulled block by block from a practically endless source, keeping their state between iterations.
// RunFfmpeg spawns one process per iteration and takes a null filter for the baseline.
extern char** environ;

namespace {

constexpr int kRate = 44100;

// Stereo noise in bursts with decaying tails, from a fixed table.
class RoomNoiseSource : public LSoundSourceBase
{
public:
    explicit RoomNoiseSource(LSoundTime length)
        : LSoundSourceBase(kRate, 2, 1.0f), table_(65536), length_(length)
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (float& x : table_)
            x = d(rng);
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const LSoundTime at = position_ + f;
            // A new burst starts every 22050 frames, half a second.
            const LSoundTime t = at % (kRate / 2);
            // The range test comes first, so t is not used for positions outside the sound. The
            // burst lasts 1764 frames (40 ms) at full gain. The tail is scaled by 0.1 and falls 60
            // dB in 0.6 s, as exp(-6.9) is about 0.001. Its time counts from the start of the
            // burst, so it begins near 0.063 and ends near 0.0003.
            const float g = at < 0 || at >= length_ ? 0.0f
                            : t < kRate / 25        ? 1.0f
                                                    : 0.1f * std::exp(-6.9f * float(t) / (0.6f * kRate));
            for (int c = 0; c < 2; ++c)
                buffer[f * 2 + c] = g * table_[size_t((at * 2 + c) & 65535)];
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime length_;
    LSoundTime position_ = 0;
};

// Discards the samples but marks the buffer pointer as used. The frame count it advances is
// inherited from the base class.
class CountingSink : public LSoundSinkBase
{
public:
    CountingSink() : LSoundSinkBase(kRate, 2) {}
    void Write(const float* buffer, LSoundTime frames) override
    {
        benchmark::DoNotOptimize(buffer);
        frames_written_ += frames;
    }
};

// Peak resident set since the last reset, in MiB.
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel reports this line in kB. stod skips the leading blanks and stops at the unit, so
    // "51200 kB" gives 50. Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeakResident()
{
    // Writing 5 makes Linux lower the peak mark to the current resident size. The temporary stream
    // closes at the end of the statement, which flushes the write. A failed write goes unnoticed,
    // and the peak then still covers the process's earlier life.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Dereverb(benchmark::State& state)
{
    const LSoundTime frames = 60 * kRate;
    double peak = 0;
    for (auto _ : state) {
        // Resetting before the objects are made lets the peak include them. The figure covers the
        // whole process, so memory already resident at this point counts as well.
        ResetPeakResident();
        LSoundSource in(new RoomNoiseSource(frames));
        LSoundSink out(new CountingSink);
        LSpectralDereverb d(&in, &out, 1.0f);
        if (d.Run(nullptr) != 0) {
            state.SkipWithError("the reverb reducer failed");
            return;
        }
        // Keeps the worst pass, not the last one.
        peak = std::max(peak, PeakResidentMiB());
    }
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) * 60.0, benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peak;
}
BENCHMARK(BM_Dereverb)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The caller builds the stream before the loop, so only reading is timed. It is never rewound, so
// the source must outlast all the iterations.
void RunStream(benchmark::State& state, LSoundSource stream)
{
    std::vector<float> block(2 * kStreamBlockFrames);
    for (auto _ : state) {
        stream->Read(block.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x real time"] = benchmark::Counter(
        double(state.iterations()) * kStreamBlockFrames / kRate, benchmark::Counter::kIsRate);
}

void BM_ClickRemoval(benchmark::State& state)
{
    RunStream(state,
              LSoundSource(new ClickRemovalStream(LSoundSource(new RoomNoiseSource(INT64_MAX / 4)), 50, 8)));
}
BENCHMARK(BM_ClickRemoval)->UseRealTime();

void BM_DeEsser(benchmark::State& state)
{
    RunStream(state, LSoundSource(new DeEsserStream(LSoundSource(new RoomNoiseSource(INT64_MAX / 4)), 2700,
                                                    0.95f, 0.34f)));
}
BENCHMARK(BM_DeEsser)->UseRealTime();

// ffmpeg over 30 s of its own stereo noise through one filter (or none).
void RunFfmpeg(benchmark::State& state, const char* filter)
{
    // ffmpeg applies options to the file that follows them: the first -f belongs to the generated
    // input, the later one to the null output. The 30 s duration must match the factor in the
    // counter below.
    std::vector<const char*> args = {
        "ffmpeg", "-hide_banner", "-loglevel",
        "error",  "-nostdin",     "-f",
        "lavfi",  "-i",           "anoisesrc=d=30:c=white:r=44100:a=0.5,aformat=channel_layouts=stereo"};
    // The filter is an output option, so it goes after the input and before the output.
    if (filter)
        args.insert(args.end(), {"-af", filter});
    args.insert(args.end(), {"-f", "null", "-", nullptr});
    for (auto _ : state) {
        pid_t pid;
        // The argument pointer is taken only after the last insert, since growing the vector may
        // move its storage.
        if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(args.data()), environ) !=
            0) {
            state.SkipWithError("ffmpeg is not installed");
            return;
        }
        int status = 0;
        // A child that was killed by a signal or returned a nonzero code ends the benchmark, so a
        // broken run is not reported as a speed.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) * 30.0, benchmark::Counter::kIsRate);
}

void BM_FfmpegFftDenoise(benchmark::State& state)
{
    RunFfmpeg(state, "afftdn");
}
BENCHMARK(BM_FfmpegFftDenoise)->UseRealTime()->Iterations(2);

void BM_FfmpegDeclick(benchmark::State& state)
{
    RunFfmpeg(state, "adeclick");
}
BENCHMARK(BM_FfmpegDeclick)->UseRealTime()->Iterations(2);

void BM_FfmpegDeEsser(benchmark::State& state)
{
    RunFfmpeg(state, "deesser");
}
BENCHMARK(BM_FfmpegDeEsser)->UseRealTime()->Iterations(2);

void BM_FfmpegNoiseOnly(benchmark::State& state)
{
    // Null leaves out -af, so this is the cost of process start, noise generation and the null
    // output alone.
    RunFfmpeg(state, nullptr);
}
BENCHMARK(BM_FfmpegNoiseOnly)->UseRealTime()->Iterations(2);

} // namespace
