// The effect launchers over one table of their windows, and the vocal
// preview range search.

#include "effects/framework/dialogs/launchers/effect_launchers.h"

#include "audio/stream/band_pass.h"
#include "audio/stream/level_sinks.h"
#include "audio/stream/write_source_to_sink.h"
#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/echo_dialog.h"
#include "effects/framework/dialogs/envelope_dialog.h"
#include "effects/framework/dialogs/filter_dialogs.h"
#include "effects/framework/dialogs/modulation_dialogs.h"
#include "effects/framework/dialogs/multiband_compressor_dialog.h"
#include "effects/framework/dialogs/noise_gate_dialog.h"
#include "effects/framework/dialogs/pitch_change_dialog.h"
#include "effects/framework/dialogs/reverb_dialog.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "effects/framework/dialogs/stereo_pan_dialog.h"
#include "effects/framework/dialogs/surround/surround_model.h"
#include "effects/framework/equaliser/equalizer_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/dialogs/resizable_key_window.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

using L = EffectLauncher;

// Sizes in dialog units; without preview only Amplify is shorter (by the
// four units of the preview row).
constexpr std::array<EffectLauncherRow, 25> kRows = {{
    {L::kAmplify, "Amplify", "amplify", "Amplify", 62.5f, 15.5f, 11.5f, false},
    {L::kHighPass, "High-Pass Filter", "highpassfilter", "HighPass", 62.5f, 17.0f, 17.0f, false},
    {L::kLowPass, "Low Pass Filter", "lowpassfilter", "Low Pass", 62.5f, 17.0f, 17.0f, false},
    {L::kEcho, "Echo", "echo", "Echo", 62.5f, 19.0f, 19.0f, false},
    {L::kReverb, "Reverb", "reverb", "", 75.0f, 38.0f, 38.0f, false},
    {L::kEnvelopeConstructor, "Envelope", "envelope", "Envelope", 80.0f, 40.0f, 40.0f, true},
    {L::kEnvelope, "Envelope", "envelope", "Envelope", 80.0f, 40.0f, 40.0f, false},
    {L::kStereoPan, "Stereo Pan", "stereopan", "StereoPan", 75.0f, 30.0f, 30.0f, false},
    {L::kSpeedChange, "Speed Change", "speedpitch", "Speed Change", 71.25f, 16.5f, 16.5f, false},
    {L::kPitchChange, "Pitch Change", "speedpitch", "Pitch Change", 70.0f, 30.0f, 30.0f, false},
    {L::kSpeedAndPitch, "Speed and Pitch Change", "speedpitch", "Speed and Pitch Change", 71.25f, 19.0f,
     19.0f, false},
    {L::kReduceVocals, "Reduce Vocals", "reducevocals", "Reduce Vocals", 85.0f, 33.0f, 33.0f, true},
    {L::kIsolateVocals, "Isolate Vocals", "isolatevocals", "Isolate Vocals", 62.5f, 11.5f, 11.5f, true},
    {L::kPhaser, "Phaser", "phaser", "Phaser", 62.5f, 19.0f, 19.0f, false},
    {L::kFlanger, "Flanger", "flanger", "Flanger", 62.5f, 24.0f, 24.0f, false},
    {L::kVibrato, "Vibrato", "vibrato", "Vibrato", 62.5f, 20.0f, 20.0f, false},
    {L::kTremolo, "Tremolo", "tremolo", "Tremolo", 62.5f, 20.0f, 20.0f, false},
    {L::kDoppler, "Doppler", "doppler", "Doppler", 67.5f, 23.0f, 23.0f, false},
    {L::kWahWah, "Wah-Wah", "wahwah", "Wahwah", 68.75f, 24.0f, 24.0f, false},
    {L::kChorus, "Chorus", "chorus", "Chorus", 62.5f, 24.0f, 24.0f, false},
    {L::kDistortion, "Distortion", "distortion", "Distortion", 67.5f, 20.0f, 20.0f, false},
    {L::kNoiseGate, "Noise Gate", "noisereduction", "Noise Gate", 62.5f, 25.0f, 25.0f, false},
    {L::kEqualizer, "Equalizer", "equalizer", "Equalizer", 150.0f, 35.0f, 35.0f, false, "equalizer"},
    // 71 x 19 from the Normalize command with its feature variant on.
    {L::kNormalize, "Normalizing", "normalize", "Normalizing", 71.0f, 18.0f, 18.0f, true},
    {L::kBandPass, kBandPassDialogTitle, "bandpassfilter", "Band Pass", kFilterDialogWidthUnits,
     kBandPassDialogHeightUnits, kBandPassDialogHeightUnits, false},
}};

} // namespace

