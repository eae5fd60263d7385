/*
 * Swaps left and right by routing: output 0 takes input 1, and output 1 takes input 0.
 */
#include "editor/commands/effects/stream/channel_swap_operation.h"

#include "audio/stream/surround.h"

#include <cstdint>

void ChannelSwapOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!IsStereo(input)) {
        out.Reset();
        return;
    }
    const int32_t map[] = {1, 0};
    out = LSoundSource(new LChannelRouteSource(input, 2, map, 2));
}
