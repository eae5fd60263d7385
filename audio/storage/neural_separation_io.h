#pragma once

// The input and output record of a separation job: its two outputs start as
// unused null sinks; the operation replaces them (usually by cache sinks),
// and the record's end finishes what it put there.

#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <vector>

struct KRNeuralSeparationIO
{
    KRNeuralSeparationIO(uint32_t rate, int32_t channels, uint32_t value);
    // Resets every output that is in use (finishing an AudioCacheSink, which
    // completes its target list), then frees the buffers and the outputs.
    ~KRNeuralSeparationIO();
    KRNeuralSeparationIO(const KRNeuralSeparationIO&) = delete;
    KRNeuralSeparationIO& operator=(const KRNeuralSeparationIO&) = delete;

    // Puts sink in output 0 (A) or 1 (B) and marks it used.
    void SetOutput(int which, const LSoundSink& sink);

    uint32_t rate;
    int32_t channels;
    uint32_t settingA = 1; // set by the operation
    uint32_t settingB = 2;
    uint32_t value;
    uint8_t reserved[9] = {};
    LSoundSink outputA;
    LSoundSink outputB;
    bool outputAUnused = true;
    bool outputBUnused = true;
    std::vector<float> bufferA;
    std::vector<float> bufferB;
};
