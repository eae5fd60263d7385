#pragma once

#include "neural/runtime/neural_unit.h"

#include <cstdint>

// One row normalised; gamma and beta belong to the layer and are shared.
class NeuralLayerNormUnit : public NeuralUnit
{
public:
    NeuralLayerNormUnit(uint64_t rowWidth, float* sharedGamma, float* sharedBeta)
        : width(rowWidth), gamma(sharedGamma), beta(sharedBeta)
    {
    }
    void Forward() override;
    bool Save(LSDFWriter* writer) override;
    bool IsComplete() const override { return NeuralUnit::IsComplete() && gamma && beta && input; }

    uint64_t width = 0;
    const float* input = nullptr;
    float mean = 0.0f;
    float variance = 0.0f;
    float* gamma = nullptr;
    float* beta = nullptr;
    float epsilon = 1e-5f;

protected:
    bool LoadChild(LSDFReader* reader, const LSDFChunk& chunk) override;
};