// The span views a table with static storage, so it stays valid for the whole run and may be kept
// by the caller.
std::span<const EffectLauncherRow> EffectLauncherRows()
{
    return kRows;
}

// Searches the table in order and returns a reference into it, not a copy, so the result can be
// held without a lifetime concern.
const EffectLauncherRow& FindEffectLauncherRow(EffectLauncher launcher)
{
    for (const EffectLauncherRow& row : kRows)
        if (row.launcher == launcher)
            return row;
    // A launcher without a row gets the first one, Amplify's. The reference is then valid, but
    // title, size and help topic are those of Amplify.
    return kRows[0];
}

// Common last step of the launchers that have a table row: it copies the row's settings into the
// dialog, then creates and runs it. The fields are set before CreateInDialogUnits because the
// dialog is already over when that call returns. The result is 1 for OK and 0 otherwise.
uint32_t RunLaunchedEffectDialog(EffectLauncher launcher, KREffectDialog& dialog, platform::View* owner, bool preview,
                                 const char* title)
{
    const EffectLauncherRow& row = FindEffectLauncherRow(launcher);
    // Without preview the dialog hides its preview view, play, bypass and
    // reload buttons and the separator under them.
    dialog.previewShown = preview;
    std::snprintf(dialog.secondaryPresetName, sizeof dialog.secondaryPresetName, "%s",
                  row.secondaryPresetName);
    // A title passed in wins over the table's. RunPitchChangeDialog uses this for "Key Change";
    // the other launchers here leave it null.
    dialog.title = title ? title : row.title;
    // Amplify is 15.5 units high with the preview row and 11.5 without it; the other rows give the
    // same height for both.
    const float height = preview ? row.heightUnits : row.heightUnitsNoPreview;
    // The dialog goes away with this frame; only whether it ended on OK leaves it.
    return CreateInDialogUnits(&dialog, owner, row.widthUnits, height) ? 1u : 0u;
}

// The sound and selection arguments have the same type and go to the dialog in that order, so
// swapping them would still compile.
uint32_t RunAmplifyDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, AmplifySettings* settings, bool preview)
{
    AmplifyDialog dialog(sound, selection, player, settings);
    return RunLaunchedEffectDialog(L::kAmplify, dialog, owner, preview);
}

// The dialog writes to cutoffHz with every slider or preset change, not just on OK. A caller that
// needs the old frequency after a result of 0 has to keep its own copy.
uint32_t RunHighPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                 LSoundPlayer* player, int32_t* cutoffHz, bool preview)
{
    // The constructor needs a title, so it is looked up here; RunLaunchedEffectDialog then sets
    // the same one from the row.
    HighPassDialog dialog(sound, selection, player, FindEffectLauncherRow(L::kHighPass).title, cutoffHz);
    return RunLaunchedEffectDialog(L::kHighPass, dialog, owner, preview);
}

// The process is both setting and preview engine: the dialog edits its frequency in place and asks
// it for the preview stream. Its values on entry also decide which preset row the list opens on.
uint32_t RunLowPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                LSoundPlayer* player, LowPassProcess* process, bool preview)
{
    LowPassDialog dialog(sound, selection, player, FindEffectLauncherRow(L::kLowPass).title, process);
    return RunLaunchedEffectDialog(L::kLowPass, dialog, owner, preview);
}

// The three values are outputs only: building the dialog overwrites them with 20, 20000 and 1, so
// what the caller stored there is lost even when the user cancels. On OK the band comes back with
// its bottom below its top.
uint32_t RunBandPassFilterDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                 LSoundPlayer* player, int32_t* bottomHz, int32_t* topHz, int64_t* sections,
                                 bool preview)
{
    BandPassDialog dialog(sound, selection, player, FindEffectLauncherRow(L::kBandPass).title, bottomHz, topHz,
                          sections);
    return RunLaunchedEffectDialog(L::kBandPass, dialog, owner, preview);
}

