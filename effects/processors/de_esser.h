#pragma once

// "De-esser" (chain type 33): turns the sound down briefly wherever the band
// above the analysis frequency carries too large a share of the band above
// 300 Hz. The stream reads four seconds ahead, measures both bands in 5 ms
// windows and ramps its gain over half-window steps.

#include "audio/stream/biquad.h"
#include "audio/stream/sound_process.h"
#include "effects/processors/effect_stream.h"

#include <cstdint>
#include <vector>

class DeEsserStream : public LEffectFilterSource
{
public:
    // sensitivity: the largest share of the voice band the upper band may
    // carry (0..1); strength: 1 - how far the excess is taken out (0..1).
    DeEsserStream(const LSoundSource& input, uint32_t frequency, float sensitivity, float strength);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    // Empties the window and starts again at gain 1 with cleared filters, so
    // no audio from before the seek is delivered after it.
    void Seek(LSoundTime frame) override;

    LSoundTime Capacity() const { return capacity_; }
    LSoundTime AnalysisLength() const { return window_; }
    LSoundTime Hop() const { return window_ / 2; }
    float Gain() const { return gain_; }

private:
    void ReadPiece(float* buffer, LSoundTime frames);
    void Refill();
    void GainPass(LSoundTime from);

    LSoundTime read_ = 0;
    LSoundTime filled_ = 0;
    LSoundTime capacity_;
    LSoundTime window_;
    std::vector<float> main_, voice_, sibilance_;
    LBiquadState voice_filter_, sibilance_filter_;
    uint32_t frequency_;
    float sensitivity_;
    float gain_ = 1.0f;
    float strength_;
};

class DeEsserProcess : public LSoundProcess
{
public:
    static constexpr int32_t kTypeId = 33;

    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    void GetName(char* text, size_t size) const override;
    int32_t GetTypeId() const override { return kTypeId; }
    LSoundProcess* Clone() const override;
    int32_t GetParamCount() const override { return 3; }
    // Stored as given, without clamping.
    void SetParam(int32_t index, const void* value) override;
    void GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const override;
    void WriteSettings(LSDFWriter& writer) const override;
    void ReadSettings(LSDFReader& reader, const LSDFChunk& level) override;
    // Frequency, sensitivity, strength from three chunks in a row; one that
    // cannot be read takes the value before it.
    void ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it) override;
    int32_t GetPresetCount() const override { return 1; }
    void GetPresetName(int32_t index, char* name) const override;
    void ApplyPreset(int32_t index) override;
    int32_t FindMatchingPreset() const override;
    void SetDefaults() override;

    uint32_t frequency = 2700; // Hz
    uint32_t sensitivity = 5;  // %
    uint32_t strength = 66;    // %
};

// What "Auto" hears in a selection: the analysis frequency just under its
// sibilance and the share of the voice band that parts its sibilant 5 ms
// windows from the others. Without distinct sibilance `found` is false and
// the values are the manual defaults.
struct DeEsserAnalysis
{
    uint32_t frequency = 2700; // Hz
    float sensitivity = 0.95f; // factor S of the stream
    bool found = false;
};

// Reads input from frame 0 to its length twice and leaves it at frame 0.
DeEsserAnalysis AnalyseDeEsser(LSoundSourceBase* input);

// "Auto": the stream over what AnalyseDeEsser finds in its input, at the
// default compression strength.
class DeEsserAutoProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    uint32_t strength = 66; // %
    DeEsserAnalysis found;  // of the last stream made
};

// The stream from a frequency and ready-made factors, for the main window's
// de-essing command.
class DeEsserFactorsProcess : public LSoundProcess
{
public:
    DeEsserFactorsProcess(uint32_t frequency, float sensitivity_factor, float strength_factor)
        : frequency_(frequency), sensitivity_(sensitivity_factor), strength_(strength_factor)
    {
    }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

private:
    uint32_t frequency_;
    float sensitivity_;
    float strength_;
};
