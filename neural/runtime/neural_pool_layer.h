/*
 * Declares a pooling layer that has no weights, so its place in a model file is held by an empty
 * chunk.
 */
#pragma once

#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_model_file.h"

#include <cstdint>

// Block means: C × H/ph × W/pw.
class NeuralPoolLayer : public NeuralLayer
{
public:
    NeuralPoolLayer(NeuralLayer* previous, uint64_t channels, uint64_t height, uint64_t width, uint64_t poolHeight,
                    uint64_t poolWidth);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    // Reads nothing; the network's loader skips past the chunk afterwards.
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
};
