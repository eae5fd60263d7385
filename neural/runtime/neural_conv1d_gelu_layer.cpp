#include "neural/runtime/neural_conv1d_gelu_layer.h"

#include "neural/runtime/neural_conv1d_gelu_unit.h"

#include <memory>

NeuralConv1DGeluLayer::NeuralConv1DGeluLayer(float* in, uint64_t unitCount, uint64_t channels, uint64_t length,
                                             uint64_t kernel, uint64_t stride, uint64_t pad)
{
    input = in;
    inputSize = channels * length;
    if (unitCount == 0 || channels == 0 || stride == 0 || length + 2 * pad < kernel)
        return;
    const uint64_t outLen = (length - kernel + 2 * pad) / stride + 1;
    AllocateOutput(unitCount * outLen);
    for (uint64_t i = 0; i < unitCount; ++i) {
        auto unit = std::make_unique<NeuralConv1DGeluUnit>(channels * kernel);
        unit->inputSize = inputSize;
        unit->input = in;
        unit->channels = channels;
        unit->length = length;
        unit->kernel = kernel;
        unit->stride = stride;
        unit->pad = pad;
        unit->output = output.Get() ? output.Get() + i * outLen : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralConv1DGeluLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralConv1DGeluLayer::SetOutput(float* array, uint64_t size)
{
    if (units.empty())
        return false;
    return PlaceOutputs(array, size, outputSize / units.size());
}
