#pragma once

#include "neural/runtime/neural_conv2d_base_unit.h"

// Convolution, batch normalisation without epsilon, ReLU.
class NeuralConv2DUnit : public NeuralConv2DBaseUnit
{
public:
    using NeuralConv2DBaseUnit::NeuralConv2DBaseUnit;
    void Forward() override;
    bool Save(LSDFWriter* writer) override;

    float runningMean = 0.0f, runningVariance = 1.0f, gamma = 1.0f, beta = 0.0f, momentum = 1.0f;
    bool training = false;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};
