#pragma once

// Chorus: two delay voices, modulated at 0.75 and 1.25 times the effect's
// frequency, added to the dry signal. Even channels take voice 1 at the full
// gain and voice 2 at half of it, odd channels the reverse.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Phase step per frame of a voice swinging at `multiple` times the frequency.
// A frequency that is not a number (a damaged settings file or a host's
// value) would make every delay NaN; it leaves the delay still instead.
inline double ModulationStep(double multiple, double frequency, double rate)
{
    const double step = 2.0 * std::numbers::pi * multiple * frequency / rate;
    return std::isfinite(step) ? step : 0.0;
}

// One tap of a modulated delay line over an interleaved ring: a delay of d
// frames read at the write index as the two ring samples around it, mixed by
// the fraction. The Chorus and the Flanger read their voices through it.
struct LModulatedTap
{
    LModulatedTap(double d, int64_t write, int64_t channels, int64_t length)
    {
        const int64_t whole = int64_t(d);
        frac = d - double(whole);
        a = (length + write - whole * channels) % length;
        b = (length + write - (whole + 1) * channels) % length;
    }
    double Read(const float* ring) const { return ring[b] * frac + ring[a] * (1.0 - frac); }
    // The same tap for the next interleaved sample.
    void Next(int64_t length)
    {
        a = (a + 1) % length;
        b = (b + 1) % length;
    }

    int64_t a, b;
    double frac;
};

class ChorusStream : public LSoundFilterSource
{
public:
    // delay_ms is clamped to 0..100 and depth_percent to 0..100.
    ChorusStream(const LSoundSource& input, int32_t delay_ms, double frequency, int32_t depth_percent,
                 int32_t gain_percent);

    void Read(float* buffer, LSoundTime frames) override;
    // Clears the ring; phases and the write index go on.
    void Seek(LSoundTime frame) override;

    LSoundTime BaseDelay() const { return delay_; }
    double Depth() const { return depth_; }
    LSoundTime RingFrames() const { return ring_frames_; }

private:
    LSoundTime delay_;
    double depth_;
    LSoundTime ring_frames_;
    std::vector<float> ring_;
    int64_t write_ = 0;
    double g1_, g2_;
    double phase1_ = 0, phase2_ = 0;
    double step1_, step2_;
};

// Delay, modulation frequency, depth and gain: the four values of the
// modulated-delay effects and the chunks both write them as.
class LModulatedDelayProcess : public LSoundProcess
{
public:
    struct Preset
    {
        const char* name;
        int32_t delay_ms;
        double frequency;
        int32_t depth_percent;
        int32_t gain_percent;
    };

    LModulatedDelayProcess(int32_t delay_ms, double frequency, int32_t depth_percent, int32_t gain_percent)
        : delay_ms(delay_ms), frequency(frequency), depth_percent(depth_percent), gain_percent(gain_percent)
    {
    }

    void WriteSettings(LSDFWriter& writer) const override;
    // An integer chunk too short for its value leaves the field; a short
    // frequency chunk gives 0.
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    int32_t GetPresetCount() const override { return presets_count_; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    // Delay, depth and gain equal, frequency within 0.01.
    int32_t FindMatchingPreset() const override;

    int32_t delay_ms;
    double frequency;
    int32_t depth_percent;
    int32_t gain_percent;

protected:
    void UsePresets(const Preset* presets, int32_t count)
    {
        presets_ = presets;
        presets_count_ = count;
    }
    void CopyValuesTo(LModulatedDelayProcess& copy) const;

private:
    const Preset* presets_ = nullptr;
    int32_t presets_count_ = 0;
};

// "Chorus", chain type 4.
class ChorusProcess : public LModulatedDelayProcess
{
public:
    static constexpr int32_t kTypeId = 4;

    // The factory's values: 40 ms, 0.5 Hz, 5 %, 70 %.
    ChorusProcess();
    ChorusProcess(int32_t delay_ms, double frequency, int32_t depth_percent, int32_t gain_percent);

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 4; }
    // 0 gain, 1 delay, 3 depth as 32-bit integers; 2 frequency as a double.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    // Delay, frequency (f32), depth, gain from four chunks in a row: an integer
    // that cannot be read leaves its field, a frequency becomes 0.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    void SetDefaults() override;
};
