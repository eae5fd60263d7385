#pragma once

// A time range of another stream shown as a stream of its own: frames before
// the range start and after its end read as silence. Analyzers limit their
// work to the first seconds or minutes of a sound with it.

#include "audio/stream/sound_source.h"

#include <cstdint>

class LSoundRangeSource : public LSoundSourceBase
{
public:
    // Keeps its own reference to source, so the caller may reassign or drop
    // its handle. An empty handle reads as 44100 Hz mono silence.
    LSoundRangeSource(const LSoundSource& source, LSoundTime start, LSoundTime length);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime position) override;

private:
    LSoundSource source_;
    LSoundTime start_;
    LSoundTime length_;
};

// A range stream over source from start for length frames, positioned at its
// own frame 0.
void CreateRangeSource(LSoundSource& out, const LSoundSource& source, LSoundTime start, LSoundTime length);

// Mean of the squares of one channel of interleaved frames; 0 for no frames.
// The channel is taken modulo 256.
float ChannelMeanSquare(uint32_t channel, const float* interleaved, LSoundTime frames, uint8_t channels);
