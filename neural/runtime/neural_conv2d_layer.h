#pragma once

#include "neural/runtime/neural_conv2d_base_unit.h"
#include "neural/runtime/neural_layer.h"

#include <cstdint>

enum class NeuralConvKind
{
    kBatchNormRelu,
    kSigmoid,
    kLinear,
};

// Output outChannels × H' × W' with H' = (H − kernel + 2·pad) / stride + 1.
class NeuralConv2DLayer : public NeuralLayer
{
public:
    NeuralConv2DLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                      uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad,
                      NeuralConvKind kind = NeuralConvKind::kBatchNormRelu);
    // Over an array of the caller (a network's input).
    NeuralConv2DLayer(float* input, uint64_t inputSize, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                      uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad,
                      NeuralConvKind kind = NeuralConvKind::kBatchNormRelu);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;

    NeuralConv2DBaseUnit* Unit(uint64_t i) const { return static_cast<NeuralConv2DBaseUnit*>(units[i].get()); }

    uint64_t outHeight = 0, outWidth = 0;
};
