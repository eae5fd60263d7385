#pragma once

// A gain for each of 2049 equally spaced frequency bins, turned into a
// linear-phase 4095-tap FIR (plain frequency sampling, no window) and
// applied to every channel by a stream whose output lines up with its input:
// the kernel's delay of 2047 frames is taken up by reading ahead.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"
#include "effects/processors/partitioned_convolver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kResponseBins = 2049;
constexpr int kResponseTaps = 4095;
constexpr int kResponseCentreTap = 2047;

// The 4095 taps for gains in percent (100 = unchanged): the unscaled inverse
// transform of the 4096-point spectrum mirrored from the gains, divided by
// 100 and by 4096, centred on tap 2047.
std::vector<float> DesignResponseKernel(const double* gains);

class LFrequencyResponseStream : public LSoundFilterSource
{
public:
    static constexpr LSoundTime kFill = 8192;             // frames read at a time
    static constexpr LSoundTime kOverlap = kResponseTaps; // frames kept before a fill
    // How far the input stands ahead of the output after a fill: 10240.
    static constexpr LSoundTime kLookAhead = kFill + kOverlap - kResponseCentreTap;

    // Reads 2048 + 8192 frames of the input ahead and primes the filters.
    LFrequencyResponseStream(const LSoundSource& input, const std::vector<float>& kernel);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    // The next frame read is the filtered frame `frame`.
    void Seek(LSoundTime frame) override;

private:
    // Reads frames of the input into read-ahead frames [at, at + frames);
    // silence without an input.
    void ReadInput(LSoundTime at, LSoundTime frames);
    // Fresh filters run over frames 0..4093 so the next output is complete.
    void Prime();

    bool reads_input_ = false;
    std::vector<float> ahead_; // (kFill + kOverlap) frames, interleaved
    LSoundTime position_ = 0;  // frames of the current fill already filtered
    std::unique_ptr<LPartitionedConvolver[]> convolvers_;
    std::vector<float> scratch_; // what priming filters, thrown away
};

// Made next to the effect that owns the settings, filled, and asked for one
// stream; the stream keeps no reference to it.
class LFrequencyResponseProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    // Bin k stands for k x rate / 4098 Hz; gains in percent, 0 when made.
    std::array<double, kResponseBins> gains = {};
};
