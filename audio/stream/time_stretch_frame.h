#pragma once

// The spectral work of one time-stretch frame for one channel: analysis,
// peak picking, regions of influence around the peaks, phase propagation
// (plain or peak-locked with transient hold and reset) and resynthesis.

#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"

#include <cstdint>
#include <vector>

// One channel's memory between frames.
struct LTimeStretchChannel
{
    explicit LTimeStretchChannel(int64_t n);

    LFFTBuffer pair_a;
    LFFTBuffer pair_b;
    float* previous; // real buffer of the previous frame
    float* current;  // real buffer of the newest frame
    std::vector<float> prev_phase;
    std::vector<float> synth_phase;
    std::vector<int32_t> prev_peaks;
    std::vector<int32_t> prev_region_map;
    uint8_t first_frame = 1;
    std::vector<uint8_t> transient_marks;
    std::vector<float> prev_frequency;
    std::vector<float> prev_magnitude;
};

// The arrays shared by the channels of one stream; valid for the channel
// being processed.
struct LTimeStretchAnalysis
{
    // n a power of two of at least 8; false when the transform cannot be built.
    bool Init(int64_t n);

    // Runs the whole frame over `frames` (the analysis window's first
    // interleaved frame) into pair, which then holds the resynthesised frame.
    void ProcessChannel(LTimeStretchChannel& ch, LFFTBuffer& pair, const float* frames, int stride,
                        int channel);

    int64_t n = 0;
    int64_t half = 0;
    int64_t ho = 0; // output hop
    int64_t hi = 0; // input hop
    LFFT fft;
    std::vector<float> window;          // periodic Hann
    std::vector<float> weighted_window; // i x window[i]
    std::vector<double> magnitude;
    std::vector<double> phase;
    std::vector<int32_t> bounds;
    std::vector<double> frequency; // instantaneous, radians per sample
    std::vector<int32_t> peaks;
    int32_t peak_count = 0;
    std::vector<int32_t> region_map;
    std::vector<double> transient;
    std::vector<double> unwrapped;
    std::vector<double> omega; // 2 pi k / n, the bin's own frequency
    LFFTBuffer weighted;       // the time-weighted frame of the locked propagation
};

// atan2(y, x) within the rounding of a float result, signed zeros and all,
// at a fraction of the library's cost.
float PhaseAngle(float y, float x);

// Maps a phase into [-pi, pi).
double Princarg(double x);

// Bins whose level, measured on the bin after them, is above threshold dB
// relative to the largest magnitude.
void FindSpectralPeaks(const double* magnitude, int64_t n, int32_t* peaks, int32_t* count, int8_t threshold);
void AnalysePeakRegions(LTimeStretchAnalysis& an, LTimeStretchChannel& ch);
void PropagatePhases(LTimeStretchAnalysis& an, LFFTBuffer& pair, LTimeStretchChannel& ch);
void PropagateLockedPhases(LTimeStretchAnalysis& an, LFFTBuffer& pair, const float* frames, int stride,
                           int channel, LTimeStretchChannel& ch);
void MirrorConjugateSpectrum(float* re, float* im, int64_t n);
