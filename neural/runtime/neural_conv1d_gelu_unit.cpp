#include "neural/runtime/neural_conv1d_gelu_unit.h"

#include "neural/runtime/neural_math.h"

void NeuralConv1DGeluUnit::Forward()
{
    const float* w = weights.Get();
    if (stride == 0 || !input || !w || !output || length + 2 * pad < kernel)
        return;
    const uint64_t outLen = (length - kernel + 2 * pad) / stride + 1;
    for (uint64_t o = 0; o < outLen; ++o) {
        const int64_t s = int64_t(o * stride) - int64_t(pad);
        float sum = 0.0f;
        for (uint64_t c = 0; c < channels; ++c)
            for (uint64_t j = 0; j < kernel; ++j) {
                const int64_t t = s + int64_t(j);
                if (t < 0 || t >= int64_t(length))
                    continue;
                const uint64_t at = c * length + uint64_t(t);
                if (at >= inputSize)
                    continue;
                sum += w[c * kernel + j] * input[at];
            }
        output[o] = sum + bias;
    }
    for (uint64_t o = 0; o < outLen; ++o)
        output[o] = Gelu(output[o]);
}
