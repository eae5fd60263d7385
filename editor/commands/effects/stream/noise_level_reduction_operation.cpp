/*
 * Derives four band levels from one gate level and builds the reduction stream with them.
 */
#include "editor/commands/effects/stream/noise_level_reduction_operation.h"

#include "effects/processors/multiband_gate.h"

#include <algorithm>

void NoiseLevelReductionOperation::BandLevels(int32_t level, LdB<signed char> out[4])
{
    // Clamped before the offsets so that L + 3 cannot overflow: -30 gives -27, -30, -33, -30, and
    // 126 gives 127, 126, 123, 126.
    const int32_t l = std::clamp(level, -127, 127);
    out[0] = LdB<signed char>(static_cast<signed char>(std::min(l + 3, 127)));
    out[1] = LdB<signed char>(static_cast<signed char>(l));
    out[2] = LdB<signed char>(static_cast<signed char>(std::max(l - 3, -127)));
    out[3] = LdB<signed char>(static_cast<signed char>(l));
}

void NoiseLevelReductionOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseReductionFilterProcess reduction;
    BandLevels(level, reduction.levels);
    reduction.CreateStream(out, input);
}
