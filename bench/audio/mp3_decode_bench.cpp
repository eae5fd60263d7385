// Decoding a 2-minute 44.1 kHz stereo MP3 (made by sox and `lame -V2` when the
// run starts) through our layer III decoder into floats, with the
// decode-ahead thread and on one processor, with the vector synthesis and the
// scalar one, beside mpg123 (`-q -e f32 -s` to /dev/null) and ffmpeg on one
// thread (`-threads 1 -f f32le` to /dev/null) in the same run. The
// "x_realtime" counter is seconds of audio per second; "sys_ms" is our
// process's system time per decode (the thread hand-over's pipes);
// "x_mpg123" and "x_ffmpeg" are the peers' wall time per decode over ours
// (above 1: ours is faster), from the peers' runs before ours.

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kSeconds = 120;

// The peers' wall seconds per decode, 0 until they ran.
double gMpg123Seconds = 0;
double gFfmpegSeconds = 0;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct File
{
    BenchTempFolder removal; // last to go
    std::string folder;
    std::string mp3;
    bool ok = false;
};

const File& BenchFile()
{
    static File file = [] {
        File f;
        f.folder = f.removal.Make("klangor-mp3-bench");
        if (f.folder.empty())
            return f;
        const std::string wav = f.folder + "/in.wav";
        f.mp3 = f.folder + "/in.mp3";
        // Music-like material: a sweep over noise.
        f.ok = RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                        std::to_string(kSeconds), "sine", "220-880", "pinknoise", "vol", "0.7"}) &&
               RunTool({"lame", "--quiet", "-V2", wav, f.mp3});
        remove(wav.c_str());
        return f;
    }();
    return file;
}

void Decode(benchmark::State& state, int processors, bool scalar)
{
    if (!BenchFile().ok) {
        state.SkipWithError("sox or lame could not make the test file");
        return;
    }
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    SetMpegProcessorCountForTesting(processors);
    LMpegSynthesis::ForceScalar(scalar);
    std::vector<float> buffer(size_t(kStreamBlockFrames) * 2);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double start = Now();
    for (auto _ : state) {
        MP3FileSource s(BenchFile().mp3.c_str(), 0, true);
        if (s.GetStatus() != kStreamOk) {
            state.SkipWithError("the decoder refused the file");
            break;
        }
        const LSoundTime length = s.GetLength();
        for (LSoundTime at = 0; at < length; at += kStreamBlockFrames)
            s.Read(buffer.data(), kStreamBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    const double perDecode = state.iterations() ? (Now() - start) / double(state.iterations()) : 0.0;
    getrusage(RUSAGE_SELF, &after);
    LMpegSynthesis::ForceScalar(false);
    SetMpegProcessorCountForTesting(0);
    const double sys = double(after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
                       double(after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3;
    state.counters["sys_ms"] = state.iterations() ? sys / double(state.iterations()) : 0.0;
    if (perDecode > 0 && gMpg123Seconds > 0)
        state.counters["x_mpg123"] = gMpg123Seconds / perDecode;
    if (perDecode > 0 && gFfmpegSeconds > 0)
        state.counters["x_ffmpeg"] = gFfmpegSeconds / perDecode;
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations() * kSeconds), benchmark::Counter::kIsRate);
}

void BM_Mp3DecodeThreaded(benchmark::State& state)
{
    Decode(state, 2, false);
}
void BM_Mp3DecodeOneProcessor(benchmark::State& state)
{
    Decode(state, 1, false);
}
void BM_Mp3DecodeOneProcessorScalar(benchmark::State& state)
{
    Decode(state, 1, true);
}

// A peer decoder run as a child process over the same file, its output to
// /dev/null.
void Peer(benchmark::State& state, const std::vector<std::string>& argv, double* secondsPerDecode)
{
    if (!BenchFile().ok) {
        state.SkipWithError("sox or lame could not make the test file");
        return;
    }
    const double start = Now();
    for (auto _ : state) {
        if (!RunTool(argv)) {
            state.SkipWithError((argv[0] + " failed").c_str());
            return;
        }
    }
    if (state.iterations())
        *secondsPerDecode = (Now() - start) / double(state.iterations());
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations() * kSeconds), benchmark::Counter::kIsRate);
}

void BM_Mp3DecodeMpg123(benchmark::State& state)
{
    Peer(state, {"sh", "-c", "exec mpg123 -q -e f32 -s \"$1\" >/dev/null", "sh", BenchFile().mp3}, &gMpg123Seconds);
}
void BM_Mp3DecodeFfmpegOneThread(benchmark::State& state)
{
    Peer(state,
         {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", BenchFile().mp3, "-f", "f32le", "-y", "/dev/null"},
         &gFfmpegSeconds);
}

} // namespace

BENCHMARK(BM_Mp3DecodeMpg123)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3DecodeFfmpegOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3DecodeThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3DecodeOneProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3DecodeOneProcessorScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
