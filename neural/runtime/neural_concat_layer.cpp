#include "neural/runtime/neural_concat_layer.h"

#include "neural/runtime/neural_concat_unit.h"

#include <memory>

NeuralConcatLayer::NeuralConcatLayer(const std::vector<NeuralLayer*>& inputs)
{
    auto unit = std::make_unique<NeuralConcatUnit>();
    uint64_t total = 0;
    for (NeuralLayer* layer : inputs) {
        inputArrays.push_back(layer ? layer->GetOutput() : nullptr);
        inputSizes.push_back(layer ? layer->outputSize : 0);
        unit->inputs.push_back(inputArrays.back());
        unit->sizes.push_back(inputSizes.back());
        total += inputSizes.back();
    }
    inputSize = total;
    AllocateOutput(total);
    unit->output = output.Get();
    units.push_back(std::move(unit));
}

bool NeuralConcatLayer::SetOutput(float* array, uint64_t size)
{
    return PlaceOutputs(array, size, 0);
}

bool NeuralConcatLayer::IsComplete() const
{
    for (const float* in : inputArrays)
        if (!in)
            return false;
    return NeuralLayer::IsComplete();
}