// Has no row in the table, so it sets the preview flag and title itself and runs the window
// directly instead of going through RunLaunchedEffectDialog.
uint32_t RunMultibandCompressorDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                      LSoundPlayer* player, MultibandCompressorSettings* settings, bool preview)
{
    MultibandCompressorDialog dialog(sound, selection, player, settings);
    dialog.previewShown = preview;
    dialog.title = kMultibandDialogTitle;
    // Laid out in pixels, not in character units.
    if (!LWindow::CreateTopLevelWindow(&dialog, kMultibandDialogWidth, kMultibandDialogHeight,
                                       platform::kStyleTitled | platform::kStyleClosable, dialog.createAsPanel, nullptr))
        return 0;
    // A window that could not be created has already returned 0 above, so the caller cannot tell
    // that case from a cancelled dialog. With a null owner the dialog runs without an owner
    // window.
    return dialog.DoModal(owner ? GetBoundWindow(owner) : nullptr, kPositionOnScreen) ? 1u : 0u;
}

uint32_t RunEchoDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                       LSoundPlayer* player, EchoProcess* echo, bool preview)
{
    EchoDialog dialog(sound, selection, player, echo);
    return RunLaunchedEffectDialog(L::kEcho, dialog, owner, preview);
}

// Decay and predelay share one pointer type, and so do wet and dry. The compiler will not notice a
// swapped pair, so keep the order in step with the constructor call below.
uint32_t RunReverbDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, int32_t* decay, int32_t* predelay, uint8_t* diffusion,
                         LdB<signed char>* wet, LdB<signed char>* dry, bool preview)
{
    ReverbDialog dialog(sound, selection, player, decay, predelay, diffusion, wet, dry);
    return RunLaunchedEffectDialog(L::kReverb, dialog, owner, preview);
}

// The table holds two envelope rows with the same title and size; this uses kEnvelope, whose flag
// is false, and not kEnvelopeConstructor. On OK the dialog hands the curve to the effect as nodes.
uint32_t RunEnvelopeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                           LSoundPlayer* player, FadeEffect* effect, KRCurvePoints* points, bool preview)
{
    EnvelopeDialog dialog(sound, selection, player, effect, points);
    return RunLaunchedEffectDialog(L::kEnvelope, dialog, owner, preview);
}

uint32_t RunStereoPanDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, std::vector<PositionValue>* panList, KRCurvePoints* points,
                            bool preview)
{
    StereoPanDialog dialog(sound, selection, player, panList, points);
    return RunLaunchedEffectDialog(L::kStereoPan, dialog, owner, preview);
}

// The showDuration flag reaches only the dialog's constructor; the window is 16.5 units high
// either way.
uint32_t RunSpeedChangeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                              LSoundPlayer* player, double* percent, bool preview, bool showDuration)
{
    SpeedChangeDialog dialog(sound, selection, player, percent, showDuration);
    return RunLaunchedEffectDialog(L::kSpeedChange, dialog, owner, preview);
}

// One dialog serves two commands. With pitchMode true it keeps the table's "Pitch Change" title;
// with false it is titled "Key Change" but still uses the Pitch Change row for size and help
// topic.
uint32_t RunPitchChangeDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                              LSoundPlayer* player, double* percent, bool preview, bool pitchMode,
                              const char* keyText)
{
    PitchChangeDialog dialog(sound, selection, player, percent, pitchMode, keyText);
    return RunLaunchedEffectDialog(L::kPitchChange, dialog, owner, preview, pitchMode ? nullptr : "Key Change");
}

uint32_t RunSpeedAndPitchDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                                LSoundPlayer* player, double* percent, bool preview, bool showDuration)
{
    SpeedAndPitchDialog dialog(sound, selection, player, percent, showDuration);
    return RunLaunchedEffectDialog(L::kSpeedAndPitch, dialog, owner, preview);
}

// Takes no settings pointer, unlike the other launchers here, so the caller learns only whether
// the dialog ended on OK.
uint32_t RunPhaserDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, bool preview)
{
    PhaserDialog dialog(sound, selection, player);
    return RunLaunchedEffectDialog(L::kPhaser, dialog, owner, preview);
}

uint32_t RunFlangerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, FlangerProcess* flanger, bool preview)
{
    FlangerDialog dialog(sound, selection, player, flanger);
    return RunLaunchedEffectDialog(L::kFlanger, dialog, owner, preview);
}

uint32_t RunVibratoDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, VibratoProcess* vibrato, bool preview)
{
    VibratoDialog dialog(sound, selection, player, vibrato);
    return RunLaunchedEffectDialog(L::kVibrato, dialog, owner, preview);
}

