/*
 * Builds the channel-difference source and converts it to two channels at its own rate; an empty
 * difference leaves out empty.
 */
#include "editor/commands/effects/stream/vocal_removal_operation.h"

#include "audio/stream/channel_difference.h"
#include "audio/stream/resample.h"

void VocalRemovalOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    LSoundSource difference;
    CreateChannelDifferenceSource(difference, input);
    if (!difference.IsEmpty())
        ConvertSourceFormat(difference->GetRate(), 2, difference);
    out = difference;
}
