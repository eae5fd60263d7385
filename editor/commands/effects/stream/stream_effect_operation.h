#pragma once

// Effect operations that render a processing stream over the selection: the
// stream is built over the copy of the selection, rendered into a new cache
// and put back in its place. Each class names itself and turns its fields
// into the stream of an effect processor.

#include "audio/stream/decibel.h"
#include "audio/stream/fade.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/stereo_pan.h"
#include "effects/framework/effect_operation.h"
#include "effects/processors/curve_compressor.h"
#include "effects/processors/doppler.h"
#include "effects/processors/flanger.h"
#include "effects/processors/modulation.h"
#include "effects/processors/multiband_compressor.h"
#include "effects/processors/noise_gate.h"
#include "effects/processors/normalize.h"
#include "effects/processors/silence_tools.h"

#include <cstdint>
#include <string>
#include <vector>

class KREditDocument;
class LSoundProcess;

class KRStreamEffectOperation : public KREffectOperation
{
public:
    // The effect's stream over the input.
    virtual void CreateStream(LSoundSource& out, const LSoundSource& input) = 0;
    // The stream Process renders; by default the effect's stream.
    virtual void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input);
    // Renders the wrapped stream over the copy into a new cache and puts it
    // in the copy's place; the copy is unchanged unless 0. A stream that is
    // not ready (no stream for this input) is 2.
    int Process(LTaskContext* task, LCutListAudio* sound) override;

    KREditDocument* document = nullptr; // the document the operation was built for
};

// Trims the silences of the copy in place by the settings.
class TrimSilencesOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return autoTrim ? "Auto Trim" : "Trim Silences"; }
    // The status of the trim; 2 without settings.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    AutoTrimSettings* settings = nullptr;
    uint8_t autoTrim = 0;
};

// Measures the level by the settings' method (with the task's progress) and
// renders the copy scaled to the target. A level that cannot be measured
// fails the operation rather than render the copy unchanged.
class NormalizeOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Normalizing"; }
    void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input) override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
    NormalizeSettings settings;
};

// The equaliser curve's response at the input's rate. No curve, no stream.
class EqualizeOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Equalizing"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const LEQCurve* curve = nullptr;
};

// The pan curve over a stereo sound; the stream takes a copy of the points.
class StereoPanOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Stereo Pan"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const std::vector<PositionValue>* points = nullptr; // null: no points
};

// A second-order high-pass at the cut-off.
class HighPassOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "High-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t cutoffHz = 100;
};

class NoiseGateOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Noise Gate"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    NoiseGateValues values;
};

// The click-repair stream with its sensitivity and longest click (ms).
struct ClickRepairParams
{
    uint32_t sensitivity = 50;
    uint32_t maxLengthMs = 8;
};

class ClickRepairOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Manual Click/Pop Repair"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const ClickRepairParams* params = nullptr; // null: the defaults
};

// The echo with its time held to 1..4000 ms.
class EchoOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Echo"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    uint32_t gain = 50;
    int64_t timeMs = 1000;
};

class ReverbOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Reverb"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t decayMs = 250;
    int32_t predelayMs = 25;
    uint8_t diffusion = 50;
    int8_t wetDb = 0;
    int8_t dryDb = 0;
};

class AMRadioOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "AM Radio Effect"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

class TelephoneOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Telephone Effect"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

// Hum and hiss reduction with the band levels min(L + 3, 127), L,
// max(L - 3, -127), L of the gate level L held to -127..127.
class NoiseLevelReductionOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Noise Reduction"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    static void BandLevels(int32_t level, LdB<signed char> out[4]);
    int32_t level = -30;
};

// Mode 0 speed and pitch together, 1 speed alone, 2 pitch alone; the
// percentage is of the original.
class SpeedPitchOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override;
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    double percent = 100.0;
    int64_t mode = 0;
};

// Left minus right (the centre cancels) on both channels.
class VocalRemovalOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Reduce Vocals"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

// Stereo only: any other input has no stream and the operation fails,
// leaving the sound as it was.
class ChannelSwapOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Channel Swap"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

class PhaseInversionOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "L/R Channel Phase Inversion"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

class BandPassOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Band-Pass Filter"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t lowHz = 85;
    int32_t highHz = 255;
    uint64_t order = 2;
};

// The multiband compressor over a copy of the band settings, with its 80 ms
// level window.
class MultibandCompressorOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Multiband Compressor"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    MultibandCompressorSettings settings;
};

// The curve compressor with the stored settings; see
// BuildCompressorParameters for the flag and the value. No curve, no stream.
class CompressorOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return "Dynamic Range Compressor"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    const DRCCurve* settings = nullptr;
    uint8_t flag = 0;
    int32_t value = 0;
};

// The caller's limiter threshold under the caller's name.
class PeakLimiterOperation : public KRStreamEffectOperation
{
public:
    const char* GetName() const override { return name.c_str(); }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    std::string name = "Peak Limiter";
    float threshold = 1.0f;
};

// An effect object's own stream; the caller owns and sets up the object.
class EffectObjectOperation : public KRStreamEffectOperation
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    LSoundProcess* effect = nullptr;
};

class FlangerOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Flanger"; }
};

class DistortionOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Distortion"; }
};

// The chorus may widen the sound: it comes back in the input's format.
class ChorusOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "Chorus"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
};

// A plug-in's stream. A plug-in that takes fewer channels than the input has
// gets the input mixed down to its count, and its output goes back to the
// input's count.
class PluginOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "VST"; }
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;
    int32_t pluginChannels = 0; // 0: as many as the input has
};

class DeesserOperation : public EffectObjectOperation
{
public:
    const char* GetName() const override { return "De-esser..."; }
};

// An effect object held by the operation itself; the caller sets its values.
template <class P> class EmbeddedProcessOperation : public KRStreamEffectOperation
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override
    {
        process.CreateStream(out, input);
    }
    P process;
};

// The flanger without a sweep: a fixed comb of the delay (ms) and gain (%)
// the caller stores in it.
class PhaserOperation : public EmbeddedProcessOperation<FlangerProcess>
{
public:
    PhaserOperation();
    const char* GetName() const override { return "Phaser"; }
};

class VibratoOperation : public EmbeddedProcessOperation<VibratoProcess>
{
public:
    const char* GetName() const override { return "Vibrato"; }
};

class TremoloOperation : public EmbeddedProcessOperation<TremoloProcess>
{
public:
    const char* GetName() const override { return "Tremolo"; }
};

class DopplerOperation : public EmbeddedProcessOperation<DopplerProcess>
{
public:
    const char* GetName() const override { return "Doppler"; }
};

class WahWahOperation : public EmbeddedProcessOperation<WahWahProcess>
{
public:
    const char* GetName() const override { return "Wah-Wah"; }
};

// A gain envelope over the sound: fades and the envelope command.
class EnvelopeOperation : public EmbeddedProcessOperation<FadeEffect>
{
public:
    const char* GetName() const override { return "Envelope"; }
};
