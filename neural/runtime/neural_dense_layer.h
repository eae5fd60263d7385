#pragma once

#include "neural/runtime/neural_layer.h"

#include <cstdint>

class NeuralDenseLayer : public NeuralLayer
{
public:
    // rows × units outputs; every unit reads inputSize / rows values per row.
    NeuralDenseLayer(float* input, uint64_t inputSize, uint64_t units, uint64_t rows, bool gelu = false);
    // On a previous layer's output; no units when its size does not divide into rows.
    NeuralDenseLayer(NeuralLayer* previous, uint64_t units, uint64_t rows, bool gelu = false);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;

private:
    void Build(uint64_t units, uint64_t rows, bool gelu);
};
