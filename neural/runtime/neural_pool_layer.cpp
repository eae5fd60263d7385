/*
 * Sets up average pooling as a layer with a single unit, which reads the previous layer's output
 * in place and writes to this layer's array.
 */
#include "neural/runtime/neural_pool_layer.h"

#include "neural/runtime/neural_avg_pool_unit.h"

#include <memory>

NeuralPoolLayer::NeuralPoolLayer(NeuralLayer* previous, uint64_t channels, uint64_t height, uint64_t width,
                                 uint64_t poolHeight, uint64_t poolWidth)
{
    TakeInputFrom(previous);
    if (poolHeight == 0 || poolWidth == 0 || channels * height * width > inputSize)
        return;
    // The divisions drop rows and columns that do not fill a block. 64 × 128 × 16 with blocks of
    // 128 × 1 gives 64 × 1 × 16, or 1024 values.
    AllocateOutput(channels * (height / poolHeight) * (width / poolWidth));
    auto unit = std::make_unique<NeuralAvgPoolUnit>();
    unit->input = input;
    unit->channels = channels;
    unit->height = height;
    unit->width = width;
    unit->poolHeight = poolHeight;
    unit->poolWidth = poolWidth;
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralPoolLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralPoolLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}
