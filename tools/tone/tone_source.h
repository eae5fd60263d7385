#pragma once

// The tone generator's streams: a bank of up to sixteen table-lookup
// oscillators per channel (steady or swept), and coloured noise drawn from a
// precomputed white table through a frequency-response filter. The settings
// record is what the tone dialog edits; a stream keeps no reference to it.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>

struct LEQCurve;

enum : uint16_t
{
    kToneSweep = 1,
    kToneLogSweep = 2, // set together with kToneSweep
    kToneStereo = 4,
    kToneDuration = 8,
    kTonePerToneVolume = 16,
};

enum : uint8_t
{
    kToneSine = 0,
    kToneSquare = 1,
    kToneTriangular = 2,
    kToneSawtooth = 3,
    kToneImpulse = 4,
    kToneWhiteNoise = 5,
    kTonePinkNoise = 6,
    kToneBrownNoise = 7,
    kToneBlueNoise = 8,
    kToneVioletNoise = 9,
    kToneGreyNoise = 10,
};

constexpr int kMaxTones = 16;
constexpr int kToneTableSize = 32768;
constexpr int kNoiseTableSize = 1 << 20;
// dB level that counts as silence.
constexpr int8_t kToneSilentLevel = -127;

struct KRToneSettings
{
    uint16_t flags = 0;
    uint8_t waveform = kToneSine;
    uint8_t toneCount = 1;
    uint32_t duration = 1000; // ms
    double startFrequency[kMaxTones] = {};
    double endFrequency[kMaxTones] = {};
    double startFrequencyRight[kMaxTones] = {};
    double endFrequencyRight[kMaxTones] = {};
    int8_t relativeAmplitude[kMaxTones] = {}; // dB, 0 = full level
    void* ownerView = nullptr;                // where the dialog's warnings attach
};

// Flags 0, one 440 Hz sine of 1000 ms, every frequency 440 Hz, every level 0 dB.
void InitToneSettings(KRToneSettings& settings);

// The rate of generated tones: the new-file rate list's entry at the index in
// "Settings"/"SampleRate" (8, 44100 Hz, by default or when out of range).
int32_t ToneGeneratorRate();

// Waveforms 0..4 give a KRToneSource, 5..10 a KRColouredNoiseSource.
void CreateToneSource(LSoundSource& out, const KRToneSettings& settings);

// The colour's 56 points (0 dB for white) plus its offset, in point mode.
void FillNoiseColourCurve(LEQCurve& curve, uint8_t waveform);

// 10^(a/20) for a = -126..127 dB; -127 (and -128, read as -127) is 0.
float ToneLevelGain(int8_t db);

struct KRToneOscillator
{
    uint8_t impulse = 0;
    uint32_t startIncrement = 0;
    uint32_t increment = 0;
    // End/start frequency for a logarithmic sweep, else the increment difference.
    double sweepTerm = 0.0;
    uint32_t phase = 0;
    float gain = 0.0f;
};

class KRToneSource : public LSoundSourceBase
{
public:
    KRToneSource(const KRToneSettings& settings, int32_t rate);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    // The length, or one minute when the duration does not apply.
    LSoundTime GetLength() override;
    // Restarts every oscillator; the sound at p is the sound from the start.
    void Seek(LSoundTime frame) override;

    const float* Table() const { return table_.get(); }
    const KRToneOscillator& Left(int i) const { return left_[i]; }
    const KRToneOscillator& Right(int i) const { return right_[i]; }

private:
    void InitOscillator(KRToneOscillator& o, double fs, double fe, int8_t level, uint8_t waveform) const;
    void UpdateSweep(KRToneOscillator& o, double x) const;

    std::unique_ptr<float[]> table_;
    LSoundTime position_ = 0;
    int32_t length_ = 0;
    int32_t countdown_ = -1;
    uint8_t logarithmic_ = 0;
    int32_t toneCount_ = 0;
    uint8_t stereo_ = 0;
    KRToneOscillator left_[kMaxTones];
    KRToneOscillator right_[kMaxTones];
};

// Mono white noise from a table of 2^20 values made once per stream.
class KRNoiseSource : public LSoundSourceBase
{
public:
    KRNoiseSource(int32_t rate, LSoundTime length);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override;
    // Any frame restarts the noise from its beginning.
    void Seek(LSoundTime frame) override;

    const float* Table() const { return table_.get(); }

private:
    std::unique_ptr<float[]> table_;
    LSoundTime position_ = 0;
    LSoundTime length_ = 0;
    int32_t sample_ = 0;
    int32_t pick_ = 0;
    int32_t mask_ = 0;
};

// The colour filter over a KRNoiseSource; forwards everything to it.
class KRColouredNoiseSource : public LSoundSourceBase
{
public:
    KRColouredNoiseSource(int32_t rate, LSoundTime length, uint8_t waveform);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

    const LSoundSource& Filter() const { return filter_; }

private:
    LSoundSource filter_;
};
