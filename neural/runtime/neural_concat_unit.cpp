#include "neural/runtime/neural_concat_unit.h"

#include <cstring>

void NeuralConcatUnit::Forward()
{
    if (!output)
        return;
    float* at = output;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i])
            memcpy(at, inputs[i], sizes[i] * sizeof(float));
        at += sizes[i];
    }
}
