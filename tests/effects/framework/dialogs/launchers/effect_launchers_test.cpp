// The launchers run each effect's own dialog modally: its window title, help
// topic and preset name, its width, the preview row shown or hidden, and an
// answer of 1 in the low byte exactly on OK.

#include "effects/framework/dialogs/launchers/effect_launchers.h"

#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/envelope_dialog.h"
#include "effects/framework/dialogs/modulation_dialogs.h"
#include "effects/framework/dialogs/normalize_dialog.h"
#include "effects/framework/dialogs/surround/surround_model.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/eq_curve.h"
#include "audio/stream/chorus.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/stereo_pan.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using L = EffectLauncher;

// The windows as the effects' descriptions give them (w x h in dialog units).
struct Expected
{
    L launcher;
    const char* title;
    const char* help;
    const char* effectName;
    // In dialog units, so the test multiplies it by the dialog's own charWidthPixels before
    // comparing it with pixels.
    float width;
    const char* secondaryPresetName = "";
};

// The test asserts that this table is as long as EffectLauncherRows(), so a new launcher needs a
// row here and a case in Launch. kEnvelopeConstructor and kEnvelope carry the same values: Launch
// opens the first by building the dialog itself and the second through RunEnvelopeDialog.
const Expected kExpected[] = {
    {L::kAmplify, "Amplify", "amplify", "Amplify", 62.5f},
    {L::kHighPass, "High-Pass Filter", "highpassfilter", "HighPass", 62.5f},
    {L::kLowPass, "Low Pass Filter", "lowpassfilter", "Low Pass", 62.5f},
    {L::kEcho, "Echo", "echo", "Echo", 62.5f},
    {L::kReverb, "Reverb", "reverb", "", 75.0f},
    {L::kEnvelopeConstructor, "Envelope", "envelope", "Envelope", 80.0f},
    {L::kEnvelope, "Envelope", "envelope", "Envelope", 80.0f},
    {L::kStereoPan, "Stereo Pan", "stereopan", "StereoPan", 75.0f},
    {L::kSpeedChange, "Speed Change", "speedpitch", "Speed Change", 71.25f},
    {L::kPitchChange, "Pitch Change", "speedpitch", "Pitch Change", 70.0f},
    {L::kSpeedAndPitch, "Speed and Pitch Change", "speedpitch", "Speed and Pitch Change", 71.25f},
    {L::kReduceVocals, "Reduce Vocals", "reducevocals", "Reduce Vocals", 85.0f},
    {L::kIsolateVocals, "Isolate Vocals", "isolatevocals", "Isolate Vocals", 62.5f},
    {L::kPhaser, "Phaser", "phaser", "Phaser", 62.5f},
    {L::kFlanger, "Flanger", "flanger", "Flanger", 62.5f},
    {L::kVibrato, "Vibrato", "vibrato", "Vibrato", 62.5f},
    {L::kTremolo, "Tremolo", "tremolo", "Tremolo", 62.5f},
    {L::kDoppler, "Doppler", "doppler", "Doppler", 67.5f},
    {L::kWahWah, "Wah-Wah", "wahwah", "Wahwah", 68.75f},
    {L::kChorus, "Chorus", "chorus", "Chorus", 62.5f},
    {L::kDistortion, "Distortion", "distortion", "Distortion", 67.5f},
    {L::kNoiseGate, "Noise Gate", "noisereduction", "Noise Gate", 62.5f},
    {L::kEqualizer, "Equalizer", "equalizer", "Equalizer", 150.0f, "equalizer"},
    {L::kNormalize, "Normalizing", "normalize", "Normalizing", 71.0f},
    {L::kBandPass, "Band Pass Filter", "bandpassfilter", "Band Pass", 62.5f},
};

// Global because the opener that fills it in SetUp is a lambda without captures. It is cleared in
// SetUp and again just before ShowHelp, so the front entry belongs to the dialog being looked at.
std::vector<std::string> gHelpTopics;

