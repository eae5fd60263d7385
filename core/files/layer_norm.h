#pragma once

// Layer normalisation of the neural runtime: the input vector is split into
// rows of a fixed length, each normalised to zero mean and unit variance and
// then scaled by a per-element gain and shifted by a bias shared by all rows.

#include <cstdint>
#include <memory>
#include <vector>

class LSDFWriter;
class LSDFReader;
struct LSDFChunk;

// The interface every layer of a network implements.
class NeuralLayer
{
public:
    virtual ~NeuralLayer() = default;
    virtual float Compute() = 0;
    virtual bool Save(LSDFWriter* writer) = 0;
    virtual bool Load(LSDFReader* reader, const LSDFChunk* parent) = 0;
    virtual void InitializeWeights() = 0;
};

// Chunk ids of the saved gain and bias arrays.
enum : uint32_t
{
    kLayerNormGainChunk = 1006,
    kLayerNormBiasChunk = 1007,
};

class NeuralLayerNormRow : public NeuralLayer
{
public:
    NeuralLayerNormRow(uint64_t length, float* gainArray, float* biasArray);

    // Returns the scale 1 / sqrt(variance + epsilon) it used.
    float Compute() override;
    bool Save(LSDFWriter* writer) override;
    bool Load(LSDFReader* reader, const LSDFChunk* parent) override;
    void InitializeWeights() override {}

    float* output = nullptr;
    uint64_t n = 0;
    float* input = nullptr;
    float mean = 0.0f;
    float variance = 0.0f;
    float* gain = nullptr;
    float* bias = nullptr;
    float epsilon = 1e-5f;
};

class NeuralLayerNorm
{
public:
    static constexpr uint64_t kDefaultRowLength = 384;

    // Gain starts at 1 and bias at 0 until weights are loaded.
    NeuralLayerNorm(uint64_t rowCount, uint64_t rowLength = kDefaultRowLength);

    bool SetInput(float* data, uint64_t capacity);
    bool SetOutput(float* data, uint64_t capacity);
    void Compute();

    uint64_t rowCount = 0;
    std::vector<std::unique_ptr<NeuralLayerNormRow>> rows;
    std::vector<float> ownOutput;
    uint64_t totalValues = 0;
    float* input = nullptr;
    uint64_t rowLength = kDefaultRowLength;
    std::vector<float> gain;
    std::vector<float> bias;
    uint64_t outputLength = 0;

private:
    bool RowsReady() const;
};
