#pragma once

// The input and output record of a separation job: its two outputs start as
// unused null sinks; the operation replaces them (usually by cache sinks),
// and the record's end finishes what it put there.

#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <vector>

struct KRNeuralSeparationIO
{
    // perChannel: separate every channel on its own instead of their mono mix.
    KRNeuralSeparationIO(uint32_t rate, int32_t channels, uint32_t perChannel);
    // Resets every output that is in use (finishing an AudioCacheSink, which
    // completes its target list), then frees the buffers and the outputs.
    ~KRNeuralSeparationIO();
    KRNeuralSeparationIO(const KRNeuralSeparationIO&) = delete;
    KRNeuralSeparationIO& operator=(const KRNeuralSeparationIO&) = delete;

    // Puts sink in output 0 (A) or 1 (B) and marks it used.
    void SetOutput(int which, const LSoundSink& sink);

    uint32_t rate;
    int32_t channels;
    uint32_t strength = 1; // 0 softer, 1 unchanged, 2 stronger
    uint32_t mode = 2;     // 0 the rest, 1 the target, 2 both
    uint32_t perChannel;
    uint64_t frameReduction = 0; // frames fewer than 128 per batch
    uint8_t reserved = 0;
    LSoundSink outputA;
    LSoundSink outputB;
    bool outputAUnused = true;
    bool outputBUnused = true;
    // What reached an unused output: interleaved frames of `channels`.
    std::vector<float> bufferA;
    std::vector<float> bufferB;
};
