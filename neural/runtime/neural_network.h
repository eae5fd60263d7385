#pragma once

// A network: an ordered list of layers run one after another, an input array,
// and the model file (SDF file type 45: one 2000 chunk per layer under the
// root) it is saved to and loaded from. Results of the file operations:
// 0 done, 1 cancelled, 2 failed.

#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LTaskContext;

constexpr const char* kNeuralSavingStatus = "Saving network to SDF file";
constexpr const char* kNeuralLoadingStatus = "Loading network from SDF file";

// Opens path with a shared non-blocking lock and a type-45 reader and hands
// the reader to read; 2 when the file cannot be opened that way.
int ReadNeuralModelFile(LTaskContext* task, const char* path, const std::function<int(LSDFReader*)>& read);
// Writes a type-45 file through write into a file beside path and renames it
// over path when write answers 0; 2 while another holder locks path.
int WriteNeuralModelFile(LTaskContext* task, const char* path, const std::function<int(LSDFWriter*)>& write);

class NeuralNetwork
{
public:
    explicit NeuralNetwork(uint64_t inputSize = 0);
    NeuralNetwork(const NeuralNetwork&) = delete;
    NeuralNetwork& operator=(const NeuralNetwork&) = delete;
    virtual ~NeuralNetwork() = default;

    // Appends a layer; the last one added is the output layer.
    template <class L, class... A> L* Add(A&&... args)
    {
        auto layer = std::make_unique<L>(std::forward<A>(args)...);
        L* raw = layer.get();
        layers.push_back(std::move(layer));
        outputLayer = raw;
        return raw;
    }

    // Every layer in order; nothing at all when the network is incomplete, so
    // no result is ever computed on arrays that were refused.
    virtual void Forward();
    // SetInput, Forward, the first output value (0 without an output).
    float Run(const float* values, uint64_t count);
    // 1 when cancelled after a layer, else 0; progress k / layers.
    int ForwardWithProgress(LTaskContext* task, const float* values, uint64_t count);
    // Copies the values when count equals inputSize, else does nothing.
    virtual void SetInput(const float* values, uint64_t count);

    // Written to a file beside path and renamed over it: a cancelled or
    // failed save leaves the old file. 2 when another holder locks path.
    int SaveToFile(LTaskContext* task, const char* path);
    // Every 2000 chunk of the root into the next layer; 2 for a chunk more
    // than layers, a file that ends before every layer was given one, a
    // locked or foreign file, or an incomplete network.
    virtual int LoadFromFile(LTaskContext* task, const char* path);
    // The layers into an open writer; 1 when cancelled between layers.
    virtual int SaveLayers(LTaskContext* task, LSDFWriter* writer);
    // From the reader's position on, exactly as many 2000 chunks as there are
    // layers, so networks can share one file in turn.
    virtual int LoadLayers(LTaskContext* task, LSDFReader* reader);

    // Layers built with their units and arrays, input allocated.
    virtual bool IsComplete() const;
    float* GetOutput() const { return outputLayer ? outputLayer->GetOutput() : nullptr; }

    std::vector<std::unique_ptr<NeuralLayer>> layers;
    NeuralLayer* outputLayer = nullptr;
    uint64_t inputSize = 0;
    NeuralArray input;

private:
    int LoadLayersFrom(LTaskContext* task, LSDFReader* reader, bool wholeRoot);
};
