#pragma once

#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_model_file.h"

#include <cstdint>
#include <vector>

// The inputs' outputs one after another.
class NeuralConcatLayer : public NeuralLayer
{
public:
    explicit NeuralConcatLayer(const std::vector<NeuralLayer*>& inputs);
    bool SetInput(float*, uint64_t) override { return false; }
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
    bool IsComplete() const override;

    std::vector<float*> inputArrays;
    std::vector<uint64_t> inputSizes;
};
