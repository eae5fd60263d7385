#pragma once

#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_layer_norm_unit.h"
#include "neural/runtime/neural_math.h"

#include <cstdint>

class NeuralLayerNorm : public NeuralLayer
{
public:
    static constexpr uint64_t kDefaultWidth = 384;

    // size / width rows; no units when size is not a multiple of width.
    NeuralLayerNorm(float* input, uint64_t size, uint64_t width = kDefaultWidth);
    NeuralLayerNorm(NeuralLayer* previous, uint64_t width);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // One 2001 chunk: every row shares gamma and beta.
    bool Save(LSDFWriter* writer) override;
    int Load(LSDFReader* reader, const LSDFChunk& chunk) override;
    bool IsComplete() const override;

    NeuralLayerNormUnit* Row(uint64_t i) const { return static_cast<NeuralLayerNormUnit*>(units[i].get()); }

    uint64_t width = kDefaultWidth;
    NeuralArray gamma; // starts at 1
    NeuralArray beta;

private:
    void Build();
};
