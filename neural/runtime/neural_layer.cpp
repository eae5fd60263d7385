#include "neural/runtime/neural_layer.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "neural/runtime/neural_weighted_unit.h"

#include <cstring>

bool NeuralLayer::AllocateOutput(uint64_t size)
{
    outputSize = size;
    return output.Allocate(size);
}

bool NeuralLayer::CanWire(const float* array, uint64_t size, uint64_t needed) const
{
    if (units.empty())
        return false;
    for (const auto& unit : units)
        if (!unit)
            return false;
    return !array || size >= needed;
}

bool NeuralLayer::SetInput(float*, uint64_t)
{
    return false;
}

void NeuralLayer::TakeInputFrom(NeuralLayer* previous)
{
    input = previous ? previous->GetOutput() : nullptr;
    inputSize = previous ? previous->outputSize : 0;
}

bool NeuralLayer::ShareInput(float* array, uint64_t size)
{
    if (!CanWire(array, size, inputSize))
        return false;
    input = array;
    for (auto& unit : units)
        unit->SetSharedInput(array);
    return true;
}

bool NeuralLayer::SetOutput(float*, uint64_t)
{
    return false;
}

bool NeuralLayer::PlaceOutputs(float* array, uint64_t size, uint64_t step)
{
    if (!CanWire(array, size, outputSize))
        return false;
    for (uint64_t i = 0; i < units.size(); ++i)
        units[i]->output = array ? array + i * step : nullptr;
    return true;
}

void NeuralLayer::Forward()
{
    for (auto& unit : units)
        if (unit)
            unit->Forward();
}

bool NeuralLayer::Save(LSDFWriter* writer)
{
    for (auto& unit : units) {
        writer->BeginContainer(kNeuralUnitChunk);
        if (unit)
            unit->Save(writer);
        writer->EndContainer(kNeuralUnitChunk);
    }
    return writer->Usable();
}

int NeuralLayer::Load(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (units.empty())
        return kNeuralFailed;
    LSDFChunkIterator it;
    if (!reader->BeginChildren(&it, chunk))
        return reader->Usable() ? kNeuralOk : kNeuralFailed;
    size_t next = 0;
    do {
        if (it.Current().id != kNeuralUnitChunk)
            continue;
        if (next >= units.size() || !units[next])
            return kNeuralFailed;
        int result = units[next++]->Load(reader, it.Current());
        if (result != kNeuralOk)
            return result;
    } while (it.Next());
    return reader->Usable() ? kNeuralOk : kNeuralFailed;
}

void NeuralLayer::SetWeights(const float* values, uint32_t& position)
{
    for (auto& unit : units) {
        auto* weighted = dynamic_cast<NeuralWeightedUnit*>(unit.get());
        if (!weighted)
            continue;
        if (weighted->weights.Get())
            memcpy(weighted->weights.Get(), values + position, weighted->weightCount * sizeof(float));
        position += uint32_t(weighted->weightCount);
        weighted->bias = 0.0f;
    }
}

void NeuralLayer::SetBiases(const float* values)
{
    for (size_t i = 0; i < units.size(); ++i)
        if (auto* weighted = dynamic_cast<NeuralWeightedUnit*>(units[i].get()))
            weighted->bias = values[i];
}

void NeuralLayer::Randomize()
{
    for (auto& unit : units)
        if (unit)
            unit->Randomize();
}

bool NeuralLayer::IsComplete() const
{
    if (units.empty() || !output.Get())
        return false;
    for (const auto& unit : units)
        if (!unit || !unit->IsComplete())
            return false;
    return true;
}
