#pragma once

#include "neural/runtime/neural_conv2d_layer.h"

#include <cstdint>

// The sigmoid and linear kinds: the same geometry, other units.
template <NeuralConvKind Kind> class NeuralConv2DKindLayer : public NeuralConv2DLayer
{
public:
    NeuralConv2DKindLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels, uint64_t height,
                          uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad)
        : NeuralConv2DLayer(previous, outChannels, inChannels, height, width, kernel, stride, pad, Kind)
    {
    }
    NeuralConv2DKindLayer(float* input, uint64_t inputSize, uint64_t outChannels, uint64_t inChannels,
                          uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride, uint64_t pad)
        : NeuralConv2DLayer(input, inputSize, outChannels, inChannels, height, width, kernel, stride, pad, Kind)
    {
    }
};
using NeuralConv2DSigmoidLayer = NeuralConv2DKindLayer<NeuralConvKind::kSigmoid>;
using NeuralConv2DLinearLayer = NeuralConv2DKindLayer<NeuralConvKind::kLinear>;
