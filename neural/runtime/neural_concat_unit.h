#pragma once

#include "neural/runtime/neural_unit.h"

#include <cstdint>
#include <vector>

class NeuralConcatUnit : public NeuralUnit
{
public:
    void Forward() override;
    bool Save(LSDFWriter*) override { return true; }

    std::vector<const float*> inputs;
    std::vector<uint64_t> sizes;
};
