#pragma once

#include "neural/runtime/neural_unit.h"

// Parameterless units over one input: nothing to save, load or randomize.
class NeuralReshapeUnit : public NeuralUnit
{
public:
    bool Save(LSDFWriter*) override { return true; }
    bool IsComplete() const override { return NeuralUnit::IsComplete() && input; }
    void SetSharedInput(const float* array) override { input = array; }

    const float* input = nullptr;
};
