#pragma once

// One launcher per built-in effect dialog: builds the dialog over the
// caller's streams, player and settings record, tells it whether live preview
// is possible, runs it modally at the effect's fixed size, destroys it and
// answers 1 in the low byte when the user accepted ('ok  ').
//
// Launchers never write the settings store; the caller loads the record
// before and writes it back after. Only the Equalizer's dialog reads a stored
// value (its opening tab, "Settings"/"EQDisplay").
//
// sound is the stream the dialog plays; selection the stream over the part
// to process (its processed waveform). They must be two streams: the preview
// worker reads one while the player reads the other.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_source.h"
#include "playback/player/player.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {
class View;
}
class KREffectDialog;
class LWindow;
struct LDialogGenData;
class LowPassProcess;
class EchoProcess;
class FadeEffect;
class FlangerProcess;
class VibratoProcess;
class TremoloProcess;
class DopplerProcess;
class WahWahProcess;
class ChorusProcess;
class DistortionProcess;
struct AmplifySettings;
struct KRSurroundSource;
struct KRCurvePoints;
struct LEQCurve;
struct MultibandCompressorSettings;
struct PositionValue;

enum class EffectLauncher : uint8_t
{
    kAmplify,
    kHighPass,
    kLowPass,
    kEcho,
    kReverb,
    kEnvelopeConstructor, // run by RunEnvelopeDialog or by the caller (Fade Advanced)
    kEnvelope,
    kStereoPan,
    kSpeedChange,
    kPitchChange,
    kSpeedAndPitch,
    kReduceVocals,  // constructed by the caller
    kIsolateVocals, // constructed by the caller
    kPhaser,
    kFlanger,
    kVibrato,
    kTremolo,
    kDoppler,
    kWahWah,
    kChorus,
    kDistortion,
    kNoiseGate,
    kEqualizer,
    kNormalize, // constructed by the caller
    kBandPass,
};

struct EffectLauncherRow
{
    EffectLauncher launcher;
    const char* title;      // the window's
    const char* helpTopic;  // what the dialog's help opens
    const char* effectName; // its user presets' key under "EffectPresets\"; "" for none
    float widthUnits;
    float heightUnits;          // with preview
    float heightUnitsNoPreview; // without
    // The caller constructs the dialog and runs it at this size itself.
    bool constructorOnly;
    // The name the dialog base keeps beside the effect name ("" for none).
    const char* secondaryPresetName = "";
};

std::span<const EffectLauncherRow> EffectLauncherRows();
const EffectLauncherRow& FindEffectLauncherRow(EffectLauncher launcher);

// The low byte of a launcher's answer: 1 on OK.
inline bool LauncherAccepted(uint32_t result)
{
    return (result & 0xFF) == 1;
}

// The steps after the dialog's own construction, for a dialog of the row:
// the preview flag and the secondary preset name, the window title (title overrides the row's), the modal
// run under the window of owner at the row's size, and the answer. Callers of
// the constructor-only rows run their dialog through it too.
uint32_t RunLaunchedEffectDialog(EffectLauncher launcher, KREffectDialog& dialog, platform::View* owner, bool preview,
                                 const char* title = nullptr);

uint32_t RunAmplifyDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, AmplifySettings* settings, bool preview);
uint32_t RunHighPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                 LSoundPlayer* player, int32_t* cutoffHz, bool preview);
uint32_t RunLowPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                LSoundPlayer* player, LowPassProcess* process, bool preview);
uint32_t RunEchoDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                       LSoundPlayer* player, EchoProcess* echo, bool preview);
uint32_t RunReverbDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, int32_t* decay, int32_t* predelay, uint8_t* diffusion,
                         LdB<signed char>* wet, LdB<signed char>* dry, bool preview);
uint32_t RunEnvelopeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                           LSoundPlayer* player, FadeEffect* effect, KRCurvePoints* points, bool preview);
uint32_t RunStereoPanDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, std::vector<PositionValue>* panList, KRCurvePoints* points,
                            bool preview);
uint32_t RunSpeedChangeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                              LSoundPlayer* player, double* percent, bool preview, bool showDuration);
// pitchMode false titles the window "Key Change" and shows keyText (null: empty).
uint32_t RunPitchChangeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                              LSoundPlayer* player, double* percent, bool preview, bool pitchMode,
                              const char* keyText);
uint32_t RunSpeedAndPitchDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                LSoundPlayer* player, double* percent, bool preview, bool showDuration);
// The Phaser dialog keeps "Phaser"/"Time" and "Gain" itself.
uint32_t RunPhaserDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, bool preview);
uint32_t RunFlangerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, FlangerProcess* flanger, bool preview);
uint32_t RunVibratoDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, VibratoProcess* vibrato, bool preview);
uint32_t RunTremoloDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, TremoloProcess* tremolo, bool preview);
uint32_t RunDopplerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, DopplerProcess* doppler, bool preview);
uint32_t RunWahWahDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, WahWahProcess* wahwah, bool preview);
uint32_t RunChorusDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, ChorusProcess* chorus, bool preview);
uint32_t RunDistortionDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                             LSoundPlayer* player, DistortionProcess* distortion, bool preview);
uint32_t RunNoiseGateDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, LdB<signed char>* threshold, uint32_t* hold, uint32_t* release,
                            uint32_t* attack, LdB<signed char>* attenuation, bool preview);
// The band-pass dialog opens at its own band (20 to 20000 Hz, one section).
uint32_t RunBandPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                 LSoundPlayer* player, int32_t* bottomHz, int32_t* topHz, int64_t* sections,
                                 bool preview);
// The multiband compressor's dialog, at its fixed size in pixels; on OK it
// has written the record to "Settings".
uint32_t RunMultibandCompressorDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                      LSoundPlayer* player, MultibandCompressorSettings* settings, bool preview);
// The dialog edits curve in place and changes it only on OK.
uint32_t RunEqualizerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, LEQCurve* curve, bool preview);

// The part of sound a vocal dialog previews: all of it up to 15 seconds;
// beyond that 15 seconds around the loudest sample of its 85-255 Hz band
// (found under a "Seeking Vocals" progress window over owner; the one nearest
// the middle among equals), moved back inside the sound. A cancelled or
// failed search centres the window at frame 0.
void FindVocalPreviewRange(platform::View* owner, const LSoundSource* sound, LSoundTime* start, LSoundTime* end);

// Replaces the records by count new sources: at the room's centre, the shared
// null stream,
// both pan envelopes flat through (0, 127) and (255, 127) in a 255 x 255 box,
// the envelope off, selected, on no channel (-1).
void AllocateSurroundSources(std::vector<KRSurroundSource>* sources, size_t count);

// The command list's "Voice Change" parameter dialog: its controls placed
// from (x, y) in points (labels 102, 104, 106; value placeholders 101, 103,
// 105; check box 107 "Preserve Formants"; separator 9501; "Preview" 108; with
// buttons also help, "Cancel" and "OK").
void LayoutPitchChangeControls(LWindow* dialog, int x, int y, bool withButtons);
// Its description: 480 x 189 points titled "Voice Change".
LDialogGenData VoiceChangeSettingsDialogRecord();
