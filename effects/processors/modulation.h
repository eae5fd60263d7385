#pragma once

// The oscillator effects: "Tremolo" (type 19) swings the level with a sine,
// "Vibrato" (type 20) sweeps a short fractional delay so the pitch wobbles,
// "Wah-Wah" (type 22) sweeps a resonant band-pass up and down in a triangle.
// Their oscillators count frames from the moment the stream is built and run
// on across seeks, so a seek never restarts a sweep.

#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"

#include <cstdint>
#include <vector>

class VibratoStream : public LEffectFilterSource
{
public:
    // frequency is held within 1..15 Hz and depth within 0..0.9 semitone, the
    // parameter ranges, so a damaged entry cannot ask for an endless delay.
    VibratoStream(const LSoundSource& input, double frequency, double depth);

    void Read(float* buffer, LSoundTime frames) override;

    // The largest delay swing D in frames; the line holds 2D + 2 frames.
    int64_t Swing() const { return swing_; }

    // ceil((2^(depth / 12) - 1) x rate / (4 x frequency)).
    static int64_t SwingFrames(int32_t rate, double frequency, double depth);

private:
    int64_t swing_;
    std::vector<float> line_; // newest frame first
    std::vector<double> state_;
    double step_;
    uint32_t counter_ = 0;
};

class TremoloStream : public LEffectFilterSource
{
public:
    TremoloStream(const LSoundSource& input, double frequency, uint16_t depth_percent);
    void Read(float* buffer, LSoundTime frames) override;

private:
    double step_;
    double depth_;
    uint64_t counter_ = 0;
};

class WahWahStream : public LEffectFilterSource
{
public:
    // Values beyond the parameter ranges (a damaged entry) are held to them;
    // a sweep rate of 0 or less counts as the lowest one, 0.001 Hz.
    WahWahStream(const LSoundSource& input, uint16_t resonance, uint16_t depth, uint16_t centre,
                 double wah_frequency);
    void Read(float* buffer, LSoundTime frames) override;

    // The band-pass centre at frame t of the sweep.
    double CentreAt(uint64_t t) const;
    double HalfSweep() const { return half_; }
    double Lowest() const { return lowest_; }
    double Highest() const { return highest_; }
    double Q() const { return q_; }

private:
    struct Slot
    {
        double hp = 0, bp = 0, lp = 0;
    };

    double q_;
    double lowest_;
    double highest_;
    double half_;  // frames per half sweep
    double slope_; // Hz per frame
    std::vector<Slot> slots_; // two per channel
    int current_ = 0;
    int previous_ = 1;
    uint64_t counter_ = 0;
};

class VibratoProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 20;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    // Both as doubles.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    double frequency = 10.0; // Hz
    double depth = 0.19;     // semitones
};

class TremoloProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 19;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 2; }
    // 0 frequency as a double, 1 depth as 16 bits.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    double frequency = 5.0; // Hz
    uint16_t depth = 50;    // percent
};

class WahWahProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 22;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 4; }
    // 0..2 as 16 bits, 3 as a double.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override;
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    uint16_t resonance = 80;    // percent
    uint16_t depth = 100;       // percent of the centre
    uint16_t centre = 500;      // Hz
    double wah_frequency = 5.0; // sweeps per second
};
