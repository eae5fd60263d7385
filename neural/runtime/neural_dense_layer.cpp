#include "neural/runtime/neural_dense_layer.h"

#include "neural/runtime/neural_dense_unit.h"

#include <memory>

NeuralDenseLayer::NeuralDenseLayer(float* in, uint64_t size, uint64_t unitCount, uint64_t rows, bool gelu)
{
    input = in;
    inputSize = size;
    Build(unitCount, rows, gelu);
}

NeuralDenseLayer::NeuralDenseLayer(NeuralLayer* previous, uint64_t unitCount, uint64_t rows, bool gelu)
{
    TakeInputFrom(previous);
    Build(unitCount, rows, gelu);
}

void NeuralDenseLayer::Build(uint64_t unitCount, uint64_t rows, bool gelu)
{
    if (unitCount == 0 || rows == 0 || rows > inputSize || inputSize % rows != 0)
        return;
    AllocateOutput(rows * unitCount);
    for (uint64_t i = 0; i < unitCount; ++i) {
        auto unit = std::make_unique<NeuralDenseUnit>(inputSize / rows, gelu);
        unit->inputSize = inputSize;
        unit->input = input;
        unit->stride = unitCount;
        unit->output = output.Get() ? output.Get() + i : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralDenseLayer::SetInput(float* array, uint64_t size)
{
    return ShareInput(array, size);
}

bool NeuralDenseLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 1);
}