uint32_t RunTremoloDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, TremoloProcess* tremolo, bool preview)
{
    TremoloDialog dialog(sound, selection, player, tremolo);
    return RunLaunchedEffectDialog(L::kTremolo, dialog, owner, preview);
}

uint32_t RunDopplerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                          LSoundPlayer* player, DopplerProcess* doppler, bool preview)
{
    DopplerDialog dialog(sound, selection, player, doppler);
    return RunLaunchedEffectDialog(L::kDoppler, dialog, owner, preview);
}

uint32_t RunWahWahDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, WahWahProcess* wahwah, bool preview)
{
    WahWahDialog dialog(sound, selection, player, wahwah);
    return RunLaunchedEffectDialog(L::kWahWah, dialog, owner, preview);
}

uint32_t RunChorusDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                         LSoundPlayer* player, ChorusProcess* chorus, bool preview)
{
    ChorusDialog dialog(sound, selection, player, chorus);
    return RunLaunchedEffectDialog(L::kChorus, dialog, owner, preview);
}

uint32_t RunDistortionDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                             LSoundPlayer* player, DistortionProcess* distortion, bool preview)
{
    DistortionDialog dialog(sound, selection, player, distortion);
    return RunLaunchedEffectDialog(L::kDistortion, dialog, owner, preview);
}

// Hold, release and attack are all uint32_t pointers and come in that order, with attack last. A
// call that lists attack first would compile and mix up the times.
uint32_t RunNoiseGateDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, LdB<signed char>* threshold, uint32_t* hold, uint32_t* release,
                            uint32_t* attack, LdB<signed char>* attenuation, bool preview)
{
    NoiseGateDialog dialog(sound, selection, player, threshold, hold, release, attack, attenuation);
    return RunLaunchedEffectDialog(L::kNoiseGate, dialog, owner, preview);
}

uint32_t RunEqualizerDialog(platform::View* owner, const LSoundSource& sound, const LSoundSource& selection,
                            LSoundPlayer* player, LEQCurve* curve, bool preview)
{
    // The dialog reads its opening tab from "Settings"/"EQDisplay" (default 0).
    EqualizerDialog dialog(sound, selection, player, curve);
    return RunLaunchedEffectDialog(L::kEqualizer, dialog, owner, preview);
}

// Picks at most 15 seconds, in frames, around the loudest point of the 85 to 255 Hz band. Both
// outputs are written on every path, so neither pointer may be null. A null or empty sound gives
// the range 0 to 0.
void FindVocalPreviewRange(platform::View* owner, const LSoundSource* sound, LSoundTime* start, LSoundTime* end)
{
    const bool has = sound && !sound->IsEmpty();
    const LSoundTime length = has ? (*sound)->GetLength() : 0;
    // A missing or non-positive rate counts as 44100, so the window below is never empty.
    const int32_t rate = has && (*sound)->GetRate() > 0 ? (*sound)->GetRate() : 44100;
    // At 44100 Hz the window is 661500 frames. The 15 is widened first so that the product is
    // computed as an LSoundTime.
    const LSoundTime window = LSoundTime(15) * rate;
    *start = 0;
    *end = length;
    // A sound of 15 seconds or less is returned whole, which also spares it the scan and the
    // progress window.
    if (length <= window)
        return;
    BandPassProcess band;
    band.low_hz = 85.0;
    band.high_hz = 255.0;
    band.sections = 2;
    LSoundSource filtered;
    band.CreateStream(filtered, *sound);
    // Stays 0 when the filter yields nothing or the scan does not complete, which makes the range
    // the first 15 seconds.
    LSoundTime centre = 0;
    if (!filtered.IsEmpty()) {
        // Among equal peaks the one nearest the middle of the sound wins.
        auto* peak = new LPeakSink(rate, uint8_t(std::clamp<int>(filtered->GetChannels(), 1, 255)), length / 2);
        // This holder keeps the peak object in existence after the render, when Finish and
        // PeakPosition are still called on it.
        LSoundSink sink(peak); // the render holds references of its own
        // Reads the whole filtered sound into the peak sink behind a progress window. The lambda
        // captures locals by reference, so it must not run after this function has returned.
        const int status = RunFunctionWithProgress(
            owner ? GetBoundWindow(owner) : nullptr, owner, "Seeking Vocals",
            [&](LTaskContext* task) {
                filtered->Seek(0);
                SoundWriteJob job;
                job.title = "Initializing Settings Dialog";
                job.source = filtered.Get();
                job.sink = peak;
                return int(WriteSourceToSink(task, &job));
            },
            kWriteFailed);
        // Only a complete scan counts: a peak from part of the sound could be far from the loudest
        // point.
        if (status == kWriteDone) {
            peak->Finish();
            centre = peak->PeakPosition();
        }
    }
    *start = std::max<LSoundTime>(0, centre - window / 2);
    *end = std::min(*start + window, length);
    // A peak near the end leaves the window short, so the start is moved back. With 1000000 frames
    // at 44100 Hz and a peak at 900000, the start is 569250 and the end is cut to 1000000, leaving
    // 430750 frames; the start then becomes 338500 and the full 661500 are kept.
    if (*end - *start < window)
        *start = std::max<LSoundTime>(*end - window, 0);
}