// What the modal window showed while it was up.
struct Seen
{
    // Stays false when the polling gives up before a dialog appears, in which case the other
    // members hold nothing from a window; the tests assert it before they read the rest.
    bool shown = false;
    std::string title, effectName, help, secondaryPresetName;
    int width = 0, height = 0, minimumWidth = 0;
    double charWidth = 0;
    // True where the view is hidden and also where it does not exist, in the order of the ids
    // looped over in AnswerWhenModal.
    std::vector<bool> previewHidden; // 10001, 10002, 10005, 10008, 10009
};

// The records the launchers edit; each run gets fresh ones.
struct Records
{
    // Launch hands out the addresses of these members, so a Records object has to outlive the
    // modal run; the tests keep it as a local around the call.
    AmplifySettings amplify;
    int32_t cutoff = 250;
    LowPassProcess lowPass;
    EchoProcess echo;
    int32_t decay = 250, predelay = 25;
    uint8_t diffusion = 50;
    LdB<signed char> wet{0}, dry{0};
    FadeEffect fade;
    KRCurvePoints curve;
    std::vector<PositionValue> pan;
    double percent = 100.0;
    FlangerProcess flanger;
    VibratoProcess vibrato;
    TremoloProcess tremolo;
    DopplerProcess doppler;
    WahWahProcess wahwah;
    ChorusProcess chorus;
    DistortionProcess distortion;
    LdB<signed char> threshold{-30}, attenuation{-127};
    uint32_t hold = 200, release = 0, attack = 0;
    LEQCurve eq;
    ReduceVocalsSettings vocals;
    NormalizeSettings normalize;
    int32_t bottom = 900, top = 1100;
    int64_t sections = 2;
};

