// The two compressor streams over 30 s of stereo, beside sox's own
// compressors on the same material in the same run: compand (one band,
// as the curve compressor) and mcompand (crossover bands, as the
// multiband compressor). Our side reads from memory; sox decodes and writes
// to null, so its figures include that work (wall time: sox runs as a child).

#include "audio/stream/sound_source.h"
#include "effects/processors/curve_compressor.h"
#include "effects/processors/multiband_compressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drains one synthesized stereo signal through the curve and multiband compressor streams, then
// times shell runs of sox on a WAV that sox generates. Material and Fixture build their data on
// first use and keep it for the process; the benchmarks touch them before the timing loop, so
// generation is not measured. Each timed pass covers 30 seconds of sound, which RealTime turns
// into one speed figure for both sides.
constexpr int kRate = 44100;
constexpr double kSeconds = 30.0;
constexpr LSoundTime kFrames = LSoundTime(kSeconds * kRate);

// A tone with noise that swells from quiet to loud, made once.
const std::vector<float>& Material()
{
    // The fixed seed repeats the same noise on each run. The swell rises from 0.05 to just under
    // 0.95, so peaks stay below about 0.95 * 0.9 = 0.855, short of full scale. Both channels share
    // the tone, but the noise is drawn for each channel separately.
    static const std::vector<float> v = [] {
        std::vector<float> s(size_t(kFrames) * 2);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (LSoundTime i = 0; i < kFrames; ++i) {
            const float swell = 0.05f + 0.9f * float(i) / float(kFrames);
            const float tone = std::sin(2.0f * float(M_PI) * 440.0f * float(i) / kRate);
            for (int c = 0; c < 2; ++c)
                s[size_t(i) * 2 + c] = swell * (0.6f * tone + 0.3f * d(rng));
        }
        return s;
    }();
    return v;
}

class MemorySource : public LSoundSourceBase
{
public:
    explicit MemorySource(const std::vector<float>& s) : LSoundSourceBase(kRate, 2, 1.0f), s_(s) {}
    void Read(float* out, LSoundTime frames) override
    {
        // Positions before the start or past the end give silence and still advance, so a stream
        // that reads beyond the material stays inside the vector.
        for (LSoundTime f = 0; f < frames; ++f, ++pos_)
            for (int c = 0; c < 2; ++c)
                out[f * 2 + c] = pos_ >= 0 && pos_ < kFrames ? s_[size_t(pos_) * 2 + c] : 0.0f;
    }
    LSoundTime GetPosition() override { return pos_; }
    LSoundTime GetLength() override { return kFrames; }
    void Seek(LSoundTime frame) override { pos_ = frame; }

private:
    // A reference, not a copy: the vector must outlive the source, as the static one in Material
    // does.
    const std::vector<float>& s_;
    LSoundTime pos_ = 0;
};

// Pulls exactly kFrames frames and shortens the last block to what is left. Nothing here seeks
// back, so the stream must be newly made.
void Drain(LSoundSource& s)
{
    std::vector<float> buf(size_t(kStreamBlockFrames) * 2);
    for (LSoundTime at = 0; at < kFrames; at += kStreamBlockFrames)
        s->Read(buf.data(), std::min(kStreamBlockFrames, kFrames - at));
    benchmark::DoNotOptimize(buf.data());
}

void RealTime(benchmark::State& state)
{
    // The library divides this total by elapsed time: 10 passes in 2 s give 300 / 2 = 150.
    state.counters["x real time"] =
        benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}

void BM_CurveCompressor(benchmark::State& state)
{
    const std::vector<float>& m = Material();
    float table[kCurveTableSize];
    // Unchanged up to -20, then 20 units of input become 6.667 of output, a 3:1 ratio.
    const LEQPoint curve[3] = {{-60, -60}, {-20, -20}, {0, -13.333f}};
    FillCurveGainTable(curve, 3, table);
    CurveCompressorSettings s;
    s.block_mode = state.range(0) != 0;
    for (auto _ : state) {
        // A new stream on each pass starts at frame 0 with no state left from the last one; its
        // construction is timed too.
        LSoundSource out(new CurveCompressorStream(LSoundSource(new MemorySource(m)), table, s));
        Drain(out);
    }
    state.SetLabel(s.block_mode ? "per block" : "per sample");
    RealTime(state);
}
BENCHMARK(BM_CurveCompressor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultibandCompressor(benchmark::State& state)
{
    const std::vector<float>& m = Material();
    const MultibandCompressorSettings settings = DefaultMultibandCompressorSettings(state.range(0) != 0);
    for (auto _ : state) {
        // Declared before the stream, so the process is destroyed after it.
        MultibandCompressorProcess p(&settings);
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new MemorySource(m)));
        Drain(out);
    }
    state.SetLabel(settings.absolute ? "absolute" : "relative");
    RealTime(state);
}
BENCHMARK(BM_MultibandCompressor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same material as a float WAV for sox, written once by sox itself.
const std::string& Fixture()
{
    // An empty path marks failure. It is cached like a good one, so sox is not tried again and
    // each later caller sees the same result.
    static const std::string path = [] {
        const std::string p = "/tmp/klangor-compressors-bench-" + std::to_string(getpid()) + ".wav";
        const std::string cmd = "sox -n -r 44100 -c 2 -e floating-point -b 32 \"" + p +
                                "\" synth 30 sine 440 synth 30 whitenoise mix fade q 30 0 0 vol 0.5 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            return std::string();
        std::atexit([] { unlink(Fixture().c_str()); });
        return p;
    }();
    return path;
}

void RunSox(benchmark::State& state, const std::string& effect)
{
    if (Fixture().empty()) {
        state.SkipWithError("sox could not make the fixture");
        return;
    }
    const std::string line = "sox \"" + Fixture() + "\" -n " + effect + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(line.c_str()) != 0) {
            state.SkipWithError(effect.c_str());
            return;
        }
    }
    RealTime(state);
}

void BM_SoxCompand(benchmark::State& state)
{
    RunSox(state, "compand 0.02,0.5 6:-60,-60,-20,-20,0,-13.3");
}
BENCHMARK(BM_SoxCompand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxMcompand(benchmark::State& state)
{
    // Three crossover frequencies split the signal into four bands with the same curve. The inner
    // quotes keep each band's settings as one shell argument.
    RunSox(state, "mcompand \"0.005,0.1 -47,-40,-34,-34,-17,-33\" 200 \"0.005,0.1 -47,-40,-34,-34,-17,-33\" 600 "
                  "\"0.005,0.1 -47,-40,-34,-34,-17,-33\" 5000 \"0.005,0.1 -47,-40,-34,-34,-17,-33\"");
}
BENCHMARK(BM_SoxMcompand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
