#pragma once

#include "neural/runtime/neural_connected_unit.h"

#include <cstdint>

class NeuralConv1DGeluUnit : public NeuralConnectedUnit
{
public:
    using NeuralConnectedUnit::NeuralConnectedUnit;
    void Forward() override;

    uint64_t channels = 0, length = 0, kernel = 0, stride = 0, pad = 0;
};
