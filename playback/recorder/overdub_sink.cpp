/*
 * Mixes each block of input with the same number of frames from the existing audio before passing
 * it to the cache writer. Input goes through unmixed when there is nothing suitable to add.
 */
#include "playback/recorder/overdub_sink.h"

#include <algorithm>

KROverdubSink::KROverdubSink(LCutListAudio* target, int32_t rate, uint8_t channels,
                             const LSoundSource& playback, const LSoundSource& mixing)
    : AudioCacheSink(target, rate, channels), playbackStream(playback), mixingStream(mixing)
{
}

KROverdubSink::~KROverdubSink()
{
    playbackStream.Reset();
    mixingStream.Reset();
}

void KROverdubSink::Write(const float* frames, LSoundTime count)
{
    if (!frames || count < 1)
        return;
    LSoundSourceBase* mixing = mixingStream.Get();
    // A stream of another layout cannot be added sample by sample.
    if (!mixing || mixing->GetChannels() != channels_ || mixing->GetPosition() > mixing->GetLength()) {
        WriteFrames(frames, count);
        return;
    }
    const size_t samples = static_cast<size_t>(count) * channels_;
    // Zeroed on each call, so frames that Read leaves unfilled add silence, not the previous
    // block.
    mix_.assign(samples, 0.0f);
    mixing->Read(mix_.data(), count);
    for (size_t i = 0; i < samples; ++i)
        mix_[i] += frames[i];
    WriteFrames(mix_.data(), count);
}
