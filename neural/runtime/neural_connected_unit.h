#pragma once

#include "neural/runtime/neural_weighted_unit.h"

#include <cstdint>

class NeuralConnectedUnit : public NeuralWeightedUnit
{
public:
    using NeuralWeightedUnit::NeuralWeightedUnit;
    // Scaled by √(6 / (2·inputSize)).
    void Randomize() override;
    bool IsComplete() const override { return NeuralWeightedUnit::IsComplete() && input; }
    void SetSharedInput(const float* array) override { input = array; }

    uint64_t inputSize = 0;
    const float* input = nullptr;
};