// Each run is two steps in a fixed order: AnswerWhenModal queues the look at the window, then
// Launch blocks in the modal dialog until that queued step answers it. Calling Launch first would
// leave nothing to answer the window.
class EffectLaunchers : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        gHelpTopics.clear();
        // A std::string must not be built from a null pointer, so a null topic is recorded as an
        // empty string.
        SetHelpTopicOpener([](const char* topic) { gHelpTopics.emplace_back(topic ? topic : ""); });
    }
    void TearDown() override
    {
        SetHelpTopicOpener(nullptr);
        EffectDialogFixture::TearDown();
    }

    // Answers the launcher's window with OK or Cancel once it is modal,
    // noting what it shows first.
    static void AnswerWhenModal(std::shared_ptr<Seen> seen, int32_t answer, int tries = 4000)
    {
        // The closure holds the shared Seen by value, so the record stays alive however often the
        // step is queued again. It runs from the run loop while the launcher is still inside its
        // modal dialog.
        platform::RunLoop::Post([seen, answer, tries] {
            platform::Window* modal = platform::Application::Shared().ModalWindow();
            LWindow* bound = modal && modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
            auto* dialog = dynamic_cast<KREffectDialog*>(bound);
            // A dialog can be found before it is fully built; until created is set, its sizes and
            // controls are not read.
            if (!dialog || !dialog->created) {
                // Each unsuccessful turn queues the next with one try fewer. With the default of
                // 4000 the step runs at most 4001 times, the last with tries at 0, and then ends
                // without answering.
                if (tries > 0)
                    AnswerWhenModal(seen, answer, tries - 1);
                return;
            }
            seen->shown = true;
            seen->title = modal->Title();
            seen->effectName = dialog->GetPresetName();
            seen->secondaryPresetName = dialog->secondaryPresetName;
            gHelpTopics.clear();
            dialog->ShowHelp();
            // The marker tells a dialog that opened no topic from one that opened a topic with an
            // empty name.
            seen->help = gHelpTopics.empty() ? "<none>" : gHelpTopics.front();
            dialog->GetSize(&seen->width, &seen->height);
            seen->charWidth = dialog->charWidthPixels;
            seen->minimumWidth = dialog->rootTable.minWidth;
            for (int32_t id : {kEffectPreviewViewId, kEffectPlayButtonId, kEffectBottomSeparatorId,
                               kEffectBypassButtonId, kEffectReloadButtonId}) {
                // A missing control counts as hidden, so a dialog run without preview may either
                // hide the row or never create it.
                platform::View* v = LControl::Find(dialog->view.get(), id);
                seen->previewHidden.push_back(!v || v->IsHidden());
            }
            // Sent last, because the answer ends the dialog and everything above reads from it.
            dialog->OnCommand(answer, 0);
        });
    }

    // Maps a launcher to its Run function and the matching members of r, then returns the
    // launcher's answer unchanged so that the caller can check the low byte itself.
    uint32_t Launch(L which, bool preview, Records& r)
    {
        LSoundSource sound = Sine(440, kRate), selection = Sine(440, kRate);
        LSoundPlayer* player = nullptr;
        switch (which) {
        case L::kAmplify:
            return RunAmplifyDialog(nullptr, sound, selection, player, &r.amplify, preview);
        case L::kHighPass:
            return RunHighPassFilterDialog(nullptr, sound, selection, player, &r.cutoff, preview);
        case L::kLowPass:
            return RunLowPassFilterDialog(nullptr, sound, selection, player, &r.lowPass, preview);
        case L::kEcho:
            return RunEchoDialog(nullptr, sound, selection, player, &r.echo, preview);
        case L::kReverb:
            return RunReverbDialog(nullptr, sound, selection, player, &r.decay, &r.predelay, &r.diffusion, &r.wet,
                                   &r.dry, preview);
        // The dialog is built here and passed to RunLaunchedEffectDialog, so that entry point is
        // exercised directly; the local lives through the whole modal run.
        case L::kEnvelopeConstructor: {
            EnvelopeDialog dialog(sound, selection, player, &r.fade, &r.curve);
            return RunLaunchedEffectDialog(which, dialog, nullptr, preview);
        }
        case L::kEnvelope:
            return RunEnvelopeDialog(nullptr, sound, selection, player, &r.fade, &r.curve, preview);
        case L::kStereoPan:
            return RunStereoPanDialog(nullptr, sound, selection, player, &r.pan, &r.curve, preview);
        case L::kSpeedChange:
            return RunSpeedChangeDialog(nullptr, sound, selection, player, &r.percent, preview, preview);
        case L::kPitchChange:
            // With true and a null text the window is titled Pitch Change; the Key Change test
            // passes false and a key name instead and gets the other title.
            return RunPitchChangeDialog(nullptr, sound, selection, player, &r.percent, preview, true, nullptr);
        case L::kSpeedAndPitch:
            return RunSpeedAndPitchDialog(nullptr, sound, selection, player, &r.percent, preview, preview);
        case L::kReduceVocals: {
            ReduceVocalsDialog dialog(sound, selection, player, &r.vocals, false);
            return RunLaunchedEffectDialog(which, dialog, nullptr, preview);
        }
        case L::kIsolateVocals: {
            IsolateVocalsDialog dialog(sound, selection, player, false);
            return RunLaunchedEffectDialog(which, dialog, nullptr, preview);
        }
        case L::kPhaser:
            return RunPhaserDialog(nullptr, sound, selection, player, preview);
        case L::kFlanger:
            return RunFlangerDialog(nullptr, sound, selection, player, &r.flanger, preview);
        case L::kVibrato:
            return RunVibratoDialog(nullptr, sound, selection, player, &r.vibrato, preview);
        case L::kTremolo:
            return RunTremoloDialog(nullptr, sound, selection, player, &r.tremolo, preview);
        case L::kDoppler:
            return RunDopplerDialog(nullptr, sound, selection, player, &r.doppler, preview);
        case L::kWahWah:
            return RunWahWahDialog(nullptr, sound, selection, player, &r.wahwah, preview);
        case L::kChorus:
            return RunChorusDialog(nullptr, sound, selection, player, &r.chorus, preview);
        case L::kDistortion:
            return RunDistortionDialog(nullptr, sound, selection, player, &r.distortion, preview);
        case L::kNoiseGate:
            return RunNoiseGateDialog(nullptr, sound, selection, player, &r.threshold, &r.hold, &r.release,
                                      &r.attack, &r.attenuation, preview);
        case L::kEqualizer:
            return RunEqualizerDialog(nullptr, sound, selection, player, &r.eq, preview);
        case L::kNormalize: {
            NormalizeDialog dialog(sound, selection, player, &r.normalize);
            return RunLaunchedEffectDialog(which, dialog, nullptr, preview);
        }
        case L::kBandPass:
            return RunBandPassFilterDialog(nullptr, sound, selection, player, &r.bottom, &r.top, &r.sections,
                                           preview);
        }
        // Reached only for a value without a case. Its low byte is 255, which matches neither the
        // 1 expected for OK nor the 0 for Cancel.
        return 0xFFFFFFFFu;
    }
};

