#include "neural/runtime/neural_connected_unit.h"

#include "neural/runtime/neural_math.h"

#include <cmath>

void NeuralConnectedUnit::Randomize()
{
    const float scale = inputSize ? std::sqrt(6.0f / (2.0f * float(inputSize))) : 0.0f;
    float* w = weights.Get();
    for (uint64_t i = 0; i < weights.Count(); ++i)
        w[i] = (2.0f * NeuralRandom() - 1.0f) * scale;
    bias = 0.0f;
}
