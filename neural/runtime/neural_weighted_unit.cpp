/*
 * Stores, loads and randomizes one weight array and its bias. Loading goes by chunk id, so the
 * order of the two chunks does not matter.
 */
#include "neural/runtime/neural_weighted_unit.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "neural/runtime/neural_math.h"

NeuralWeightedUnit::NeuralWeightedUnit(uint64_t count) : weightCount(count)
{
    if (count > 0)
        weights.Allocate(count);
}

bool NeuralWeightedUnit::Save(LSDFWriter* writer)
{
    writer->WriteFloat(kNeuralBiasChunk, bias, -1);
    return writer->WriteRaw(kNeuralWeightsChunk, weights.Get(), weights.Count() * sizeof(float), -1);
}

bool NeuralWeightedUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (chunk.id == kNeuralWeightsChunk)
        return ReadFloats(reader, chunk, weights.Get(), weights.Count());
    if (chunk.id == kNeuralBiasChunk)
        return ReadOneFloat(reader, chunk, &bias);
    return true;
}

void NeuralWeightedUnit::Randomize()
{
    float* w = weights.Get();
    // Maps a draw from 0..1 to -1..1, so 0.25 becomes -0.5. A refused array counts 0 and is left
    // alone.
    for (uint64_t i = 0; i < weights.Count(); ++i)
        w[i] = 2.0f * NeuralRandom() - 1.0f;
    bias = 0.0f;
}
