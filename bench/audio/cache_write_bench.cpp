// Writing a 10-minute stereo cache (samples, peaks and side file) through the
// cache writer, beside a plain `cp` of the same bytes in the same run, so the
// writer's cost over the disk's own speed shows as the gap between the two.
// The cache files and the copies are deleted outside the timing.

#include "bench/bench_temp_folder.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/sound_source.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr LSoundTime kFrames = 44100LL * 600;
constexpr int64_t kBytes = kFrames * 2 * 4;

class ToneSource : public LSoundSourceBase
{
public:
    ToneSource() : LSoundSourceBase(44100, 2, 1.0f)
    {
        table_.resize(2 * 4410);
        for (size_t f = 0; f < 4410; ++f) {
            table_[2 * f] = 0.5f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(f) / 44100));
            table_[2 * f + 1] = -table_[2 * f];
        }
    }
    // Copies runs of the table, so the source costs little beside the writer.
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames;) {
            const size_t i = size_t((position_ + f) % 4410);
            const size_t n = std::min<size_t>(4410 - i, size_t(frames - f));
            memcpy(buffer + 2 * f, table_.data() + 2 * i, n * 2 * sizeof(float));
            f += LSoundTime(n);
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return kFrames; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime position_ = 0;
};

// One temporary cache folder for the run, removed when the run ends.
const std::string& BenchFolder()
{
    static BenchTempFolder folder = [] {
        BenchTempFolder made;
        made.Make("klangor-cache-bench");
        SetCacheFolder(((made.Path().empty() ? std::string("/tmp") : made.Path()) + "/cache").c_str());
        return made;
    }();
    static const std::string fallback = "/tmp";
    return folder.Path().empty() ? fallback : folder.Path();
}

// The tone's bytes as a file, for cp.
bool WriteToneFile(const std::string& path)
{
    LSoundSource tone(new ToneSource);
    std::vector<float> block(8192 * 2);
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    for (LSoundTime done = 0; f && done < kFrames; done += 8192) {
        LSoundTime n = std::min<LSoundTime>(8192, kFrames - done);
        tone->Read(block.data(), n);
        ok = fwrite(block.data(), sizeof(float), static_cast<size_t>(n) * 2, f) == size_t(n) * 2 && ok;
    }
    return f && fclose(f) == 0 && ok;
}

void BM_CacheWrite(benchmark::State& state)
{
    BenchFolder();
    for (auto _ : state) {
        auto target = std::make_unique<LCutListAudio>();
        LSoundSource source(new ToneSource);
        if (RenderStreamToAudio(nullptr, {target.get(), source.Get()}) != 0) {
            state.SkipWithError("render failed");
            break;
        }
        // Releasing the list deletes the cache files, out of the timing as
        // the copy's removal is.
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_PlainCopy(benchmark::State& state)
{
    const std::string& folder = BenchFolder();
    const std::string source = folder + "/source.raw";
    const std::string target = folder + "/copy.raw";
    if (!WriteToneFile(source)) {
        state.SkipWithError("no source file");
        return;
    }
    const std::string command = "cp '" + source + "' '" + target + "'";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        state.PauseTiming();
        remove(target.c_str());
        state.ResumeTiming();
    }
    remove(source.c_str());
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The writer and cp in turns within each iteration (a machine whose load
// changes from second to second weighs on both alike); x_cp is cp's time
// over the writer's, the writer's speed as a share of the copy's.
void BM_CacheWriteBesideCopy(benchmark::State& state)
{
    const std::string& folder = BenchFolder();
    const std::string source = folder + "/source-beside.raw";
    const std::string target = folder + "/copy-beside.raw";
    if (!WriteToneFile(source)) {
        state.SkipWithError("no source file");
        return;
    }
    const std::string command = "cp '" + source + "' '" + target + "'";
    double writer = 0, copy = 0;
    int64_t turn = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int k = 0; k < 2; ++k) {
            const bool writerNow = (turn + k) % 2 == 0;
            auto list = std::make_unique<LCutListAudio>();
            const auto start = std::chrono::steady_clock::now();
            bool ok;
            if (writerNow) {
                LSoundSource tone(new ToneSource);
                ok = RenderStreamToAudio(nullptr, {list.get(), tone.Get()}) == 0;
            } else {
                ok = system(command.c_str()) == 0;
            }
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            list.reset();
            remove(target.c_str());
            if (!ok) {
                state.SkipWithError("render or cp failed");
                remove(source.c_str());
                return;
            }
            (writerNow ? writer : copy) += t;
            iteration += t;
        }
        ++turn;
        state.SetIterationTime(iteration);
    }
    remove(source.c_str());
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["writer_ms"] = writer / n * 1e3;
    state.counters["cp_ms"] = copy / n * 1e3;
    if (writer > 0)
        state.counters["x_cp"] = copy / writer;
}

// The peak fold alone over a second of stereo in memory, the vector fold
// beside the plain loop it replaced.
template <bool Vector> void BM_PeakFold(benchmark::State& state)
{
    LSoundSource tone(new ToneSource);
    std::vector<float> frames(2 * 44100);
    tone->Read(frames.data(), 44100);
    LPeakBlock block;
    block.Init(2);
    std::vector<uint8_t> records;
    records.reserve(4096);
    for (auto _ : state) {
        records.clear();
        for (LSoundTime at = 0; at < 44100; at += 8192) {
            const LSoundTime n = std::min<LSoundTime>(8192, 44100 - at);
            if (Vector)
                block.Fold(frames.data() + 2 * at, n, &records);
            else
                block.FoldScalar(frames.data() + 2 * at, n, &records);
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frames.size() * sizeof(float)));
}

BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeakFold<true>)->Name("BM_PeakFoldVector");
BENCHMARK(BM_PeakFold<false>)->Name("BM_PeakFoldScalar");
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CacheWriteBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
