// The separations on 3 minutes of stereo at 44100 Hz through the separation
// sink: the vocal model on the mono mix and the drum model on each channel.
// Reported: the real-time factor (processing seconds per second of audio),
// and the network's seconds apart from framing, masks and overlap-add. The
// weights are zero; the figures do not depend on their values.

#include "neural/runtime/model_component.h"
#include "neural/runtime/separation_network.h"
#include "neural/separation/separation_sink.h"

#include "core/threads/task_context.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs whole separations and splits their cost into network time and the rest. The first benchmark
// writes a network file for each model into a temporary folder and registers an installer that
// points the model components there. Separate then builds a fresh sink in each iteration, pushes
// the shared input through it in blocks and finishes it. The folder path is shared state: it gates
// the writing, tells the installer where to look and is removed when the program exits.
constexpr int32_t kRate = 44100;
constexpr uint64_t kFrames = uint64_t(kRate) * 180;

std::string g_folder;

// The model files go with the program.
struct RemoveFolder
{
    // g_folder is defined before g_remove, so it is destroyed after it and is still valid here. It
    // is empty if no folder was made, and then nothing is removed.
    ~RemoveFolder()
    {
        if (!g_folder.empty())
            std::filesystem::remove_all(g_folder);
    }
} g_remove;

bool InstallFromFolder(LTaskContext*, const char* name, std::string& folder)
{
    if (!std::filesystem::exists(g_folder + "/" + name + ".nn"))
        return false;
    folder = g_folder.c_str();
    return true;
}

bool WriteComponents()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/klangor-separation-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    // Set before the files are written, so the folder is also removed at exit if saving fails.
    g_folder = tmpl;
    LNullTaskContext task;
    for (const char* name : {kVocalSeparationComponent, kDrumSeparationComponent}) {
        NeuralSeparationNetwork net;
        if (!net.IsComplete() || net.SaveToFile(&task, (g_folder + "/" + name + ".nn").c_str()) != 0)
            return false;
    }
    SetModelComponentInstaller(InstallFromFolder);
    return true;
}

const std::vector<float>& Input()
{
    // Built on the first call and then shared; the fixed seed gives the same 15876000 interleaved
    // samples in every run.
    static const std::vector<float> samples = [] {
        std::vector<float> v(kFrames * 2);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (float& x : v)
            x = d(rng);
        return v;
    }();
    return samples;
}

void Separate(benchmark::State& state, bool drums)
{
    if (g_folder.empty() && !WriteComponents()) {
        state.SkipWithError("the model files could not be written");
        return;
    }
    const std::vector<float>& input = Input();
    double network = 0, total = 0;
    for (auto _ : state) {
        KRNeuralSeparationIO io(kRate, 2, drums ? 1 : 0);
        io.SetOutput(0, LSoundSink()); // discarding outputs
        io.SetOutput(1, LSoundSink());
        LNullTaskContext task;
        KRSeparationModel* model = drums ? static_cast<KRSeparationModel*>(new KRDrumSeparationModel(2, 2))
                                         : new KRVocalSeparationModel(1, 2);
        auto* sink = new KRSeparationSink(&io, &task, model);
        LSoundSink handle(sink);
        if (sink->HasFailed()) {
            state.SkipWithError("the separation sink could not be built");
            return;
        }
        // The clock starts after the model and sink are built, so the counters leave construction
        // out, while the benchmark's own time includes it.
        const auto start = std::chrono::steady_clock::now();
        // The position counts frames, hence the factor 2 for stereo samples. The last of the 969
        // blocks holds the remaining 8144 frames.
        for (uint64_t at = 0; at < kFrames; at += 8192)
            sink->Write(input.data() + at * 2, LSoundTime(std::min<uint64_t>(8192, kFrames - at)));
        // Finishing belongs to the measured stretch, and the network's seconds are read only after
        // it.
        sink->Finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        network += sink->NetworkSeconds();
    }
    const double runs = double(state.iterations());
    const double audio = double(kFrames) / kRate;
    // With 90 seconds of processing for the 180 seconds of audio this gives 0.5; below 1 is faster
    // than real time.
    state.counters["realtime_factor"] = total / runs / audio;
    state.counters["network_s"] = network / runs;
    state.counters["framing_overlap_add_s"] = (total - network) / runs;
}

void BM_VocalSeparation(benchmark::State& state)
{
    Separate(state, false);
}
void BM_DrumSeparation(benchmark::State& state)
{
    Separate(state, true);
}
BENCHMARK(BM_VocalSeparation)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DrumSeparation)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
