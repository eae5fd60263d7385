#pragma once

#include "neural/runtime/neural_reshape_unit.h"

#include <cstdint>

class NeuralBilinearUnit : public NeuralReshapeUnit
{
public:
    void Forward() override;

    uint64_t channels = 0, inHeight = 0, inWidth = 0, outHeight = 0, outWidth = 0;
};
