#pragma once

#include "neural/runtime/neural_conv2d_base_unit.h"

class NeuralConv2DLinearUnit : public NeuralConv2DBaseUnit
{
public:
    using NeuralConv2DBaseUnit::NeuralConv2DBaseUnit;
    void Forward() override { Convolve(); }
};
