#include "neural/runtime/neural_avg_pool_unit.h"

void NeuralAvgPoolUnit::Forward()
{
    if (!input || !output || poolHeight == 0 || poolWidth == 0)
        return;
    const uint64_t oh = height / poolHeight, ow = width / poolWidth;
    const float area = float(poolHeight * poolWidth);
    for (uint64_t c = 0; c < channels; ++c)
        for (uint64_t oy = 0; oy < oh; ++oy)
            for (uint64_t ox = 0; ox < ow; ++ox) {
                float sum = 0.0f;
                for (uint64_t y = oy * poolHeight; y < oy * poolHeight + poolHeight; ++y)
                    for (uint64_t x = ox * poolWidth; x < ox * poolWidth + poolWidth; ++x)
                        sum += input[(c * height + y) * width + x];
                output[(c * oh + oy) * ow + ox] = sum / area;
            }
}
