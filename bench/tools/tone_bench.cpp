// Samples per second of the tone generator (16 stereo sines, and pink noise)
// beside sox generating 60 s of a sine and of pink noise into a WAV file in
// the same run. sox's figure includes writing its file.

#include "tools/tone/tone_source.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The sox command line below spells the same rate as "44100"; if the two differ, sox's samples/s
// figure is wrong.
constexpr int kRate = 44100;

void Run(benchmark::State& state, LSoundSourceBase* stream)
{
    LSoundSource held(stream);
    // Allocated once, outside the timed loop, so an iteration costs one Read of kStreamBlockFrames
    // frames.
    std::vector<float> block(size_t(stream->GetChannels()) * kStreamBlockFrames);
    for (auto _ : state) {
        stream->Read(block.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    // Counts single-channel samples: a stereo block adds twice kStreamBlockFrames, which makes the
    // figure comparable with sox's mono output.
    state.counters["samples/s"] = benchmark::Counter(
        double(state.iterations()) * kStreamBlockFrames * stream->GetChannels(), benchmark::Counter::kIsRate);
}

void BM_SixteenStereoTones(benchmark::State& state)
{
    KRToneSettings s;
    InitToneSettings(s);
    s.flags = kToneStereo;
    s.toneCount = kMaxTones;
    for (int i = 0; i < kMaxTones; ++i) {
        // Harmonics of 110 Hz on the left and 115 Hz on the right: 110 and 115 for the first tone,
        // 220 and 230 for the second.
        s.startFrequency[i] = 110.0 * (i + 1);
        s.startFrequencyRight[i] = 115.0 * (i + 1);
    }
    Run(state, new KRToneSource(s, kRate));
}
BENCHMARK(BM_SixteenStereoTones)->UseRealTime();

void BM_PinkNoise(benchmark::State& state)
{
    Run(state, new KRColouredNoiseSource(kRate, 0, kTonePinkNoise));
}
BENCHMARK(BM_PinkNoise)->UseRealTime();

// sox -n -r 44100 out.wav synth 60 <what>: one mono channel of 60 s.
void RunSox(benchmark::State& state, const char* what)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/klangor-tone-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string out = std::string(folder) + "/out.wav";
    // The vector holds a pointer into out, so out must stay alive and unchanged while sox is being
    // started.
    std::vector<const char*> args = {"sox",       "-q",    "-n", "-r", "44100",
                                     out.c_str(), "synth", "60", what, nullptr};
    // Goes in before the closing null, giving "synth 60 sine 440"; the null must stay last to end
    // the argument list.
    if (std::string(what) == "sine")
        args.insert(args.end() - 1, "440");
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "sox", nullptr, nullptr, const_cast<char* const*>(args.data()), environ) !=
            0) {
            state.SkipWithError("sox is not installed");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    // Both failure breaks land here too. The file goes first because rmdir removes only an empty
    // folder.
    unlink(out.c_str());
    rmdir(folder);
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()) * 60.0 * kRate, benchmark::Counter::kIsRate);
}

void BM_SoxSine(benchmark::State& state)
{
    RunSox(state, "sine");
}
// Wall-clock time is needed here, since sox's work happens in a child process and not on this
// thread's processor time.
BENCHMARK(BM_SoxSine)->UseRealTime()->Iterations(3);

void BM_SoxPinkNoise(benchmark::State& state)
{
    RunSox(state, "pinknoise");
}
BENCHMARK(BM_SoxPinkNoise)->UseRealTime()->Iterations(3);

} // namespace
