// One forward pass of the separation network over a 1 × 1024 × 128 patch:
// the scalar loops that every separation effect runs once per patch. The
// weights are random; the figures do not depend on their values.

#include "neural/runtime/neural_weighted_unit.h"
#include "neural/runtime/separation_network.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void FillRandom(NeuralSeparationNetwork& net)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.2f, 0.2f);
    for (NeuralLayer* layer : net.AllLayers())
        for (auto& unit : layer->units)
            if (auto* weighted = dynamic_cast<NeuralWeightedUnit*>(unit.get()))
                for (uint64_t i = 0; i < weighted->weightCount; ++i)
                    weighted->weights.Get()[i] = d(rng);
}

void BM_SeparationForward(benchmark::State& state)
{
    NeuralSeparationNetwork net;
    if (!net.IsComplete()) {
        state.SkipWithError("the network's arrays could not be allocated");
        return;
    }
    FillRandom(net);
    std::vector<float> patch(kSeparationInputSize);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (float& v : patch)
        v = d(rng);
    net.SetInput(patch.data(), patch.size());
    for (auto _ : state) {
        net.Forward();
        benchmark::DoNotOptimize(net.GetOutput()[0]);
    }
    state.counters["patches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeparationForward)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeparationConstruct(benchmark::State& state)
{
    for (auto _ : state) {
        NeuralSeparationNetwork net;
        benchmark::DoNotOptimize(net.GetOutput());
    }
}
BENCHMARK(BM_SeparationConstruct)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
