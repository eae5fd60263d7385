#pragma once

#include "neural/runtime/neural_connected_unit.h"

#include <cstdint>

// The convolution shared by the 2-D units; the kinds differ in what follows.
class NeuralConv2DBaseUnit : public NeuralConnectedUnit
{
public:
    using NeuralConnectedUnit::NeuralConnectedUnit;
    uint64_t OutHeight() const;
    uint64_t OutWidth() const;

    uint64_t channels = 0, height = 0, width = 0, kernel = 0, stride = 0, pad = 0;
    uint64_t groups = 1, groupIndex = 0;

protected:
    void Convolve();
};
