// Reading a 16 MB QuickTime movie whose one chunk of 16-bit stereo PCM lists
// a size for every sample (4,000,000 samples; written when the run starts)
// through our box reader, beside `ffmpeg -f null` decoding the same file in
// the same run.

#include "audio/io/mp4/media_file_audio.h"
#include "core/threads/task_context.h"
#include "tests/audio/io/mp4/mp4_box_builder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kFrames = 4000000;

struct Files
{
    std::string folder;
    std::string movie;
    bool ok = false;
};

const Files& BenchFiles()
{
    static Files files = [] {
        using namespace mp4test;
        Files f;
        char tmpl[] = "/tmp/klangor-mp4-sizes-bench-XXXXXX";
        f.folder = mkdtemp(tmpl) ? tmpl : "";
        if (f.folder.empty())
            return f;
        std::atexit([] { RunTool({"rm", "-rf", BenchFiles().folder}); });
        f.movie = f.folder + "/sizes.mov";
        TrackSpec t;
        t.channels = 2;
        t.rate = 44100;
        t.timescale = 44100;
        t.samples = kFrames;
        std::string sizes;
        Be32(sizes, 0);
        Be32(sizes, kFrames);
        for (uint32_t i = 0; i < kFrames; i++)
            Be32(sizes, 4);
        t.sizeTable = FullBox("stsz", 0, sizes);
        std::string data(size_t(kFrames) * 4, '\0');
        for (size_t i = 0; i < data.size(); i++)
            data[i] = char((i * 7919) >> 3);
        const std::string ftyp = Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
        auto moov = [&](uint64_t at) {
            return Box("moov", MovieHeader(1000, uint32_t(uint64_t(kFrames) * 1000 / 44100)) + SoundTrack(t, at));
        };
        const uint64_t moovSize = moov(0).size();
        std::ofstream out(f.movie, std::ios::binary);
        out << ftyp << moov(ftyp.size() + moovSize + 8) << Box("mdat", data);
        f.ok = bool(out);
        return f;
    }();
    return files;
}

void BM_ReadSizeTableMovie(benchmark::State& state)
{
    const Files& files = BenchFiles();
    if (!files.ok) {
        state.SkipWithError("the movie could not be written");
        return;
    }
    std::vector<float> block(2 * 8192);
    for (auto _ : state) {
        LNullTaskContext ctx;
        LSoundSource s;
        OpenMediaFileAudio(s, &ctx, files.movie.c_str());
        if (s->GetStatus() != kStreamOk || s->GetLength() != kFrames) {
            state.SkipWithError("the movie did not open");
            break;
        }
        for (LSoundTime at = 0; at < kFrames; at += 8192)
            s->Read(block.data(), std::min<LSoundTime>(8192, kFrames - at));
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * 4);
}

void BM_FfmpegNullDecode(benchmark::State& state)
{
    const Files& files = BenchFiles();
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
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * 4);
}

BENCHMARK(BM_ReadSizeTableMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegNullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
