// Encoding a 10-minute 44.1 kHz stereo file (made by sox when the run starts)
// to FLAC through our writer, beside the reference tool's encode of the same
// samples at the same level (`flac -N` from a WAV), in the same run.

#include "audio/io/flac/flac_sink.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kFrames = 44100LL * 600;

struct Input
{
    BenchTempFolder removal; // last to go
    std::string folder;
    std::string wav;
    std::vector<float> samples; // interleaved stereo
    bool ok = false;
};

const Input& BenchInput()
{
    static Input in = [] {
        Input f;
        f.folder = f.removal.Make("klangor-flac-encode-bench");
        if (f.folder.empty())
            return f;
        f.wav = f.folder + "/in.wav";
        const std::string raw = f.folder + "/in.f32";
        // Music-like material: tones over noise.
        if (!RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", f.wav, "synth", "600", "sine",
                      "220-880", "pinknoise", "vol", "0.7"}) ||
            !RunTool({"sox", "-V1", f.wav, "-t", "f32", raw}))
            return f;
        std::ifstream r(raw, std::ios::binary);
        f.samples.resize(size_t(kFrames) * 2);
        r.read(reinterpret_cast<char*>(f.samples.data()), std::streamsize(f.samples.size() * sizeof(float)));
        f.ok = r.gcount() == std::streamsize(f.samples.size() * sizeof(float));
        remove(raw.c_str());
        return f;
    }();
    return in;
}

// The file's size, so each level's compression shows beside its speed.
int64_t FileBytes(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

void BM_FlacSinkEncode(benchmark::State& state)
{
    const Input& in = BenchInput();
    if (!in.ok) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    const std::string target = in.folder + "/ours.flac";
    FlacEncodeSettings settings;
    settings.level = uint8_t(state.range(0));
    settings.dither = 0;
    for (auto _ : state) {
        LSoundSink sink;
        CreateFlacSink(&sink, target.c_str(), &settings);
        for (int64_t at = 0; at < kFrames; at += kStreamBlockFrames)
            sink->Write(in.samples.data() + at * 2, std::min<int64_t>(kStreamBlockFrames, kFrames - at));
        sink->Finish();
        if (sink->HasFailed()) {
            state.SkipWithError("the writer failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["bytes"] = double(FileBytes(target));
}

void BM_FlacToolEncode(benchmark::State& state)
{
    const Input& in = BenchInput();
    if (!in.ok) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    const std::string target = in.folder + "/tool.flac";
    const std::string level = "-" + std::to_string(state.range(0));
    for (auto _ : state) {
        if (!RunTool({"flac", "-s", "-f", level, "-o", target, in.wav})) {
            state.SkipWithError("flac failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["bytes"] = double(FileBytes(target));
}

// Every level the writer offers (the settings page's 0 to 4).
BENCHMARK(BM_FlacSinkEncode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FlacToolEncode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
