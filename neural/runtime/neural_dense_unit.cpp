#include "neural/runtime/neural_dense_unit.h"

#include "neural/runtime/neural_math.h"

void NeuralDenseUnit::Forward()
{
    const uint64_t inDim = weightCount;
    const float* w = weights.Get();
    if (inDim == 0 || inDim > inputSize || !input || !w || !output)
        return;
    const uint64_t rows = inputSize / inDim;
    for (uint64_t r = 0; r < rows; ++r) {
        const float* x = input + r * inDim;
        float sum = 0.0f;
        for (uint64_t j = 0; j < inDim; ++j)
            sum += x[j] * w[j];
        sum += bias;
        output[r * stride] = gelu_ ? Gelu(sum) : sum;
    }
}
