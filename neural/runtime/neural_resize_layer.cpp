/*
 * Sets up bilinear enlargement as a layer with a single unit between the previous layer's output
 * and its own array.
 */
#include "neural/runtime/neural_resize_layer.h"

#include "neural/runtime/neural_bilinear_unit.h"

#include <memory>

NeuralResizeLayer::NeuralResizeLayer(NeuralLayer* previous, uint64_t channels, uint64_t inHeight,
                                     uint64_t inWidth, uint64_t outHeight, uint64_t outWidth)
{
    TakeInputFrom(previous);
    // Set ahead of the check, so a refused layer still carries the requested size but gets no
    // unit. 64 channels from 1 × 16 to 128 × 16 make 131,072 values.
    outputSize = channels * outHeight * outWidth;
    if (outHeight < inHeight || outWidth < inWidth || channels * inHeight * inWidth > inputSize)
        return;
    AllocateOutput(outputSize);
    auto unit = std::make_unique<NeuralBilinearUnit>();
    unit->input = input;
    unit->channels = channels;
    unit->inHeight = inHeight;
    unit->inWidth = inWidth;
    unit->outHeight = outHeight;
    unit->outWidth = outWidth;
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralResizeLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralResizeLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}
