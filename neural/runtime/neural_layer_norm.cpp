#include "neural/runtime/neural_layer_norm.h"

#include "core/files/sdf_writer.h"

#include <algorithm>
#include <memory>

NeuralLayerNorm::NeuralLayerNorm(float* in, uint64_t size, uint64_t rowWidth) : width(rowWidth)
{
    input = in;
    inputSize = size;
    Build();
}

NeuralLayerNorm::NeuralLayerNorm(NeuralLayer* previous, uint64_t rowWidth) : width(rowWidth)
{
    TakeInputFrom(previous);
    Build();
}

void NeuralLayerNorm::Build()
{
    if (width == 0 || inputSize == 0 || inputSize % width != 0)
        return;
    if (gamma.Allocate(width))
        std::fill(gamma.Get(), gamma.Get() + width, 1.0f);
    beta.Allocate(width);
    AllocateOutput(inputSize);
    const uint64_t rows = inputSize / width;
    for (uint64_t i = 0; i < rows; ++i) {
        auto unit = std::make_unique<NeuralLayerNormUnit>(width, gamma.Get(), beta.Get());
        unit->input = input ? input + i * width : nullptr;
        unit->output = output.Get() ? output.Get() + i * width : nullptr;
        units.push_back(std::move(unit));
    }
}

bool NeuralLayerNorm::SetInput(float* array, uint64_t size)
{
    if (width == 0 || !CanWire(array, size, inputSize))
        return false;
    input = array;
    for (uint64_t i = 0; i < units.size(); ++i)
        Row(i)->input = array ? array + i * width : nullptr;
    return true;
}

bool NeuralLayerNorm::SetOutput(float* array, uint64_t size)
{
    if (width == 0)
        return false;
    return PlaceOutputs(array, size, width);
}

bool NeuralLayerNorm::Save(LSDFWriter* writer)
{
    if (units.empty() || !units[0])
        return writer->Usable();
    writer->BeginContainer(kNeuralUnitChunk);
    units[0]->Save(writer);
    writer->EndContainer(kNeuralUnitChunk);
    return writer->Usable();
}

int NeuralLayerNorm::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    return NeuralLayer::Load(reader, chunk);
}

bool NeuralLayerNorm::IsComplete() const
{
    return gamma.Get() && beta.Get() && NeuralLayer::IsComplete();
}