// Replaces the list with count fresh records, and a count of 0 leaves it empty. A null list is
// ignored.
void AllocateSurroundSources(std::vector<KRSurroundSource>* sources, size_t count)
{
    if (!sources)
        return;
    // Dropping the old records drops their stream references.
    sources->clear();
    // Resizing alone would keep the old records up to count; after the clear each one is newly
    // made.
    sources->resize(count);
    for (KRSurroundSource& source : *sources) {
        // Both curves get their 255 by 255 size before SetFlat, so the flat curve is made on a
        // record that already has its size. The envelope below uses the same size.
        for (KRCurvePoints* curve : {&source.horizontal, &source.vertical}) {
            curve->width = 255;
            curve->height = 255;
            curve->SetFlat();
        }
        source.envelopeWidth = 255;
        source.envelopeHeight = 255;
    }
}

// Places the controls in pixels relative to x and y, so the same block can fill a dialog of its
// own or sit inside a larger window. A null dialog is ignored.
void LayoutPitchChangeControls(LWindow* dialog, int x, int y, bool withButtons)
{
    if (!dialog)
        return;
    const LTextStaticStyle plain{};
    const struct
    {
        int32_t label, value;
        const char* text;
    } rows[] = {{102, 101, "Pitch Change (%):"}, {104, 103, "Semitones:"}, {106, 105, "Cents:"}};
    // The bound has to match the number of entries in rows. Rows are 32 pixels apart: labels at y
    // + 16, 48 and 80, values 2 pixels higher because they are 4 pixels taller and so stay centred
    // on their label.
    for (int i = 0; i < 3; ++i) {
        LTextStatic::CreateAt(dialog, rows[i].label, rows[i].text, plain, x + 18, y + 16 + 32 * i, 221, 21);
        // The dialog embeds its value control here.
        LTextStatic::CreateAt(dialog, rows[i].value, "", plain, x + 240, y + 14 + 32 * i, 222, 25);
    }
    LButton::CreateCheckBox(dialog, 107, "Preserve Formants", x + 18, y + 110, 444, 21);
    LSeparator::CreateAt(dialog, 9501, x + 18, y + 136, 444);
    LButton::CreatePushButtonAt(dialog, 108, "Preview", x + 156, y + 152, 80, 21);
    // The Preview button above is made in both cases; without buttons, Help, Cancel and OK are
    // left out.
    if (!withButtons)
        return;
    LButton::CreatePushButtonAt(dialog, kCmdHelp, "", x + 18, y + 152, 21, 21);
    LButton::CreatePushButtonAt(dialog, kCmdCancel, "Cancel", x + 250, y + 152, 100, 21);
    LButton::CreatePushButtonAt(dialog, kCmdOK, "OK", x + 364, y + 152, 100, 21);
    // The key settings work on the view itself, so they are skipped for a dialog that has none.
    if (dialog->view) {
        LButton::SetDefaultKey(dialog->view.get(), kCmdOK);
        LButton::SetCancelKey(dialog->view.get());
    }
}

// Passes the layout function along as a pointer instead of calling it here. The size fits that
// layout at x and y of 0: the OK button ends at 464 of 480 pixels across and the button row at 173
// of 189 down, leaving 16 on both sides. Moving those buttons means changing this size too.
LDialogGenData VoiceChangeSettingsDialogRecord()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 189, "Voice Change", true, LayoutPitchChangeControls);
    return record;
}
