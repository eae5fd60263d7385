#pragma once

// For operations that process the copy of a selection themselves: the copy's
// stream and a cache sink for the result in the copy's format.

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_sink.h"
#include "effects/framework/effect_operation.h"

struct BlockRun
{
    explicit BlockRun(const LCutListAudio& sound)
    {
        CreateCutListSource(input, sound);
        result.SetFormat(sound.GetRate(), sound.GetChannels());
        CreateAudioCacheSink(sink, &result, sound.GetRate(), sound.GetChannels());
    }
    // False when either end cannot be used.
    bool Usable() const
    {
        return !input.IsEmpty() && input->GetStatus() == kStreamOk && !sink.IsEmpty() && !sink->HasFailed() &&
               sink->GetRate() == input->GetRate() && sink->GetChannels() == input->GetChannels();
    }
    // Releasing the sink publishes what it wrote into result; a failed write
    // is 2.
    int Finish(LCutListAudio* sound)
    {
        const bool failed = sink->HasFailed();
        sink.Release();
        if (failed)
            return kEffectFailed;
        *sound = result;
        return kEffectDone;
    }

    LSoundSource input;
    LCutListAudio result;
    LSoundSink sink;
};
