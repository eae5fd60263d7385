/*
 * Gives the fixed marks of both graph axes as counts and values by index; an index outside its
 * count yields 0.
 */
#include "effects/framework/equaliser/frequency_graph_scale.h"

namespace {

const float kFrequencyLabels[] = {50, 100, 500, 1000, 5000, 10000, 20000};
const int32_t kLevelLabels[] = {20, 0, -20, -40};

} // namespace

int FrequencyGraphScale::FrequencyLabelCount() const
{
    return 7;
}

float FrequencyGraphScale::FrequencyLabel(int i) const
{
    return i >= 0 && i < 7 ? kFrequencyLabels[i] : 0.0f;
}

int FrequencyGraphScale::FrequencyGridCount() const
{
    return 38;
}

// 10-100 Hz by 10, 200-1000 by 100, 2000-20000 by 1000.
float FrequencyGraphScale::FrequencyGrid(int i) const
{
    if (i < 0 || i >= 38)
        return 0.0f;
    if (i < 10)
        return 10.0f * float(i + 1);
    // Starts after the 100 Hz line at i = 9: i = 10 gives 200 and i = 18 gives 1000.
    if (i < 19)
        return 100.0f * float(i - 8);
    // i = 19 gives 2000, i = 37 gives 20000.
    return 1000.0f * float(i - 17);
}

int FrequencyGraphScale::LevelLabelCount() const
{
    return 4;
}

int32_t FrequencyGraphScale::LevelLabel(int i) const
{
    return i >= 0 && i < 4 ? kLevelLabels[i] : 0;
}

int FrequencyGraphScale::LevelGridCount() const
{
    return 16;
}

float FrequencyGraphScale::LevelGrid(int i) const
{
    // Runs downwards in 5 dB steps: i = 4 is 0 dB, i = 15 is -55 dB.
    return i >= 0 && i < 16 ? 20.0f - 5.0f * float(i) : 0.0f;
}
