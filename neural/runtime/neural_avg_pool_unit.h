#pragma once

#include "neural/runtime/neural_reshape_unit.h"

#include <cstdint>

class NeuralAvgPoolUnit : public NeuralReshapeUnit
{
public:
    void Forward() override;

    uint64_t channels = 0, height = 0, width = 0, poolHeight = 1, poolWidth = 1;
};
