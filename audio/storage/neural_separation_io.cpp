/*
 * Holds a separation job's two sinks and finishes those in use when the record ends.
 */
#include "audio/storage/neural_separation_io.h"

KRNeuralSeparationIO::KRNeuralSeparationIO(uint32_t rate_, int32_t channels_, uint32_t perChannel_)
    : rate(rate_), channels(channels_), perChannel(perChannel_)
{
}

KRNeuralSeparationIO::~KRNeuralSeparationIO()
{
    // An output still flagged unused gets no Reset, just the Release below.
    if (!outputAUnused)
        outputA.Reset();
    if (!outputBUnused)
        outputB.Reset();
    bufferA.clear();
    bufferA.shrink_to_fit();
    bufferB.clear();
    bufferB.shrink_to_fit();
    outputA.Release();
    outputB.Release();
}

void KRNeuralSeparationIO::SetOutput(int which, const LSoundSink& sink)
{
    // Any which other than 0 selects B.
    if (which == 0) {
        outputA = sink;
        outputAUnused = false;
    } else {
        outputB = sink;
        outputBUnused = false;
    }
}
