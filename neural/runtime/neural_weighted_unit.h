/*
 * Base for units that hold one weight array and a bias.
 */
#pragma once

#include "neural/runtime/neural_math.h"
#include "neural/runtime/neural_unit.h"

#include <cstdint>

class NeuralWeightedUnit : public NeuralUnit
{
public:
    explicit NeuralWeightedUnit(uint64_t count);
    bool Save(LSDFWriter* writer) override;
    void Randomize() override;
    bool IsComplete() const override
    {
        /* weightCount keeps the requested size even when the allocation is refused, which tells a
           refused array from a unit that wants no weights. */
        return NeuralUnit::IsComplete() && (weightCount == 0 || weights.Get());
    }

    uint64_t weightCount = 0;
    NeuralArray weights;
    float bias = 0.0f;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};
