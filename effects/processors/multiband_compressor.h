#pragma once

// The multiband compressor: high-pass crossovers at 5000, 600 and 200 Hz
// split each channel into four bands (band 3 is what remains), every band's
// level is measured over a sliding window centred on the sample produced,
// and each band gets its makeup gain below its threshold and a compressed
// gain above it. Thresholds are absolute, or relative to the channel's level
// over the same window. Not offered in effect chains.

#include "audio/stream/biquad.h"
#include "audio/stream/decibel.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

struct MultibandCompressorBand
{
    LdB<signed char> gain{0};      // makeup, dB
    LdB<signed char> threshold{0}; // dB
    double slope = 0.0;            // 1 - 1/R for R:1
};

struct MultibandCompressorSettings
{
    bool absolute = true;
    MultibandCompressorBand bands[4]; // from the highest band
};

// The defaults of absent keys for either kind of threshold.
MultibandCompressorSettings DefaultMultibandCompressorSettings(bool absolute);
// "MultibandCompressor_..." keys of `section`; the absolute flag is read first
// and chooses the defaults (only a text starting with '0' makes it relative).
void ReadMultibandCompressorSettings(MultibandCompressorSettings& settings, const char* section);
// Band by band (gain, threshold, slope with 16 digits), the flag last.
void WriteMultibandCompressorSettings(const MultibandCompressorSettings& settings, const char* section);

// Frames in the level window for ms at rate: 32 at least, 8192 at most.
int64_t MultibandWindowFrames(int64_t ms, int32_t rate);

class MultibandCompressorStream : public LSoundSourceBase
{
public:
    static constexpr float kPeakBound = 16.0f;
    static constexpr double kCorners[4] = {5000.0, 600.0, 200.0, 10.0};

    MultibandCompressorStream(const LSoundSource& input, const MultibandCompressorSettings& settings,
                              int64_t window_ms);

    void Read(float* buffer, LSoundTime frames) override;
    // The input's position less the delay, not below 0.
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    // The next frame delivered is `frame`, with filters and windows filled
    // from the audio before it.
    void Seek(LSoundTime frame) override;

    // Resets and reads the delay's frames, so the first frame delivered is
    // the input's first.
    void Prime();

    int64_t Window() const { return window_; }
    int64_t Delay() const { return delay_; }
    int64_t UpdateInterval() const { return interval_; }
    int64_t Glide() const { return glide_; }

protected:
    virtual void OnInputSample(int channel, int64_t ring_index, float sample);
    virtual float GetThreshold(int channel, float band_threshold);
    virtual void Reset();

    bool CountdownDue() const { return countdown_ == 0; }

private:
    struct BandChannel
    {
        LBiquadChannel filter;
        float sum = 0.0f;
        std::vector<float> ring;
        float gain = 1.0f;
        float increment = 0.0f;
    };
    struct Band
    {
        float makeup = 1.0f;
        float threshold = 1.0f;
        double slope = 0.0;
        std::vector<BandChannel> channels;
    };

    LSoundSource input_;
    Band bands_[4];
    uint64_t read_index_ = 0;
    int64_t window_ = 32;
    int64_t delay_ = 16;
    int64_t interval_ = 4;
    uint64_t countdown_ = 0;
    int64_t glide_ = 16;
    std::vector<float> scratch_;
};

class RelativeMultibandCompressorStream : public MultibandCompressorStream
{
public:
    RelativeMultibandCompressorStream(const LSoundSource& input, const MultibandCompressorSettings& settings,
                                      int64_t window_ms);

protected:
    void OnInputSample(int channel, int64_t ring_index, float sample) override;
    // The band threshold times the channel's level.
    float GetThreshold(int channel, float band_threshold) override;
    void Reset() override;

private:
    struct ChannelLevel
    {
        std::vector<float> ring;
        float sum = 0.0f;
        float level = 0.0f;
    };
    std::vector<ChannelLevel> levels_;
};

class MultibandCompressorProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 42;

    explicit MultibandCompressorProcess(const MultibandCompressorSettings* settings, int64_t window_ms = 80)
        : window_ms(window_ms), settings(settings)
    {
    }

    // A primed stream, absolute or relative as the settings say; never the input itself.
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }

    int64_t window_ms;
    const MultibandCompressorSettings* settings;
};
