#include "neural/runtime/neural_conv2d_layer.h"

#include "neural/runtime/neural_conv2d_linear_unit.h"
#include "neural/runtime/neural_conv2d_sigmoid_unit.h"
#include "neural/runtime/neural_conv2d_unit.h"

#include <memory>

NeuralConv2DLayer::NeuralConv2DLayer(NeuralLayer* previous, uint64_t outChannels, uint64_t inChannels,
                                     uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride,
                                     uint64_t pad, NeuralConvKind kind)
    : NeuralConv2DLayer(previous ? previous->GetOutput() : nullptr, previous ? previous->outputSize : 0,
                        outChannels, inChannels, height, width, kernel, stride, pad, kind)
{
}

NeuralConv2DLayer::NeuralConv2DLayer(float* in, uint64_t size, uint64_t outChannels, uint64_t inChannels,
                                     uint64_t height, uint64_t width, uint64_t kernel, uint64_t stride,
                                     uint64_t pad, NeuralConvKind kind)
{
    input = in;
    inputSize = size;
    if (outChannels == 0 || inChannels == 0 || stride == 0 || height + 2 * pad < kernel ||
        width + 2 * pad < kernel)
        return;
    outHeight = (height - kernel + 2 * pad) / stride + 1;
    outWidth = (width - kernel + 2 * pad) / stride + 1;
    const uint64_t plane = outHeight * outWidth;
    AllocateOutput(outChannels * plane);
    const uint64_t weightCount = inChannels * kernel * kernel;
    for (uint64_t i = 0; i < outChannels; ++i) {
        std::unique_ptr<NeuralConv2DBaseUnit> unit;
        if (kind == NeuralConvKind::kBatchNormRelu)
            unit = std::make_unique<NeuralConv2DUnit>(weightCount);
        else if (kind == NeuralConvKind::kSigmoid)
            unit = std::make_unique<NeuralConv2DSigmoidUnit>(weightCount);
        else
            unit = std::make_unique<NeuralConv2DLinearUnit>(weightCount);
        unit->inputSize = inputSize;
        unit->input = input;
        unit->channels = inChannels;
        unit->height = height;
        unit->width = width;
        unit->kernel = kernel;
        unit->stride = stride;
        unit->pad = pad;
        unit->output = output.Get() ? output.Get() + i * plane : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralConv2DLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralConv2DLayer::SetOutput(float* array, uint64_t size)
{
    if (units.empty() || outputSize % units.size() != 0)
        return false;
    return PlaceOutputs(array, size, outputSize / units.size());
}
