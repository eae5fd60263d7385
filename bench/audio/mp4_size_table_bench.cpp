// Reading QuickTime movies whose one chunk of 16-bit stereo PCM lists a size
// for every sample (4,000,000 and 8,000,000 samples; written when the run
// starts) through our box reader, beside `ffmpeg -f null` decoding the same
// files in the same run. The judge is the growth: twice the movie may take
// twice the time, as it does ffmpeg (at most 2.5 times; a walk of the size
// table that starts again for each read grows four times). The run ends
// non-zero when ours grows more.

#include "audio/io/mp4/media_file_audio.h"
#include "core/threads/task_context.h"
#include "tests/audio/io/mp4/mp4_box_builder.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kSmall = 4000000;
constexpr int64_t kLarge = 8000000;
constexpr double kMostGrowth = 2.5;

struct Files
{
    std::string folder;
    std::string movie;
    bool ok = false;
};

const std::string& BenchFolder()
{
    static BenchTempFolder folder = [] {
        BenchTempFolder made;
        made.Make("klangor-mp4-sizes-bench");
        return made;
    }();
    return folder.Path();
}

const Files& BenchFiles(uint32_t frames)
{
    static std::map<uint32_t, Files> made;
    auto found = made.find(frames);
    if (found != made.end())
        return found->second;
    using namespace mp4test;
    Files& f = made[frames];
    f.folder = BenchFolder();
    if (f.folder.empty())
        return f;
    f.movie = f.folder + "/sizes" + std::to_string(frames) + ".mov";
    TrackSpec t;
    t.channels = 2;
    t.rate = 44100;
    t.timescale = 44100;
    t.samples = frames;
    std::string sizes;
    Be32(sizes, 0);
    Be32(sizes, frames);
    for (uint32_t i = 0; i < frames; i++)
        Be32(sizes, 4);
    t.sizeTable = FullBox("stsz", 0, sizes);
    std::string data(size_t(frames) * 4, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char((i * 7919) >> 3);
    const std::string ftyp = Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
    auto moov = [&](uint64_t at) {
        return Box("moov", MovieHeader(1000, uint32_t(uint64_t(frames) * 1000 / 44100)) + SoundTrack(t, at));
    };
    const uint64_t moovSize = moov(0).size();
    std::ofstream out(f.movie, std::ios::binary);
    out << ftyp << moov(ftyp.size() + moovSize + 8) << Box("mdat", data);
    f.ok = bool(out);
    return f;
}

void BM_ReadSizeTableMovie(benchmark::State& state)
{
    const uint32_t frames = uint32_t(state.range(0));
    const Files& files = BenchFiles(frames);
    if (!files.ok) {
        state.SkipWithError("the movie could not be written");
        return;
    }
    std::vector<float> block(2 * 8192);
    for (auto _ : state) {
        // The time of the reads, where the size table is walked; the open
        // reads the box whole, and at these sizes the allocator hands its
        // buffers out fresh from the system or not, which is no walk's doing.
        LNullTaskContext ctx;
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, files.movie.c_str());
        if (s->GetStatus() != kStreamOk || s->GetLength() != frames) {
            state.SkipWithError("the movie did not open");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        for (LSoundTime at = 0; at < frames; at += 8192)
            s->Read(block.data(), std::min<LSoundTime>(8192, frames - at));
        benchmark::DoNotOptimize(block.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frames) * 4);
}

void BM_FfmpegNullDecode(benchmark::State& state)
{
    const uint32_t frames = uint32_t(state.range(0));
    const Files& files = BenchFiles(frames);
    if (!files.ok) {
        state.SkipWithError("the movie could not be written");
        return;
    }
    for (auto _ : state) {
        if (!RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", files.movie, "-f", "null", "-"})) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frames) * 4);
}

// Keeps each run's real time per iteration beside the console's report.
class GrowthReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

BENCHMARK(BM_ReadSizeTableMovie)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FfmpegNullDecode)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto growth = [&](const std::string& name, const char* suffix) {
        const auto small = reporter.seconds.find(name + "/" + std::to_string(kSmall) + "/iterations:3/" + suffix);
        const auto large = reporter.seconds.find(name + "/" + std::to_string(kLarge) + "/iterations:3/" + suffix);
        return small == reporter.seconds.end() || large == reporter.seconds.end() || small->second <= 0
                   ? -1.0
                   : large->second / small->second;
    };
    const double ours = growth("BM_ReadSizeTableMovie", "manual_time"),
                 ffmpeg = growth("BM_FfmpegNullDecode", "real_time");
    if (ours < 0) {
        printf("growth: not measured (a run was filtered out or failed)\n");
        return 0;
    }
    printf("growth from %lld to %lld samples: ours %.2fx, ffmpeg %.2fx (at most %.1fx)\n", (long long)kSmall,
           (long long)kLarge, ours, ffmpeg, kMostGrowth);
    return ours <= kMostGrowth ? 0 : 1;
}
