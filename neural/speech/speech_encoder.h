#pragma once

// The audio encoder of the speech models: two GELU convolutions over the
// 80 × 3000 log-mel input (the second halves the length), the positional
// table added to the 1500 transposed rows, four transformer blocks without
// mask, cross-attention or caches, and a final layer norm. Model file: 2000
// (convolution 1), 2000 (convolution 2), four 2008, 2000 (norm), 2009 (the
// 1500 × 384 positional table), matched by position.

#include "neural/runtime/neural_attention.h"
#include "neural/runtime/neural_conv1d_gelu_layer.h"
#include "neural/runtime/neural_layer_norm.h"

#include <cstdint>
#include <memory>

class LTaskContext;

constexpr uint64_t kSpeechMelBands = 80;
constexpr uint64_t kSpeechMelFrames = 3000;
constexpr uint64_t kSpeechEncoderRows = 1500;
constexpr const char* kEncoderComponentName = "SpeechEncoder";

class LSpeechEncoder
{
public:
    explicit LSpeechEncoder(float* melInput);

    // 0 done, 1 cancelled (tested after each stage), 2 incomplete. The
    // output takes 1500 × 384 floats.
    int Forward(LTaskContext* task, float* output);
    // 2 also for a positional table shorter than 1500 × 384 floats and for a
    // part left unloaded.
    int LoadFromFile(LTaskContext* task, const char* path);
    int SaveToFile(LTaskContext* task, const char* path);
    void Randomize();
    bool IsComplete() const;

    std::unique_ptr<NeuralConv1DGeluLayer> conv1, conv2;
    NeuralArray rows; // 1500 × 384, the blocks' input
    NeuralArray positions;
    std::unique_ptr<NeuralTransformerBlock> blocks[kNeuralBlocks];
    std::unique_ptr<NeuralLayerNorm> finalNorm;
};
