#pragma once

#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_model_file.h"

#include <cstdint>

// Align-corners bilinear upsampling; no unit when the target is smaller.
class NeuralResizeLayer : public NeuralLayer
{
public:
    NeuralResizeLayer(NeuralLayer* previous, uint64_t channels, uint64_t inHeight, uint64_t inWidth,
                      uint64_t outHeight, uint64_t outWidth);
    bool SetInput(float* array, uint64_t size) override;
    bool SetOutput(float* array, uint64_t size) override;
    // Its layer chunk is empty.
    bool Save(LSDFWriter*) override { return true; }
    int Load(LSDFReader*, const LSDFChunk&) override { return kNeuralOk; }
};
