#pragma once

// Attenuates what sits at one place of the stereo image (typically a centred
// voice) while keeping the bass: overlapping FFT frames of both channels, a
// pan estimate per bin and a mask that is 0 at the chosen pan position and
// rises towards 1 away from it.

#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

struct VocalReductionSettings
{
    int8_t pan = 0;      // -100 left .. +100 right
    uint8_t width = 100; // pan distance in thousandths at which the mask reaches the level
    int8_t level = -20;  // remaining level in dB at that distance
    uint16_t bass = 200; // Hz; bins below are left alone
};

class LVocalReductionSource : public LSoundFilterSource
{
public:
    // A stream over anything but two channels carries status 10.
    LVocalReductionSource(const LSoundSource& input, const VocalReductionSettings& settings);

    void Read(float* buffer, LSoundTime frames) override;
    // Drops what was buffered and primes at the new position, so the first
    // frames read are those of the new position.
    void Seek(LSoundTime frame) override;

    int64_t FrameSize() const { return n_; }
    // The first bin the mask touches.
    int64_t FirstMaskedBin() const;

private:
    struct Channel
    {
        LFFTBuffer a;
        LFFTBuffer b;
        float* previous = nullptr;
        float* current = nullptr;
        LFFTBuffer* receiving = nullptr;
    };

    void ProcessFrame();
    void ReadInput(float* at, int64_t frames);
    void ClearFrames();

    std::vector<Channel> channels_;
    std::vector<float> samples_; // the last N stereo frames
    LFFT fft_;
    int64_t n_ = 0;
    int64_t hop_ = 0;
    std::vector<float> window_;
    // 1 / the gain of the crossfade of two windowed frames at each place of a hop.
    std::vector<float> inverseGain_;
    double centre_ = 0.0;
    double width_ = 0.0;
    double depth_ = 0.0;
    uint16_t bass_ = 0;
    int64_t read_index_ = 0;
};

// The frame size for a rate: the power of two (at least 8) that covers about
// a fifth of a second less a quarter.
int64_t VocalReductionFrameSize(int32_t rate);

// Where a bin sits between left (-1) and right (+1); 0 for equal strength.
// A bin silent in both channels answers NaN.
float VocalPanEstimate(float lre, float lim, float rre, float rim);

// 1 - depth^(d^2 / width^2) with d = p - centre; 1 where that is undefined
// (a silent bin, depth 0 or width 0 at the centre).
float VocalReductionMask(float p, double centre, double width, double depth);

// The stream, or input itself when it does not have two channels.
void CreateVocalReductionSource(LSoundSource& out, const LSoundSource& input,
                                const VocalReductionSettings& settings);
