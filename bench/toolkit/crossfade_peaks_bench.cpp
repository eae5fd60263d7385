// Refilling the crossfade clip view's peak cache (8192 records) on a 60 s
// 44.1 kHz stereo clip made by sox when the run starts: below 256 frames per
// column from the sound itself, from 256 on from the peak files. Beside it in
// the same run: a plain read-and-fold of the cache's raw floats over the same
// frames (the floor for the computed path), and sox's own scan of the same
// stretch of the WAV.

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "core/threads/task_context.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFrames = 44100LL * 60;
constexpr int64_t kFirst = 44100LL * 5; // the refill starts 5 s in

bool Run(const std::vector<std::string>& argv)
{
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // sox's stat report goes to the error stream: keep it out of the table.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Fixture
{
    std::string folder;
    std::string wave;
    LCutListAudio clip;
    bool ok = false;
};

Fixture& BenchFixture()
{
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        char tmpl[] = "/tmp/klangor-crossfade-bench-XXXXXX";
        f->folder = mkdtemp(tmpl) ? tmpl : "";
        if (f->folder.empty())
            return f;
        SetCacheFolder((f->folder + "/cache").c_str());
        std::atexit([] { Run({"rm", "-rf", BenchFixture().folder}); });
        f->wave = f->folder + "/clip60.wav";
        if (!Run({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", f->wave, "synth", "60", "sine",
                  "440", "vol", "0.5"}))
            return f;
        LNullTaskContext quiet;
        LOpenTaskContext context(&quiet);
        LSoundSource source;
        f->ok = OpenSoundFile(source, f->wave.c_str(), &context, true, nullptr) == kOpenDone &&
                RenderStreamToNewCache(nullptr, source.Get(), &f->clip) == 0 &&
                f->clip.GetLength() == kFrames;
        return f;
    }();
    return *fixture;
}

// Frames one refill covers at n frames per column, within the clip.
int64_t CoveredFrames(int64_t n)
{
    return std::min<int64_t>(kCrossfadePeakRecords * n, kFrames - kFirst);
}

void BM_CrossfadePeakRefill(benchmark::State& state)
{
    Fixture& f = BenchFixture();
    if (!f.ok) {
        state.SkipWithError("sox could not make the clip");
        return;
    }
    const int64_t n = state.range(0);
    const int mode =
        n < kCrossfadePeakFileFrames ? LCrossfadePeakCache::kComputed : LCrossfadePeakCache::kPeakFiles;
    KRFadeOutClipView view(nullptr, 1, {0, 0, 400, 150});
    view.SetClip(&f.clip);
    for (auto _ : state) {
        view.FillPeakCache(kFirst, n, mode);
        benchmark::DoNotOptimize(view.peakCache.records.data());
    }
    state.counters["records"] = double(view.peakCache.count);
    state.SetItemsProcessed(state.iterations() * CoveredFrames(n));
}

// The floor: the same frames' raw floats read with pread and folded to mono
// maxima per column.
void BM_RawFloatFold(benchmark::State& state)
{
    Fixture& f = BenchFixture();
    if (!f.ok) {
        state.SkipWithError("sox could not make the clip");
        return;
    }
    const int64_t n = state.range(0);
    const std::string path = GetCacheFilePath(f.clip.GetSegments().front().id, ".aud");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<float> block(8192 * 2);
    std::vector<float> maxima(static_cast<size_t>(kCrossfadePeakRecords));
    const int64_t frames = CoveredFrames(n);
    for (auto _ : state) {
        std::fill(maxima.begin(), maxima.end(), 0.0f);
        for (int64_t at = 0; at < frames;) {
            const int64_t take = std::min<int64_t>(8192, frames - at);
            const ssize_t got = pread(fd, block.data(), size_t(take * 8), off_t((kFirst + at) * 8));
            if (got <= 0)
                break;
            for (int64_t i = 0; i < take; ++i) {
                const float v = block[size_t(i * 2)] + block[size_t(i * 2 + 1)];
                float& m = maxima[size_t((at + i) / n)];
                m = std::max(m, std::fabs(v));
            }
            at += take;
        }
        benchmark::DoNotOptimize(maxima.data());
    }
    close(fd);
    state.SetItemsProcessed(state.iterations() * frames);
}

// sox reading the same stretch of the WAV and scanning its levels.
void BM_SoxStretchScan(benchmark::State& state)
{
    Fixture& f = BenchFixture();
    if (!f.ok) {
        state.SkipWithError("sox could not make the clip");
        return;
    }
    const int64_t frames = CoveredFrames(state.range(0));
    for (auto _ : state) {
        if (!Run({"sox", "-V0", f.wave, "-n", "trim", std::to_string(kFirst) + "s",
                  std::to_string(frames) + "s", "stat"})) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(BM_CrossfadePeakRefill)->Arg(32)->Arg(147)->Arg(256)->Arg(1838)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFloatFold)->Arg(32)->Arg(147)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxStretchScan)->Arg(32)->Arg(147)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
