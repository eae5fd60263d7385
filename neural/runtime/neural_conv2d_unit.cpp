#include "neural/runtime/neural_conv2d_unit.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>

void NeuralConv2DUnit::Forward()
{
    Convolve();
    const uint64_t n = OutHeight() * OutWidth();
    if (!output || n == 0 || !input || !weights.Get())
        return;
    if (!training) {
        const float inv = runningVariance > 0.0f ? 1.0f / std::sqrt(runningVariance) : 1.0f;
        for (uint64_t i = 0; i < n; ++i)
            output[i] = std::max(0.0f, (output[i] - runningMean) * inv * gamma + beta);
        return;
    }
    float sum = 0.0f;
    for (uint64_t i = 0; i < n; ++i)
        sum += output[i];
    const float mean = sum / float(n);
    float d = 0.0f;
    for (uint64_t i = 0; i < n; ++i)
        d += (output[i] - mean) * (output[i] - mean);
    runningMean = momentum * mean + (1.0f - momentum) * runningMean;
    if (n <= 1)
        return;
    runningVariance = momentum * d / float(n - 1) + (1.0f - momentum) * runningVariance;
    const float v = d / float(n);
    const float inv = v > 0.0f ? 1.0f / std::sqrt(v) : 1.0f;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = std::max(0.0f, (output[i] - mean) * inv * gamma + beta);
}

bool NeuralConv2DUnit::Save(LSDFWriter* writer)
{
    NeuralWeightedUnit::Save(writer);
    writer->WriteFloat(kNeuralRunningMeanChunk, runningMean, -1);
    writer->WriteFloat(kNeuralRunningVarianceChunk, runningVariance, -1);
    writer->WriteFloat(kNeuralBatchGammaChunk, gamma, -1);
    return writer->WriteFloat(kNeuralBatchBetaChunk, beta, -1);
}

bool NeuralConv2DUnit::LoadChild(LSDFReader* reader, const LSDFChunk& chunk)
{
    switch (chunk.id) {
    case kNeuralRunningMeanChunk:
        return ReadOneFloat(reader, chunk, &runningMean);
    case kNeuralRunningVarianceChunk:
        return ReadOneFloat(reader, chunk, &runningVariance);
    case kNeuralBatchGammaChunk:
        return ReadOneFloat(reader, chunk, &gamma);
    case kNeuralBatchBetaChunk:
        return ReadOneFloat(reader, chunk, &beta);
    default:
        return NeuralConv2DBaseUnit::LoadChild(reader, chunk);
    }
}
