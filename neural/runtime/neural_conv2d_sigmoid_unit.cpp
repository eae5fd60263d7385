#include "neural/runtime/neural_conv2d_sigmoid_unit.h"

#include <cmath>

void NeuralConv2DSigmoidUnit::Forward()
{
    Convolve();
    const uint64_t n = OutHeight() * OutWidth();
    if (!output || !input || !weights.Get())
        return;
    for (uint64_t i = 0; i < n; ++i)
        output[i] = 1.0f / (1.0f + std::exp(-output[i]));
}
