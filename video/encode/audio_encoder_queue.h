#pragma once

// The audio encoders of our own container road: float samples in, encoded
// packets out, drained by the muxer audio sink after every Write.

#include "audio/io/mp4/media_packet.h"

#include <cstdint>

class LAudioEncoderQueue
{
public:
    virtual ~LAudioEncoderQueue() = default;
    // Takes frames x channels interleaved samples; false when they do not
    // fit (nothing is taken then) or the encoder has failed.
    virtual bool Write(const float* samples, int64_t frames) = 0;
    // Encodes what is still held, the last frame padded with silence.
    virtual bool EndOfInput() = 0;
    // Moves the oldest packet into the caller's record; false when there is
    // none (or it has no data).
    virtual bool GetPacket(LMediaPacket& packet) = 0;
    // Told before every Write.
    virtual void WillWrite() {}
    // Whether the encoder wants the same samples again.
    virtual bool WantsMoreInput(int64_t) { return true; }
};
