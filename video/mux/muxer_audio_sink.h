#pragma once

// The sound sink of an export on our own container road: samples go into
// the output's audio encoder and every packet that comes out goes into the
// muxer at once, on the caller's thread.

#include "audio/stream/sound_sink.h"

#include <cstdint>

class LMediaMuxerOutput;

class LMuxerAudioSink : public LSoundSinkBase
{
public:
    // Holds a count on the output (none when null: the sink takes nothing).
    LMuxerAudioSink(LMediaMuxerOutput* output, int32_t rate, uint8_t channels);
    ~LMuxerAudioSink() override;

    // Nothing with the error flag set or without an output. A packet the
    // muxer refuses neither stops the draining nor fails the sink; the
    // frames count even without an encoder or a muxer.
    void Write(const float* samples, LSoundTime frames) override;

protected:
    LMediaMuxerOutput* output_;
};
