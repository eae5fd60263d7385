// Decoding a 10-minute 44.1 kHz stereo 16-bit FLAC file (made by sox and
// `flac -5` when the run starts) through our reader into floats, beside the
// reference tool's own decode of it (`flac -d` to raw integers), in the same
// run. A 24-bit file shows the 64-bit prediction path.

#include "audio/io/flac/flac_file.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kFrames = 44100LL * 600;

struct Files
{
    std::string folder;
    std::string flac16;
    std::string flac24;
    bool ok = false;
};

const Files& BenchFiles()
{
    static Files files = [] {
        Files f;
        char tmpl[] = "/tmp/klangor-flac-bench-XXXXXX";
        f.folder = mkdtemp(tmpl) ? tmpl : "";
        if (f.folder.empty())
            return f;
        std::atexit([] { RunTool({"rm", "-rf", BenchFiles().folder}); });
        const std::string w16 = f.folder + "/in16.wav", w24 = f.folder + "/in24.wav";
        f.flac16 = f.folder + "/in16.flac";
        f.flac24 = f.folder + "/in24.flac";
        // Music-like material: tones over noise, so every predictor kind is used.
        f.ok = RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", w16, "synth", "600", "sine",
                        "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "24", w24, "synth", "600", "sine",
                        "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"flac", "-s", "-5", "-o", f.flac16, w16}) && RunTool({"flac", "-s", "-5", "-o", f.flac24, w24});
        remove(w16.c_str());
        remove(w24.c_str());
        return f;
    }();
    return files;
}

void DecodeOurs(benchmark::State& state, const std::string& path)
{
    if (!BenchFiles().ok) {
        state.SkipWithError("sox or flac could not make the test file");
        return;
    }
    std::vector<float> buffer(size_t(kStreamBlockFrames) * 2);
    for (auto _ : state) {
        LSoundSource s;
        OpenFlacFile(s, path.c_str());
        if (s->GetStatus() != kStreamOk || s->GetLength() != kFrames) {
            state.SkipWithError("the reader refused the file");
            break;
        }
        for (LSoundTime at = 0; at < kFrames; at += kStreamBlockFrames)
            s->Read(buffer.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void DecodeWithTool(benchmark::State& state, const std::string& path)
{
    if (!BenchFiles().ok) {
        state.SkipWithError("sox or flac could not make the test file");
        return;
    }
    const std::string target = BenchFiles().folder + "/out.raw";
    for (auto _ : state) {
        if (!RunTool({"flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                      target, path})) {
            state.SkipWithError("flac -d failed");
            break;
        }
        state.PauseTiming();
        remove(target.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FlacSource16(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac16);
}
void BM_FlacTool16(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac16);
}
void BM_FlacSource24(benchmark::State& state)
{
    DecodeOurs(state, BenchFiles().flac24);
}
void BM_FlacTool24(benchmark::State& state)
{
    DecodeWithTool(state, BenchFiles().flac24);
}

BENCHMARK(BM_FlacSource16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacSource24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FlacTool24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
