#pragma once

#include "neural/runtime/neural_dense_layer.h"

#include <cstdint>

class NeuralDenseGeluLayer : public NeuralDenseLayer
{
public:
    NeuralDenseGeluLayer(float* input, uint64_t inputSize, uint64_t units, uint64_t rows)
        : NeuralDenseLayer(input, inputSize, units, rows, true)
    {
    }
    NeuralDenseGeluLayer(NeuralLayer* previous, uint64_t units, uint64_t rows)
        : NeuralDenseLayer(previous, units, rows, true)
    {
    }
};
