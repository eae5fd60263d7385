// The peak finder's scan of an hour of stereo 16-bit WAV (absolute value and
// custom RMS windows of 50 ms at 50 %) beside sox reading the same file with
// "sox f.wav -n stat" in the same run. Both read the file from disk; the
// file is made once by sox in a temporary folder (about 635 MB).

#include "audio/io/wave/wave_file.h"
#include "tools/peak/peak_finder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kSeconds = 3600.0;
constexpr int kRate = 44100;

bool Spawn(const std::vector<const char*>& args)
{
    std::vector<const char*> argv = args;
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // sox's stat report goes to standard error: keep the benchmark's output clean.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const bool started =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The hour of stereo, made on first use and removed at exit.
const std::string& HourFile()
{
    static std::string path;
    static std::string folder;
    if (!path.empty())
        return path;
    char pattern[] = "/tmp/klangor-peak-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return path;
    folder = pattern;
    const std::string wav = folder + "/f.wav";
    if (!Spawn({"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.c_str(), "synth", "3600", "sine", "440",
                "sine", "660", "vol", "0.5"}))
        return path;
    path = wav;
    std::atexit([] {
        unlink((folder + "/f.wav").c_str());
        rmdir(folder.c_str());
    });
    return path;
}

void Scan(benchmark::State& state, const PeakFinderSettings& settings)
{
    const std::string& wav = HourFile();
    if (wav.empty()) {
        state.SkipWithError("sox could not make the file");
        return;
    }
    for (auto _ : state) {
        LSoundSource stream;
        OpenWaveFile(stream, wav.c_str());
        PeakScanResult result;
        if (ScanForPeaks(nullptr, stream, settings, &result) != kPeakFound) {
            state.SkipWithError("no peak found");
            break;
        }
        benchmark::DoNotOptimize(result.level);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * kSeconds * kRate, benchmark::Counter::kIsRate);
}

void BM_PeakScanAbsolute(benchmark::State& state)
{
    Scan(state, PeakFinderSettings{});
}
BENCHMARK(BM_PeakScanAbsolute)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PeakScanCustomRms(benchmark::State& state)
{
    PeakFinderSettings s;
    s.absolute = false;
    s.customRms = true;
    s.windowMs = 50;
    s.overlap = 50;
    Scan(state, s);
}
BENCHMARK(BM_PeakScanCustomRms)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SoxStat(benchmark::State& state)
{
    const std::string& wav = HourFile();
    if (wav.empty()) {
        state.SkipWithError("sox could not make the file");
        return;
    }
    for (auto _ : state)
        if (!Spawn({"sox", wav.c_str(), "-n", "stat"})) {
            state.SkipWithError("sox failed");
            break;
        }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * kSeconds * kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoxStat)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
