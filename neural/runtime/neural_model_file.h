#pragma once

#include <cstdint>

// Chunk ids of the model files.
enum : uint16_t
{
    kNeuralWeightsChunk = 1006, // weights, or a layer norm's gamma
    kNeuralBiasChunk = 1007,    // bias (f32), or a layer norm's beta (raw)
    kNeuralRunningMeanChunk = 1101,
    kNeuralRunningVarianceChunk = 1102,
    kNeuralBatchGammaChunk = 1103,
    kNeuralBatchBetaChunk = 1104,
    kNeuralLayerChunk = 2000,
    kNeuralUnitChunk = 2001,
    kNeuralAttentionChunk = 2007,
    kNeuralBlockChunk = 2008,
    kNeuralEncoderPositionsChunk = 2009,
    kNeuralTokenEmbeddingChunk = 2010,
    kNeuralDecoderPositionsChunk = 2011,
};

// Load results.
enum : int
{
    kNeuralOk = 0,
    kNeuralCancelled = 1,
    kNeuralFailed = 2,
};
