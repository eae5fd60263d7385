#pragma once

// Butterworth band-pass: a low-pass at the high cut and a high-pass at the
// low cut, each of order 2N as N second-order sections designed by the
// prewarped bilinear transform. Coefficients are designed in double and run
// in single precision.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LFilterSection
{
    float x[3] = {};  // input memory, newest first
    float y[2] = {};  // output memory, newest first
    double b[3] = {}; // feed-forward
    double a[2] = {}; // feedback, with the sign under which they are added
    double gain = 0.0;

    float Process(float in);
};

// The per-channel filter: the low-pass sections run before the high-pass ones.
class LBandFilterBank
{
public:
    // Replace the low-pass or high-pass sections by N new ones, memories
    // cleared; N = 0 leaves that half empty.
    void DesignLowPass(uint64_t sections, int32_t rate, double hz);
    void DesignHighPass(uint64_t sections, int32_t rate, double hz);

    float ProcessSample(float x);
    // Clears every memory; coefficients stay.
    void Reset();
    // Deletes both section arrays.
    void Free();

    const std::vector<std::unique_ptr<LFilterSection>>& LowPass() const { return low_; }
    const std::vector<std::unique_ptr<LFilterSection>>& HighPass() const { return high_; }

private:
    std::vector<std::unique_ptr<LFilterSection>> low_;
    std::vector<std::unique_ptr<LFilterSection>> high_;
};

// One bank per channel over the input; positions are the input's.
class LBandPassSource : public LSoundFilterSource
{
public:
    LBandPassSource(const LSoundSource& input, double low_hz, double high_hz, uint64_t sections);
    ~LBandPassSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    // Resets the banks and runs up to 512 frames before the target through
    // the filters, so the state after a seek depends only on the target.
    void Seek(LSoundTime frame) override;

private:
    std::vector<std::unique_ptr<LBandFilterBank>> banks_;
};

class BandPassProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    double low_hz = 85.0;
    double high_hz = 255.0;
    uint64_t sections = 2;
};