TEST_F(EffectLaunchers, EveryRowOpensItsDialogAndAnswersOkOnlyOnOk)
{
    ASSERT_EQ(EffectLauncherRows().size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        // Two preview states and two answers give four runs per row, each with its own records and
        // its own Seen.
        for (bool preview : {true, false}) {
            // OK with the preview shown, Cancel without: both answers on both forms.
            for (int32_t answer : {kCmdOK, kCmdCancel}) {
                SCOPED_TRACE(std::string(e.title) + (preview ? " with" : " without") + " preview, " +
                             (answer == kCmdOK ? "OK" : "Cancel"));
                Records records;
                // The envelope and stereo pan launchers receive this curve, so its 255 by 255
                // extent is set before the dialog opens.
                records.curve.width = records.curve.height = 255;
                auto seen = std::make_shared<Seen>();
                AnswerWhenModal(seen, answer);
                const uint32_t result = Launch(e.launcher, preview, records);
                ASSERT_TRUE(seen->shown);
                // Only the low byte is compared, so a launcher may put more into the upper 24
                // bits; LauncherAccepted must reach the same verdict from the whole value.
                EXPECT_EQ(result & 0xFF, answer == kCmdOK ? 1u : 0u);
                EXPECT_EQ(LauncherAccepted(result), answer == kCmdOK);
                EXPECT_EQ(seen->title, e.title);
                EXPECT_EQ(seen->help, e.help);
                EXPECT_EQ(seen->effectName, e.effectName);
                EXPECT_EQ(seen->secondaryPresetName, e.secondaryPresetName);
                // The row's width, unless the dialog's controls need more.
                EXPECT_EQ(seen->width, std::max(int(e.width * seen->charWidth + 0.5), seen->minimumWidth));
                EXPECT_EQ(seen->previewHidden, std::vector<bool>(5, !preview));
                EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr) << "the dialog is gone";
            }
        }
    }
}

TEST_F(EffectLaunchers, AmplifyIsFourUnitsShorterWithoutPreviewAndKeyChangeIsRetitled)
{
    const EffectLauncherRow& amplify = FindEffectLauncherRow(L::kAmplify);
    EXPECT_EQ(amplify.heightUnits, 15.5f);
    EXPECT_EQ(amplify.heightUnitsNoPreview, 11.5f);
    // Amplify is the one row whose height may depend on the preview; a second one fails here and
    // is named by its title.
    for (const EffectLauncherRow& row : EffectLauncherRows()) {
        if (row.launcher != L::kAmplify) {
            EXPECT_EQ(row.heightUnits, row.heightUnitsNoPreview) << row.title;
        }
    }

    // Key Change keeps the pitch dialog's help and presets under its own title.
    Records records;
    auto seen = std::make_shared<Seen>();
    AnswerWhenModal(seen, kCmdCancel);
    LSoundSource sound = Sine(440, kRate), selection = Sine(440, kRate);
    const uint32_t result =
        RunPitchChangeDialog(nullptr, sound, selection, nullptr, &records.percent, true, false, "C major");
    ASSERT_TRUE(seen->shown);
    EXPECT_FALSE(LauncherAccepted(result));
    EXPECT_EQ(seen->title, "Key Change");
    EXPECT_EQ(seen->help, "speedpitch");
}

