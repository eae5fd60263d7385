#pragma once

// The sink of an overdub take: the existing audio under the take is read in
// step with the input and the sum is written to the take's cache file, so the
// take, spliced over the same stretch, holds both.

#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"

class KROverdubSink : public AudioCacheSink
{
public:
    // playback is the stream the player plays (kept alive with the take);
    // mixing is read here, from the recorder's thread.
    KROverdubSink(LCutListAudio* target, int32_t rate, uint8_t channels, const LSoundSource& playback,
                  const LSoundSource& mixing);
    ~KROverdubSink() override;

    void Write(const float* frames, LSoundTime count) override;

    LSoundSource playbackStream;
    LSoundSource mixingStream;

private:
    std::vector<float> mix_;
};
