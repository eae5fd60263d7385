#include "neural/runtime/neural_layer_norm_unit.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <cmath>

void NeuralLayerNormUnit::Forward()
{
    if (!input || !output || !gamma || !beta)
        return;
    const uint64_t n = width;
    if (n > 0) {
        float sum = 0.0f, sumsq = 0.0f;
        for (uint64_t i = 0; i < n; ++i) {
            sum += input[i];
            sumsq += input[i] * input[i];
        }
        const float count = float(n);
        mean = sum / count;
        variance = (sumsq - sum * sum / count) / count;
    }
    const float v = variance + epsilon;
    const float inv = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
    for (uint64_t k = 0; k < n; ++k)
        output[k] = (input[k] - mean) * inv * gamma[k] + beta[k];
}

bool NeuralLayerNormUnit::Save(LSDFWriter* writer)
{
    const uint64_t bytes = gamma && beta ? width * sizeof(float) : 0;
    writer->WriteRaw(kNeuralBiasChunk, beta, bytes, -1);
    return writer->WriteRaw(kNeuralWeightsChunk, gamma, bytes, -1);
}

bool NeuralLayerNormUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    if (chunk.id == kNeuralWeightsChunk)
        return ReadFloats(reader, chunk, gamma, width);
    if (chunk.id == kNeuralBiasChunk)
        return ReadFloats(reader, chunk, beta, width);
    return true;
}
