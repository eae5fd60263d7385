#pragma once

#include "neural/runtime/neural_layer.h"

#include <cstdint>

class NeuralConv1DGeluLayer : public NeuralLayer
{
public:
    NeuralConv1DGeluLayer(float* input, uint64_t units, uint64_t channels, uint64_t length, uint64_t kernel,
                          uint64_t stride, uint64_t pad);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
};
