/*
 * Converts between float samples and 4-bit ADPCM codes, each a sign bit and a 3-bit size scaled by
 * an adaptive step. Encode rebuilds the predictor with the same arithmetic as Decode, so the two
 * stay in step as long as they start from equal states and see the same codes.
 */
#include "audio/io/raw/vox_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const int16_t kVoxStepSizes[kVoxStepCount] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,  55,  60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};

namespace {

// Small codes shrink the step by one entry, large ones grow it by up to eight.
const int32_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int32_t LimitIndex(int32_t index)
{
    return std::clamp(index, 0, kVoxStepCount - 1);
}

// The sample as an integer of the predictor's scale; out-of-range input
// clips instead of overflowing the cast, NaN is silence.
int32_t ToPredictorScale(float sample)
{
    const double v = double(sample) * double(kVoxScale);
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

int32_t VoxDifference(uint8_t code)
{
    // Odd multiples of 16, from 16 for code 0 to 240 for code 7; code 8 gives -16.
    const int32_t d = 16 * (2 * (code & 7) + 1);
    return (code & 8) ? -d : d;
}

float VoxAdpcmState::Decode(uint8_t code)
{
    code &= 0x0F;
    // The index is adjusted after use and may lie outside the table between calls, so it is
    // limited before each lookup.
    stepIndex = LimitIndex(stepIndex);
    // Subtracting 1/64 lets old errors fade. From predictor 0 and index 0, code 7 gives 240 * 16 =
    // 3840 and moves the index to 8.
    predictor = predictor - predictor / 64 + VoxDifference(code) * kVoxStepSizes[stepIndex];
    stepIndex += kIndexAdjust[code & 7];
    return float(predictor) / kVoxScale;
}

uint8_t VoxAdpcmState::Encode(float sample)
{
    stepIndex = LimitIndex(stepIndex);
    const int32_t step = kVoxStepSizes[stepIndex];
    const int64_t leaked = int64_t(predictor) - predictor / 64;
    // 64-bit: a clipped input minus a large predictor would overflow 32 bits.
    const int64_t q = (int64_t(ToPredictorScale(sample)) - leaked) / step;
    uint8_t code = q < 0 ? 8 : 0;
    int64_t m = q < 0 ? -q : q;
    // Picks size bits worth 128, 64 and 32 steps. For q = 100, bits 2 and 1 are set, and code 3
    // rebuilds as 112.
    if (m > 131) {
        code |= 4;
        m -= 132;
    }
    if (m > 65) {
        code |= 2;
        m -= 66;
    }
    if (m > 32)
        code |= 1;
    predictor = int32_t(leaked + int64_t(VoxDifference(code)) * step);
    stepIndex += kIndexAdjust[code & 7];
    return code;
}
