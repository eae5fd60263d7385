// Opening 10-minute 44.1 kHz stereo files through the open dispatch and
// rendering them into a cache (samples, peaks, side file), beside their peers
// in the same run:
// - a 16-bit WAV (made by sox when the run starts) beside `cp` of the same
//   audio as float bytes and sox's own conversion of the file to raw floats;
// - a FLAC file (`flac -5`) beside our FLAC decoder alone and `flac -d` to
//   /dev/null;
// - a -V2 MP3 (lame) beside our MP3 decoder alone and mpg123 to /dev/null.
// The "Beside" runs take the sides in turns within each iteration, so a
// machine whose load changes from second to second (other builds) weighs on
// both sides alike; their x_ counters are the speed ratios (the peer's time
// over the open's: 1.0 is as fast as the peer, 0.8 takes 25 % longer).
// The cache files are deleted outside the timing, as the copies are.

#include "audio/io/flac/flac_file.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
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
    std::string flac;   // music-like material, flac -5
    std::string mp3;    // the same material, lame -V2
    bool ok = false;
    bool coded = false; // flac and mp3 made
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
        const std::string music = f.folder + "/music.wav";
        f.flac = f.folder + "/in.flac";
        f.mp3 = f.folder + "/in.mp3";
        f.coded = RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "600",
                           "sine", "220-880", "pinknoise", "vol", "0.7"}) &&
                  RunTool({"flac", "-s", "-5", "-o", f.flac, music}) &&
                  RunTool({"lame", "--quiet", "-V2", music, f.mp3});
        remove(music.c_str());
        // The MP3 opens as the program opens it: through its stage and our decoder.
        LOpenStages stages = DefaultOpenStages();
        stages.mp3 = OpenMP3File;
        SetOpenStages(stages);
        SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
        return f;
    }();
    return files;
}

double Seconds(const std::function<bool()>& work, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    *ok = work() && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// The open as the loader runs it: the dispatch, then the render of a file's
// decode into a new cache id (named by its path: no limiter, values kept as
// decoded). The list is handed back so that deleting its files is not timed.
bool OpenIntoCache(const std::string& path, int64_t frames, std::unique_ptr<LCutListAudio>* out)
{
    *out = std::make_unique<LCutListAudio>();
    LNullTaskContext quiet;
    LOpenTaskContext context(&quiet);
    LSoundSource source;
    if (OpenSoundFile(source, path.c_str(), &context, true, nullptr) != kOpenDone)
        return false;
    LCutListSegment segment;
    segment.id = AllocateCacheFileId();
    if (segment.id >= kNoCacheId)
        return false;
    const int status = RenderStreamIntoCacheId(nullptr, source.Get(), segment, &segment.length, path.c_str());
    (*out)->SetSingleSegment(segment, source->GetRate(), source->GetChannels());
    ReleaseCacheFileRef(segment.id);
    return status == 0 && (frames < 0 || (*out)->GetLength() == frames);
}

bool CopyFloats(const std::string& target)
{
    return RunTool({"cp", BenchFiles().floats, target});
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
        std::unique_ptr<LCutListAudio> target;
        if (!OpenIntoCache(files.wave, kFrames, &target)) {
            state.SkipWithError("open or render failed");
            break;
        }
        state.PauseTiming();
        growth = std::max(growth, StatusField("VmHWM") - before);
        target.reset();
        state.ResumeTiming();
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
        if (!CopyFloats(target)) {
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

// One side of a "Beside" run: its work, and what is undone after it untimed.
struct Side
{
    const char* name;
    std::function<bool()> work;
    std::function<void()> undo;
};

// Each iteration runs every side once, starting with a different one each
// time; the iteration's time is theirs together. Counters: each side's mean
// milliseconds, and x_<side> = that side's time over the first side's.
void RunBeside(benchmark::State& state, std::vector<Side> sides)
{
    std::vector<double> total(sides.size(), 0.0);
    int64_t turn = 0;
    for (auto _ : state) {
        double iteration = 0.0;
        bool ok = true;
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = size_t(turn + int64_t(k)) % sides.size();
            const double t = Seconds(sides[i].work, &ok);
            if (sides[i].undo)
                sides[i].undo();
            total[i] += t;
            iteration += t;
        }
        ++turn;
        if (!ok) {
            state.SkipWithError("a side failed");
            return;
        }
        state.SetIterationTime(iteration);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    for (size_t i = 0; i < sides.size(); ++i) {
        state.counters[std::string(sides[i].name) + "_ms"] = total[i] / n * 1e3;
        if (i > 0 && total[0] > 0)
            state.counters[std::string("x_") + sides[i].name] = total[i] / total[0];
    }
}

void BM_OpenBesideCopy(benchmark::State& state)
{
    const Files& files = BenchFiles();
    if (!files.ok) {
        state.SkipWithError("sox could not make the test file");
        return;
    }
    std::unique_ptr<LCutListAudio> target;
    const std::string copy = files.folder + "/copy.f32";
    RunBeside(state, {{"open", [&] { return OpenIntoCache(files.wave, kFrames, &target); }, [&] { target.reset(); }},
                      {"cp", [&] { return CopyFloats(copy); }, [&] { remove(copy.c_str()); }}});
}

// Our decoder alone: the stream read to its end into one block's buffer.
bool DecodeAlone(const std::string& path)
{
    LNullTaskContext quiet;
    LOpenTaskContext context(&quiet);
    LSoundSource source;
    if (OpenSoundFile(source, path.c_str(), &context, true, nullptr) != kOpenDone)
        return false;
    std::vector<float> buffer(size_t(kStreamBlockFrames) * source->GetChannels());
    const LSoundTime length = source->GetLength();
    for (LSoundTime at = 0; at < length; at += kStreamBlockFrames)
        source->Read(buffer.data(), std::min(kStreamBlockFrames, length - at));
    benchmark::DoNotOptimize(buffer.data());
    return source->GetStatus() == kStreamOk && length > 0;
}

void BesideDecoders(benchmark::State& state, const std::string& path, const char* toolName,
                    const std::string& toolLine)
{
    if (!BenchFiles().coded) {
        state.SkipWithError("sox, flac or lame could not make the test files");
        return;
    }
    std::unique_ptr<LCutListAudio> target;
    RunBeside(state, {{"open", [&] { return OpenIntoCache(path, -1, &target); }, [&] { target.reset(); }},
                      {"decoder", [&] { return DecodeAlone(path); }, nullptr},
                      {toolName, [&] { return RunTool({"sh", "-c", toolLine, "sh", path}); }, nullptr}});
}

void BM_FlacOpenBesideDecoders(benchmark::State& state)
{
    BesideDecoders(state, BenchFiles().flac, "flac_d", "exec flac -d -s -c \"$1\" >/dev/null");
}

void BM_Mp3OpenBesideDecoders(benchmark::State& state)
{
    BesideDecoders(state, BenchFiles().mp3, "mpg123", "exec mpg123 -q -e f32 -s \"$1\" >/dev/null");
}

BENCHMARK(BM_OpenIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CopyFloatBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SoxWaveToFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FlacOpenBesideDecoders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK(BM_Mp3OpenBesideDecoders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

} // namespace

BENCHMARK_MAIN();
