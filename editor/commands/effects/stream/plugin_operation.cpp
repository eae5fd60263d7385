/*
 * Wraps the effect in two channel conversions when it takes fewer channels than the input, and
 * otherwise runs it directly.
 */
#include "editor/commands/effects/stream/plugin_operation.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/sound_process.h"

void PluginOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The empty test must precede the channel count read. A one-channel plug-in on stereo goes 2
    // to 1 and back to 2.
    if (!effect || input.IsEmpty() || pluginChannels < 1 || pluginChannels >= input->GetChannels()) {
        EffectObjectOperation::CreateStream(out, input);
        return;
    }
    LSoundSource narrowed, processed;
    ChannelConvertProcess(uint8_t(pluginChannels)).CreateStream(narrowed, input);
    effect->CreateStream(processed, narrowed);
    ChannelConvertProcess(uint8_t(input->GetChannels())).CreateStream(out, processed);
}
