// Encoding a 10-minute 44.1 kHz stereo file (made by sox when the run starts)
// to FLAC through our writer, beside the reference tool's encode of the same
// samples at the same level (`flac -N` from a WAV), the two alternating
// round by round in the same run: medians by wall clock and by processor
// time (ours from the thread's clock, flac's from wait4), the size ratio,
// and whether `flac -t` passes ours and `flac -d` gives flac's samples.

#include "audio/io/flac/flac_sink.h"
#include "bench/bench_temp_folder.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
        const std::string raw = f.folder + "/in.s16";
        // Music-like material: tones over noise.
        if (!RunTool({"sox", "-R", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", f.wav, "synth", "600", "sine",
                      "220-880", "pinknoise", "vol", "0.7"}) ||
            !RunTool({"sox", "-V1", f.wav, "-t", "s16", "-L", raw}))
            return f;
        std::ifstream r(raw, std::ios::binary);
        std::vector<int16_t> ints(size_t(kFrames) * 2);
        r.read(reinterpret_cast<char*>(ints.data()), std::streamsize(ints.size() * sizeof(int16_t)));
        f.ok = r.gcount() == std::streamsize(ints.size() * sizeof(int16_t));
        // v / 32767 is written back as v (the writer scales by 32767), so our
        // file holds the WAV's integers and both decodes can be compared.
        f.samples.resize(ints.size());
        for (size_t i = 0; i < ints.size(); ++i)
            f.samples[i] = float(ints[i]) / 32767.0f;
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

double Seconds(const struct timespec& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Clock(clockid_t id)
{
    struct timespec t{};
    clock_gettime(id, &t);
    return Seconds(t);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both files decoded by `flac -d` to raw integers, and our file through
// `flac -t` (its MD5): true when ours passes and gives flac's samples.
bool DecodesAlike(const std::string& ours, const std::string& tool)
{
    auto decode = [](const std::string& in) {
        const std::string out = in + ".raw";
        std::string bytes;
        if (RunTool({"flac", "-s", "-d", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o", out,
                     in})) {
            std::ifstream r(out, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(r), std::istreambuf_iterator<char>());
        }
        remove(out.c_str());
        return bytes;
    };
    const std::string a = decode(ours);
    return RunTool({"flac", "-s", "-t", ours}) && !a.empty() && a == decode(tool);
}

// One encode through our writer: wall and this thread's processor seconds.
bool EncodeOurs(const Input& in, const std::string& target, uint8_t level, double* wall, double* cpu)
{
    FlacEncodeSettings settings;
    settings.level = level;
    settings.dither = 0;
    const double w0 = Clock(CLOCK_MONOTONIC), c0 = Clock(CLOCK_THREAD_CPUTIME_ID);
    LSoundSink sink;
    CreateFlacSink(&sink, target.c_str(), &settings);
    for (int64_t at = 0; at < kFrames; at += kStreamBlockFrames)
        sink->Write(in.samples.data() + at * 2, std::min<int64_t>(kStreamBlockFrames, kFrames - at));
    sink->Finish();
    *cpu = Clock(CLOCK_THREAD_CPUTIME_ID) - c0;
    *wall = Clock(CLOCK_MONOTONIC) - w0;
    return !sink->HasFailed();
}

// One `flac -N` of the WAV: wall seconds and the child's processor seconds
// from wait4.
bool EncodeTool(const Input& in, const std::string& target, int level, double* wall, double* cpu)
{
    const std::string option = "-" + std::to_string(level);
    std::vector<std::string> argv = {"flac", "-s", "-f", option, "-o", target, in.wav};
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const double w0 = Clock(CLOCK_MONOTONIC);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    *wall = Clock(CLOCK_MONOTONIC) - w0;
    *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ours and `flac` at one level, alternating round by round so that load
// shifting during the run falls on both alike: median seconds of each, and
// the median of the rounds' ratios (flac's time over ours: above 1, ours is
// faster) by wall clock and by processor time.
void BM_FlacEncodeBesideTool(benchmark::State& state)
{
    const Input& in = BenchInput();
    if (!in.ok) {
        state.SkipWithError("sox could not make the input");
        return;
    }
    const int level = int(state.range(0));
    const std::string ours = in.folder + "/ours.flac", tool = in.folder + "/tool.flac";
    std::vector<double> oursWall, oursCpu, toolWall, toolCpu, ratioWall, ratioCpu;
    for (auto _ : state) {
        double ow = 0, oc = 0, tw = 0, tc = 0;
        // Which goes first alternates too.
        const bool oursFirst = oursWall.size() % 2 == 0;
        if (oursFirst && !EncodeOurs(in, ours, uint8_t(level), &ow, &oc)) {
            state.SkipWithError("the writer failed");
            break;
        }
        if (!EncodeTool(in, tool, level, &tw, &tc)) {
            state.SkipWithError("flac failed");
            break;
        }
        if (!oursFirst && !EncodeOurs(in, ours, uint8_t(level), &ow, &oc)) {
            state.SkipWithError("the writer failed");
            break;
        }
        oursWall.push_back(ow), oursCpu.push_back(oc), toolWall.push_back(tw), toolCpu.push_back(tc);
        ratioWall.push_back(tw / ow), ratioCpu.push_back(tc / oc);
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    state.counters["ours_ms"] = Median(oursWall) * 1000;
    state.counters["flac_ms"] = Median(toolWall) * 1000;
    state.counters["ours_cpu_ms"] = Median(oursCpu) * 1000;
    state.counters["flac_cpu_ms"] = Median(toolCpu) * 1000;
    state.counters["x_flac_wall"] = Median(ratioWall);
    state.counters["x_flac_cpu"] = Median(ratioCpu);
    state.counters["bytes"] = double(FileBytes(ours));
    state.counters["flac_bytes"] = double(FileBytes(tool));
    state.counters["x_flac_bytes"] = double(FileBytes(ours)) / double(FileBytes(tool));
    state.counters["decodes_alike"] = DecodesAlike(ours, tool) ? 1 : 0;
}

// Every level the writer offers (the settings page's 0 to 4), five rounds each.
BENCHMARK(BM_FlacEncodeBesideTool)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
