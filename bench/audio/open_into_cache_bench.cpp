// Opening a 10-minute 44.1 kHz stereo 16-bit WAV (made by sox when the run
// starts) through the open dispatch and rendering it into a cache (samples,
// peaks, side file), beside `cp` of the same audio as float bytes and sox's
// own conversion of the file to raw floats, in the same run.

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kFrames = 44100LL * 600;
constexpr int64_t kFloatBytes = kFrames * 2 * 4;

struct Files
{
    BenchTempFolder removal; // last to go
    std::string folder;
    std::string wave;   // the 16-bit source
    std::string floats; // the same audio as raw floats, for cp
    bool ok = false;
};

// One temporary folder for the run, removed at exit.
const Files& BenchFiles()
{
    static Files files = [] {
        Files f;
        f.folder = f.removal.Make("klangor-open-bench");
        if (f.folder.empty())
            return f;
        SetCacheFolder((f.folder + "/cache").c_str());
        f.wave = f.folder + "/in.wav";
        f.floats = f.folder + "/in.f32";
        f.ok =
            RunTool(
                {"sox",  "-V1",   "-n",  "-r",   "44100", "-c",   "2",   "-b",  "16", "-e", "signed-integer",
                 f.wave, "synth", "600", "sine", "440",   "sine", "660", "vol", "0.8"}) &&
            RunTool({"sox", "-V1", f.wave, "-t", "f32", f.floats});
        return f;
    }();
    return files;
}

// Resident memory now, and the highest since the last reset, in bytes.
int64_t StatusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    return 0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenIntoCache(benchmark::State& state)
{
    const Files& files = BenchFiles();
    if (!files.ok) {
        state.SkipWithError("sox could not make the test file");
        return;
    }
    int64_t growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakResident();
        const int64_t before = StatusField("VmRSS");
        state.ResumeTiming();
        LNullTaskContext quiet;
        LOpenTaskContext context(&quiet);
        LSoundSource source;
        LCutListAudio target;
        if (OpenSoundFile(source, files.wave.c_str(), &context, true, nullptr) != kOpenDone ||
            RenderStreamToAudio(nullptr, {&target, source.Get()}) != 0 || target.GetLength() != kFrames) {
            state.SkipWithError("open or render failed");
            break;
        }
        state.PauseTiming();
        growth = std::max(growth, StatusField("VmHWM") - before);
        state.ResumeTiming();
        // The list goes out of scope here and deletes the cache files.
    }
    state.counters["resident_growth_MB"] = double(growth) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * kFloatBytes);
}

void BM_CopyFloatBytes(benchmark::State& state)
{
    const Files& files = BenchFiles();
    if (!files.ok) {
        state.SkipWithError("sox could not make the test file");
        return;
    }
    const std::string target = files.folder + "/copy.f32";
    for (auto _ : state) {
        if (!RunTool({"cp", files.floats, target})) {
            state.SkipWithError("cp failed");
            break;
        }
        state.PauseTiming();
        remove(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFloatBytes);
}

void BM_SoxWaveToFloat(benchmark::State& state)
{
    const Files& files = BenchFiles();
    if (!files.ok) {
        state.SkipWithError("sox could not make the test file");
        return;
    }
    const std::string target = files.folder + "/sox.f32";
    for (auto _ : state) {
        if (!RunTool({"sox", "-V1", files.wave, "-t", "f32", target})) {
            state.SkipWithError("sox failed");
            break;
        }
        state.PauseTiming();
        remove(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFloatBytes);
}

BENCHMARK(BM_OpenIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyFloatBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SoxWaveToFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