TEST_F(EffectLaunchers, LaunchersWriteNothingToTheSettingsStore)
{
    // Cancelled and accepted runs alike leave the store as it was; only the
    // caller writes the record back.
    const std::string folder = config.Folder();
    // Joins the contents of the regular files under the settings folder into one string, so that
    // two calls can be compared byte for byte. Error output is dropped, and the quotes keep a
    // folder name with spaces in one piece.
    auto listing = [&folder] {
        std::string out;
        const std::string command = "cd '" + folder + "' && find . -type f -exec cat {} + 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        // A null p, when the command could not be started, skips the loop and gives an empty
        // string. Otherwise fread returns 0 at the end of the output, and just the bytes actually
        // read are appended.
        while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        if (p)
            pclose(p);
        return out;
    };
    const std::string before = listing();
    for (L which : {L::kEcho, L::kNoiseGate, L::kHighPass}) {
        Records records;
        auto seen = std::make_shared<Seen>();
        AnswerWhenModal(seen, kCmdOK);
        // OK is the answer used for all three, as that is when a launcher would have an edited
        // record to save.
        EXPECT_TRUE(LauncherAccepted(Launch(which, true, records)));
    }
    EXPECT_EQ(listing(), before);
}

// The vocal preview range over sox-made sounds: a quiet 150 Hz bed with a
// loud 150 Hz burst, and a louder 2 kHz burst the voice band must ignore.
class VocalPreviewRange : public fwtest::EffectDialogFixture
{
protected:
    // seconds of bed, the 150 Hz burst at burstAt (0.5 s), the 2 kHz one at highAt (1 s; < 0: none).
    LSoundSource Make(double seconds, double burstAt, double highAt)
    {
        const std::string base = config.Folder() + "/vocal";
        // When sox mixes, it lowers each input by the number of inputs unless a volume is given,
        // so -v 1 keeps the levels as made. With bursts that do not overlap, the sum peaks at 0.95
        // (0.05 bed and 0.9 burst) and does not clip.
        std::string mix = "-m -v 1 " + base + "-bed.wav -v 1 " + base + "-burst.wav";
        EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -b 16 " + base + "-bed.wav synth " + std::to_string(seconds) +
                           " sine 150 vol 0.05"));
        // The padding goes in front of the burst: 57.75 gives a burst from 57.75 to 58.25 s, with
        // its middle at 58 s.
        EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -b 16 " + base + "-burst.wav synth 0.5 sine 150 vol 0.8 pad " +
                           std::to_string(burstAt)));
        if (highAt >= 0) {
            // At 0.9 this is louder than the 0.8 of the low burst, so a search by plain peak would
            // pick the wrong place.
            EXPECT_TRUE(RunSox("-n -r 44100 -c 1 -b 16 " + base + "-high.wav synth 1 sine 2000 vol 0.9 pad " +
                               std::to_string(highAt)));
            mix += " -v 1 " + base + "-high.wav";
        }
        EXPECT_TRUE(RunSox(mix + " " + base + ".wav trim 0 " + std::to_string(seconds)));
        EXPECT_TRUE(RunSox(base + ".wav -t f32 " + base + ".raw"));
        // The sox files are made at 44100 Hz, so kRate has to be the same figure for the seconds
        // in the cases to hold.
        return LSoundSource(new TestBufferSource(kRate, 1, ReadRawFloats(base + ".raw"), kPeakBoundPcm));
    }
};

