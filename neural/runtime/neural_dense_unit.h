#pragma once

#include "neural/runtime/neural_connected_unit.h"

#include <cstdint>

// One feature of every row; optionally through Gelu.
class NeuralDenseUnit : public NeuralConnectedUnit
{
public:
    NeuralDenseUnit(uint64_t count, bool gelu) : NeuralConnectedUnit(count), gelu_(gelu) {}
    void Forward() override;

    uint64_t stride = 0;

private:
    bool gelu_;
};
