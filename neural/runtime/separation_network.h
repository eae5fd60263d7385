#pragma once

// The separation network: a U-Net from a 1 × 1024 × 128 spectrogram patch to
// a mask of the same size with values in [0, 1]. Eight groups, each a
// network of its own, hold its 25 layers in file order; all arrays (about
// 30 million floats) are allocated at construction and Forward allocates
// nothing.

#include "neural/runtime/neural_network.h"

#include <memory>
#include <vector>

constexpr uint64_t kSeparationRows = 1024;
constexpr uint64_t kSeparationColumns = 128;
constexpr uint64_t kSeparationInputSize = kSeparationRows * kSeparationColumns; // 131,072
constexpr uint64_t kSeparationLayers = 25;

// A convolution to outChannels, then one with stride 2.
class NeuralEncoderBlock : public NeuralNetwork
{
public:
    NeuralEncoderBlock(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels, uint64_t rows,
                       uint64_t columns);
    // The first block reads the network's input, an array of its own.
    NeuralEncoderBlock(uint64_t outChannels, uint64_t inChannels, uint64_t rows, uint64_t columns);
    // The stride-1 convolution, the decoder's skip input.
    NeuralLayer* Skip() const { return layers.front().get(); }

private:
    void Build(float* input, uint64_t inputSize, uint64_t outChannels, uint64_t inChannels, uint64_t rows,
               uint64_t columns);
};

class NeuralBottleneck : public NeuralNetwork
{
public:
    // deepest: 64 × 128 × 16.
    explicit NeuralBottleneck(NeuralLayer* deepest);
};

// Bilinear doubling, concatenation with the skip features, convolution.
class NeuralDecoderBlock : public NeuralNetwork
{
public:
    NeuralDecoderBlock(NeuralLayer* input, NeuralLayer* skip, uint64_t outChannels, uint64_t skipChannels,
                       uint64_t targetRows, uint64_t targetColumns, uint64_t inChannels, uint64_t inRows,
                       uint64_t inColumns);
};

class NeuralSeparationHead : public NeuralNetwork
{
public:
    explicit NeuralSeparationHead(NeuralLayer* features);
};

class NeuralSeparationNetwork : public NeuralNetwork
{
public:
    NeuralSeparationNetwork();

    // Copies exactly 131,072 values into the input; any other count is ignored.
    void SetInput(const float* values, uint64_t count) override;
    void Forward() override;
    bool IsComplete() const override;
    // "Loading network from SDF file"; the 25 layer chunks into the 25 layers.
    // 1 cancelled; 2 for a file that cannot be opened, ends before every
    // layer is filled, or a group that fails.
    int Load(LTaskContext* task, const char* path);
    int LoadFromFile(LTaskContext* task, const char* path) override { return Load(task, path); }
    int SaveLayers(LTaskContext* task, LSDFWriter* writer) override;
    int LoadLayers(LTaskContext* task, LSDFReader* reader) override;

    float* Input() const { return groups.front()->input.Get(); }
    // The 25 layers in file order.
    std::vector<NeuralLayer*> AllLayers() const;

    std::vector<std::unique_ptr<NeuralNetwork>> groups;
};