TEST_F(VocalPreviewRange, FifteenSecondsAroundTheLoudestVoiceBandSampleInsideTheSound)
{
    struct Case
    {
        const char* name;
        double seconds, burstAt, highAt;
        // The window reaches 7.5 s to each side of the burst's middle, moved to stay inside the
        // sound. A middle at 58 s would give 50.5 to 65.5 s of 60, so 45 to 60 is expected; one at
        // 1.25 s would give -6.25 to 8.75 s, so 0 to 15.
        double start, end; // seconds
    } cases[] = {
        // The burst 2 s before the end: the window moves back inside the sound.
        {"burst near the end", 60, 57.75, 10, 45, 60},
        // Centred on the burst (30.25 s): 22.75 to 37.75 s.
        {"burst in the middle", 60, 30, 5, 22.75, 37.75},
        // Near the start the window begins at 0.
        {"burst near the start", 60, 1, 40, 0, 15},
        // Exactly 15 seconds: the whole sound, without a search.
        {"fifteen seconds", 15, 3, -1, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LSoundSource sound = Make(c.seconds, c.burstAt, c.highAt);
        ASSERT_EQ(sound->GetLength(), int64_t(c.seconds * kRate));
        auto watch = fwtest::WatchModalWindows(false);
        LSoundTime start = -1, end = -1;
        FindVocalPreviewRange(nullptr, &sound, &start, &end);
        // Stopped before the checks, so that a failing assertion, which leaves the function, does
        // not leave the watcher running.
        fwtest::StopWatching(*watch);
        // The peak lies somewhere inside a half-second burst: allow 0.3 s.
        EXPECT_NEAR(double(start) / kRate, c.start, 0.3);
        EXPECT_NEAR(double(end) / kRate, c.end, 0.3);
        if (c.seconds > 15) {
            // The length is exact even where the peak is known only roughly, as both ends move
            // together.
            EXPECT_EQ(end - start, 15 * kRate);
            ASSERT_FALSE(watch->titles.empty());
            EXPECT_EQ(watch->titles.front(), "Seeking Vocals");
        } else {
            EXPECT_TRUE(watch->titles.empty()) << "no search for a short sound";
        }
    }
}

TEST_F(VocalPreviewRange, ACancelledSearchCentresAtTheStartAndNoSoundIsEmpty)
{
    // The same late burst as in the first case above: a search that finished would give 45 to 60
    // s, so 0 to 15 s shows that the cancelled one was not used.
    LSoundSource sound = Make(60, 57.75, -1);
    auto watch = fwtest::WatchModalWindows(true);
    // Neither -1 is a possible answer, so an output left unwritten shows up in the exact
    // comparisons below.
    LSoundTime start = -1, end = -1;
    FindVocalPreviewRange(nullptr, &sound, &start, &end);
    fwtest::StopWatching(*watch);
    ASSERT_FALSE(watch->titles.empty());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 15 * kRate);

    // start and end still hold 0 and 15 seconds from the call before, so the zero end proves that
    // a null sound also writes its outputs.
    FindVocalPreviewRange(nullptr, nullptr, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(SurroundSources, AllocationGivesNewSourcesAndDropsTheOldStreams)
{
    std::vector<KRSurroundSource> sources(2);
    // The raw pointer serves only to read the count; the stream handle below keeps the object
    // alive until the end of the test.
    auto* held = new TestBufferSource(44100, 1, std::vector<float>(64, 0.5f), kPeakBoundPcm);
    LSoundSource stream(held);
    sources[0].stream = stream;
    ASSERT_EQ(held->RefCount().Get(), 2);
    const LSoundSource null;
    // Each value set here differs from the one expected after allocation, so an element merely
    // kept by a resize would be noticed.
    sources[0].x = 0.5;
    sources[0].selected = false;
    sources[0].assignedChannel = 3;
    sources[0].panEnvelope = true;
    sources[0].horizontal.count = 5;
    // First grows from two to three, then empties the vector; at 0 the inner loop has nothing to
    // check and the size alone counts.
    for (size_t count : {size_t(3), size_t(0)}) {
        AllocateSurroundSources(&sources, count);
        ASSERT_EQ(sources.size(), count);
        for (const KRSurroundSource& s : sources) {
            EXPECT_EQ(s.x, 0.0);
            EXPECT_EQ(s.y, 0.0);
            EXPECT_EQ(s.stream.Get(), null.Get()) << "the shared null stream";
            EXPECT_TRUE(s.selected);
            EXPECT_FALSE(s.panEnvelope);
            EXPECT_EQ(s.assignedChannel, -1);
            // Both curves begin as a flat line at 127, about half of the 255 height, from the left
            // edge to the right.
            for (const KRCurvePoints* c : {&s.horizontal, &s.vertical}) {
                ASSERT_EQ(c->count, 2u);
                EXPECT_EQ(c->width, 255);
                EXPECT_EQ(c->height, 255);
                EXPECT_EQ(c->points[0].x, 0);
                EXPECT_EQ(c->points[0].y, 127);
                EXPECT_EQ(c->points[1].x, 255);
                EXPECT_EQ(c->points[1].y, 127);
            }
        }
    }
    // Only the test's own reference is left.
    EXPECT_EQ(held->RefCount().Get(), 1);
}

class PitchChangeLayout : public ToolkitUi
{
};

TEST_F(PitchChangeLayout, ControlsSitWhereTheCommandListDialogPlacesThem)
{
    struct Case
    {
        int32_t id;
        const char* text; // nullptr: not checked
        int x, y, w, h;
    } cases[] = {
        {102, "Pitch Change (%):", 18, 16, 221, 21}, {101, nullptr, 240, 14, 222, 25},
        {104, "Semitones:", 18, 48, 221, 21},        {103, nullptr, 240, 46, 222, 25},
        {106, "Cents:", 18, 80, 221, 21},            {105, nullptr, 240, 78, 222, 25},
        {107, "Preserve Formants", 18, 110, 444, 21}, {108, "Preview", 156, 152, 80, 21},
        {kCmdHelp, nullptr, 18, 152, 21, 21},        {kCmdCancel, "Cancel", 250, 152, 100, 21},
        {kCmdOK, "OK", 364, 152, 100, 21},
    };
    // Offsets move every control alike.
    for (std::array<int, 2> origin : {std::array<int, 2>{0, 0}, std::array<int, 2>{7, 3}}) {
        RecordingWindow window;
        // 480 by 189 is also the size that VoiceChangeSettingsDialogRecord gives, as the end of
        // this test checks.
        window.Open({100, 100, 480, 189});
        LayoutPitchChangeControls(&window, origin[0], origin[1], true);
        for (const Case& c : cases) {
            int x = 0, y = 0, w = 0, h = 0;
            ASSERT_NE(LControl::Find(window.view.get(), c.id), nullptr) << c.id;
            GetControlRect(&window, c.id, &x, &y, &w, &h);
            // The origin shifts the position and leaves the size: OK at 364, 152 moves to 371, 155
            // for the origin 7, 3 and stays 100 by 21.
            EXPECT_EQ((std::array<int, 4>{x, y, w, h}),
                      (std::array<int, 4>{c.x + origin[0], c.y + origin[1], c.w, c.h}))
                << c.id;
            if (c.text) {
                char text[260] = {};
                EXPECT_STREQ(LControl::GetText(&window, c.id, text), c.text) << c.id;
            }
        }
        int x = 0, y = 0, w = 0, h = 0;
        GetControlRect(&window, 9501, &x, &y, &w, &h);
        EXPECT_EQ((std::array<int, 3>{x, y, w}), (std::array<int, 3>{18 + origin[0], 136 + origin[1], 444}));
        window.DestroyWindow();
    }
    // Without buttons: no help, Cancel or OK, but the Preview button.
    RecordingWindow bare;
    bare.Open({100, 100, 480, 189});
    // The last argument decides whether Help, Cancel and OK are made; Preview, id 108, is made
    // either way.
    LayoutPitchChangeControls(&bare, 0, 0, false);
    EXPECT_NE(LControl::Find(bare.view.get(), 108), nullptr);
    for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK})
        EXPECT_EQ(LControl::Find(bare.view.get(), id), nullptr) << id;
    bare.DestroyWindow();

    const LDialogGenData record = VoiceChangeSettingsDialogRecord();
    EXPECT_EQ(record.width, 480);
    EXPECT_EQ(record.height, 189);
    EXPECT_STREQ(record.title, "Voice Change");
}

} // namespace
