// The crossfade editor headless over sox-made sounds in real caches: values
// kept inside the sounds, the tip for equal starts, the player's listener,
// the stored check boxes, beat and phase snapping of the gap (beats written
// into the side file as the beat analyzer writes them), and OK and Cancel
// through RunCrossfadeTask.

#include "editor/commands/fades/crossfade/crossfade_editor.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "tests/editor/commands/fades/crossfade_dialog_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the crossfade editor without a screen pointer: each test stores field values in the
// settings, opens the editor in its modal loop and runs a script there that sets fields and calls
// the dialog's handlers directly. The script must end the dialog itself, and what a test wants to
// know is copied to locals, since the dialog is gone once the loop returns. Two short mono sounds,
// a fake output device and one player are shared through the fixture. At 44100 Hz a millisecond is
// 44.1 frames, which links the millisecond fields to the frame positions checked here.
constexpr const char* kSection = "CrossFade";

// Sets up anew for each test: sound a lasts 3 s and b 2 s, and the limits expected in the tests
// follow from these lengths. A change to either sound means working out the clamped values and
// result lengths again.
class CrossfadeEditorTest : public ToolkitUiWithSettings
{
protected:
    // The order matters: the device table is in place before the player is made, and the cache
    // folder is set before the sounds are rendered, so that their files land below the test's own
    // folder.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // The null device only: no sound card is asked.
        platform::audio::testing::ResetAll();
        platform::audio::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        devices = {d};
        platform::audio::testing::SetDeviceTable(&devices);
        owned = std::make_unique<LSoundPlayer>();
        player = owned.get();
        SetCacheFolder((folder_ + "/soundcache").c_str());
        soxsound::Make(folder_, "-r 44100 -c 1", "synth 3 sine 440 vol 0.5", &a, "a");
        soxsound::Make(folder_, "-r 44100 -c 1", "synth 2 sine 660 vol 0.5", &b, "b");
    }
    // Undoes SetUp while the base fixture is still up. The sounds are emptied and the player
    // destroyed before the device table is withdrawn, so the player does not outlive the devices
    // it was made with.
    void TearDown() override
    {
        a.Clear();
        b.Clear();
        SetCacheFolder("");
        owned.reset();
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
        ToolkitUiWithSettings::TearDown();
    }
    static void Write(const char* key, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, kSection, key, value);
    }
    static std::string Read(const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kSection, key, "<none>", text);
        return text;
    }
    // Must be called before the editor opens, which takes its first values from these keys. Starts
    // are time texts, while lengths and the gap are plain milliseconds; the gap may be negative.
    static void Values(const char* outStart, const char* outMs, const char* gap, const char* inStart,
                       const char* inMs)
    {
        Write("FadeOutStart", outStart);
        Write("FadeOutTimeMS", outMs);
        Write("GapTimeMS", gap);
        Write("FadeInStart", inStart);
        Write("FadeInTimeMS", inMs);
    }
    // Runs the editor over the two sounds with the script inside its loop.
    bool Run(const LCutListAudio* out, const LCutListAudio* in,
             std::function<void(CrossfadeEditorDialog&)> script, LCutListAudio* result = nullptr)
    {
        // Registered before the task starts, because RunCrossfadeTask returns only after the
        // dialog has ended. The downcast relies on the task opening a CrossfadeEditorDialog.
        crossfadetest::Respond(
            [script](CrossfadeDialog& d) { script(static_cast<CrossfadeEditorDialog&>(d)); });
        // Takes the output when the test does not care for it. The return value is true after an
        // OK that produced a result, and false after a cancel or failed processing.
        LCutListAudio scratch;
        return RunCrossfadeTask(nullptr, result ? result : &scratch, out, "a.wav", in, "b.wav", 44100, 1,
                                player, kSection);
    }
    // A beat chunk appended to the sound's side file, as the analyzer writes it.
    static void WriteBeats(const LCutListAudio& sound, std::vector<uint64_t> beats)
    {
        // Beats are 64-bit frame positions, eight bytes each, so 35280 stands for 800 ms. They go
        // to the side file of the sound's first segment, so the sound must have one, and the tests
        // write them before opening the editor.
        LAudInfoAppender w;
        ASSERT_TRUE(w.OpenAudInfoForAppend(sound.GetSegments().front().id));
        w.BeginChunk(kAudInfoBeats, kSDFContainer);
        w.WriteFloatChunk(kAudInfoBeats + 1, 120.0f);
        w.WriteUInt32Chunk(kAudInfoBeats + 2, 2);
        w.WriteByteChunk(kAudInfoBeats + 4, 0);
        w.WriteRawChunk(kAudInfoBeats + 3, beats.data(), beats.size() * 8);
        w.EndContainer(kAudInfoBeats);
        ASSERT_TRUE(w.CloseAudInfo());
    }

    // Handed to the device table by address, hence a member that lives until TearDown has
    // withdrawn it.
    std::vector<platform::audio::Device> devices;
    LCutListAudio a, b;
    std::unique_ptr<LSoundPlayer> owned;
    // The same player as owned, for passing to the editor and for looking at its listener and
    // playing state.
    LSoundPlayer* player = nullptr;
};

TEST_F(CrossfadeEditorTest, ValuesAreKeptInsideTheSounds)
{
    // The texts are what the settings hold; the want values are the milliseconds the fields must
    // show after clamping.
    struct Case
    {
        const char* what;
        const char* outStart;
        const char* outMs;
        const char* gap;
        const char* inStart;
        const char* inMs;
        int64_t wantOutStart, wantOutMs, wantGap, wantInStart, wantInMs;
    };
    // A start gives way before a length does: 2800 + 500 passes the 3000 ms end, so the start
    // becomes 2500. Only a 4000 ms fade, longer than the whole sound, is itself cut to 3000, with
    // its start at 0. The gap stays between minus the fade-out start and the fade-out length, so
    // -1500 becomes -1000 and 800 becomes 500.
    const Case cases[] = {
        {"fade-out past its end moves back", "0:00:02.800", "500", "0", "0:00:00.000", "500", 2500, 500, 0, 0,
         500},
        {"a sound shorter than the fade", "0:00:01.000", "4000", "0", "0:00:00.000", "500", 0, 3000, 0, 0,
         500},
        {"a gap below -start", "0:00:01.000", "500", "-1500", "0:00:00.000", "500", 1000, 500, -1000, 0, 500},
        {"a gap past the fade-out", "0:00:01.000", "500", "800", "0:00:00.000", "500", 1000, 500, 500, 0,
         500},
        {"fade-in past its end", "0:00:01.000", "500", "0", "0:00:01.900", "500", 1000, 500, 0, 1500, 500},
    };
    for (const Case& c : cases) {
        Values(c.outStart, c.outMs, c.gap, c.inStart, c.inMs);
        CrossfadeValues shown;
        Run(&a, &b, [&](CrossfadeEditorDialog& d) {
            shown = d.ShownValues();
            d.EndDialog(kCmdCancel);
        });
        EXPECT_EQ(shown.fadeOutStartMs, c.wantOutStart) << c.what;
        EXPECT_EQ(shown.fadeOutMs, c.wantOutMs) << c.what;
        EXPECT_EQ(shown.gapMs, c.wantGap) << c.what;
        EXPECT_EQ(shown.fadeInStartMs, c.wantInStart) << c.what;
        EXPECT_EQ(shown.fadeInMs, c.wantInMs) << c.what;
    }
}

// With both starts at 0 the OK check must refuse before any processing, which the count of 0
// shows, and the reason appears in the host's bubble tip. If no tip came up, the text stays empty
// and the comparison fails.
TEST_F(CrossfadeEditorTest, EqualStartsKeepTheDialogOpenWithTheTip)
{
    Values("0:00:00.000", "500", "0", "0:00:00.000", "500");
    bool refused = false;
    std::string tip;
    LCutListAudio out;
    const bool ok = Run(
        &a, &b,
        [&](CrossfadeEditorDialog& d) {
            refused = !d.ValidateOK();
            if (LCocoaTooltipImpl* t = GetTipWindow(&d.host->bubbleTip))
                tip = t->text();
            EXPECT_EQ(d.processCount, 0);
            d.EndDialog(kCmdCancel);
        },
        &out);
    EXPECT_TRUE(refused);
    EXPECT_EQ(
        tip,
        "Enter your Fade Out and Fade In start times or adjust by moving the points in the above waveform. "
        "You can also cancel to highlight a selection on the main waveform first");
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.SegmentCount(), 0u);
}

TEST_F(CrossfadeEditorTest, OkProcessesStoresBothBoxesAndGivesTheListenerBack)
{
    // BeatMatch is left unwritten on purpose: reading "0" afterwards shows that OK stores an
    // unticked box too, not just the ticked one.
    Values("0:00:01.000", "500", "0", "0:00:00.000", "500");
    Write("PhaseMatch", "1");
    LSoundPlayerNotify* during = nullptr;
    LSoundPlayerNotify* before = player->listener;
    LCutListAudio out;
    const bool ok = Run(
        &a, &b,
        [&](CrossfadeEditorDialog& d) {
            // While open, the editor has its own listener on the player; the one from before must
            // be back after the task returns, or the player would go on reporting to a destroyed
            // dialog.
            during = player->listener;
            // The host is 140 x 39.64 character units of its font.
            auto* host = dynamic_cast<LViewDialogHostWindow*>(d.host);
            ASSERT_NE(host, nullptr);
            EXPECT_FLOAT_EQ(host->widthUnits, 140.0f);
            EXPECT_FLOAT_EQ(host->heightUnits, 39.64f);
            int w = 0, h = 0;
            host->GetSize(&w, &h);
            // Character units become pixels rounded to nearest: adding 0.5 before the cut to int
            // does the rounding.
            EXPECT_EQ(w, int(140.0f * host->charWidthPixels + 0.5f));
            EXPECT_EQ(h, int(39.64f * host->charHeightPixels + 0.5f));
            EXPECT_FALSE(d.IsChecked(kXfBeatMatchId));
            EXPECT_TRUE(d.IsChecked(kXfPhaseMatchId));
            d.OnStandardCommand(kCmdOK, 0);
        },
        &out);
    EXPECT_TRUE(ok);
    EXPECT_NE(during, before);
    EXPECT_EQ(player->listener, before);
    // 1000 ms of a before the mix plus the whole 2000 ms of b make 3000 ms, or 132300 frames.
    EXPECT_EQ(out.GetLength(), 132300);
    EXPECT_EQ(Read("BeatMatch"), "0");
    EXPECT_EQ(Read("PhaseMatch"), "1");
    EXPECT_EQ(Read("FadeOutStart"), "0:00:01.000");
    EXPECT_EQ(Read("FadeOutTimeMS"), "500");
}

// The anchor that is moved to a beat is the fade-out start plus the gap. Gap 0 puts it at 1000 ms,
// 200 ms from both 800 and 1200; the later beat wins, so the gap becomes 200. Mode 0 looks for the
// nearest beat, 1 forward and 2 backward.
TEST_F(CrossfadeEditorTest, BeatMatchMovesTheGapToBeatsOfTheFadeOutSound)
{
    // Beats at 800, 1200 and 1600 ms.
    WriteBeats(a, {35280, 52920, 70560});
    Values("0:00:01.000", "1000", "0", "0:00:00.000", "500");
    Write("BeatMatch", "1");
    struct Case
    {
        const char* what;
        int32_t gap;
        uint32_t mode;
        int32_t want;
    };
    // A gap equal to the fade-out length puts the anchor at 2000 ms and is left alone, though 1600
    // is a beat. From 1700 there is no later beat, and the gap stays at 700 instead of turning
    // back.
    const Case cases[] = {
        {"a tie goes to the later beat", 0, 0, 200},
        {"forward: the first beat after", 250, 1, 600},
        {"backward: the last beat before", 350, 2, 200},
        {"on a beat nothing moves", 200, 0, 200},
        {"a gap at the fade-out's length stays", 1000, 0, 1000},
        {"forward with no beat before the fade-out's end", 700, 1, 700},
    };
    Run(&a, &b, [&](CrossfadeEditorDialog& d) {
        for (const Case& c : cases) {
            // The gap is set afresh for each case, so no case starts from the snapped value of the
            // one before.
            d.SetNumber(kXfGapId, c.gap);
            d.SnapToBeatAndPhase(c.mode);
            EXPECT_EQ(d.GetNumber(kXfGapId), c.want) << c.what;
        }
        d.EndDialog(kCmdCancel);
    });
}

// Phase matching needs both sides to come from the same audio. With sound a on both sides the gap
// moves by 20 ms, up or down with the mode; with a and b it must stay at 0.
TEST_F(CrossfadeEditorTest, PhaseMatchMovesOnlyForTheSameAudio)
{
    Values("0:00:01.000", "500", "0", "0:00:01.000", "500");
    Write("PhaseMatch", "1");
    int32_t nearest = 0, backward = 0, other = -1;
    // A sound with itself: the fade-in starts where the anchor is.
    Run(&a, &a, [&](CrossfadeEditorDialog& d) {
        d.SetNumber(kXfGapId, 0);
        d.SnapToBeatAndPhase(kXfPreviewId);
        nearest = d.GetNumber(kXfGapId);
        // Gap and fade-in start are both put back, so the backward search begins at the same
        // anchor as the first one.
        d.SetNumber(kXfGapId, 0);
        d.SetTimeField(kXfFadeInStartId, 1000);
        d.SnapToBeatAndPhase(2);
        backward = d.GetNumber(kXfGapId);
        d.EndDialog(kCmdCancel);
    });
    Run(&a, &b, [&](CrossfadeEditorDialog& d) {
        d.SetNumber(kXfGapId, 0);
        d.SnapToBeatAndPhase(kXfPreviewId);
        other = d.GetNumber(kXfGapId);
        d.EndDialog(kCmdCancel);
    });
    EXPECT_EQ(nearest, 20);
    EXPECT_EQ(backward, -20);
    EXPECT_EQ(other, 0);
}

TEST_F(CrossfadeEditorTest, CancelLeavesTheOutputAlone)
{
    Values("0:00:01.000", "500", "0", "0:00:00.000", "500");
    // The output starts as a copy of b, so a cancel that emptied or replaced it would be noticed.
    LCutListAudio out = b;
    const bool ok = Run(
        &a, &b, [&](CrossfadeEditorDialog& d) { d.OnStandardCommand(kCmdCancel, 0); }, &out);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(out == b);
}

} // namespace

namespace {

// Turns the run loop until the condition holds (at most about five seconds).
bool Pump(const std::function<bool()>& condition)
{
    // The condition is tested before the first turn, so one that already holds costs no wait. The
    // 1 ms sleep keeps the loop from spinning, and the final call also catches a condition met by
    // the last turn.
    for (int i = 0; i < 5000 && !condition(); ++i) {
        platform::RunLoop::Step(false);
        usleep(1000);
    }
    return condition();
}

TEST_F(CrossfadeEditorTest, AChangeWhilePreviewingProcessesAgainFromThePreviewStart)
{
    LCutListAudio eight;
    soxsound::Make(folder_, "-r 44100 -c 1", "synth 8 sine 330 vol 0.5", &eight, "eight");
    ASSERT_FALSE(HasFatalFailure());
    // A head of 5 s: the preview starts 3 s before the mix, at frame 88200.
    Values("0:00:05.000", "500", "0", "0:00:00.000", "500");
    int processedByPreview = 0, processedByChange = 0, processedByOk = 0;
    LSoundTime positionAfterChange = -1, previewStart = -1;
    LCutListAudio out;
    const bool ok = Run(
        &eight, &b,
        [&](CrossfadeEditorDialog& d) {
            // Starting the preview processes the crossfade once; the later counts are measured
            // against that.
            d.TogglePreview();
            ASSERT_TRUE(Pump([&] { return player->IsPlaying(); }));
            processedByPreview = d.processCount;
            // Set by hand in place of waiting for the playing to get there. The result is 308700
            // frames long, so 300000 is near its end and far from the preview start, which makes
            // the two easy to tell apart.
            previewStart = d.job.previewStart;
            // Heard up to near the end of the 7 s result.
            d.lastPreviewPosition = 300000;
            d.SetNumber(kXfFadeInLengthId, 700);
            // SetNumber fills in the field, and this call then reports the change as the control
            // would. During a preview that processes again, raising the count to 2.
            d.OnChildCommand(kXfFadeInLengthId, 0);
            processedByChange = d.processCount;
            positionAfterChange = d.lastPreviewPosition;
            d.OnStandardCommand(kCmdOK, 0);
            processedByOk = d.processCount;
        },
        &out);
    EXPECT_EQ(processedByPreview, 1);
    EXPECT_EQ(previewStart, 88200);
    EXPECT_EQ(processedByChange, 2);
    // Went on from the preview start (plus what the player read ahead), not from 300000.
    EXPECT_GE(positionAfterChange, 88200);
    EXPECT_LT(positionAfterChange, 88200 + 131072 + 1);
    // The count is still 2 because nothing changed since the last processing, so OK takes over
    // that result.
    EXPECT_EQ(processedByOk, 2) << "OK right after the re-processed preview";
    EXPECT_TRUE(ok);
    // 5 s before the mix, the 700 ms mix and the 1300 ms left of b: 220500 + 30870 + 57330 =
    // 308700 frames.
    EXPECT_EQ(out.GetLength(), 5000 * 441 / 10 + 700 * 441 / 10 + 1300 * 441 / 10);
    EXPECT_FALSE(player->IsPlaying());
}

} // namespace

namespace {

// The earlier preview's result no longer fits the fields when processing fails on OK. The editor
// closes, but the task must report false and leave the output empty, not pass on the outdated
// result.
TEST_F(CrossfadeEditorTest, AFailedProcessingOnOkHandsNoEarlierPreviewOut)
{
    Values("0:00:01.000", "500", "0", "0:00:00.000", "500");
    // A regular file, so no folder can be created below it and writing a cache file there fails,
    // whatever rights the test runs with.
    const std::string blocked = folder_ + "/plain";
    FILE* f = fopen(blocked.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    bool closed = false;
    LCutListAudio out;
    const bool ok = Run(
        &a, &b,
        [&](CrossfadeEditorDialog& d) {
            d.TogglePreview();
            // Makes sure there is an earlier result that could be handed out by mistake; without
            // it the empty output at the end would prove nothing.
            ASSERT_GT(d.job.result.SegmentCount(), 0u);
            d.TogglePreview(); // stop
            // The new length puts the finished result out of date, so ValidateOK has to process
            // again, now with the blocked cache folder.
            d.SetNumber(kXfFadeInLengthId, 700);
            d.OnChildCommand(kXfFadeInLengthId, 0);
            // No new cache file can be written now.
            SetCacheFolder((blocked + "/soundcache").c_str());
            closed = d.ValidateOK();
            d.EndDialog(closed ? kCmdOK : kCmdCancel);
        },
        &out);
    EXPECT_TRUE(closed) << "a failure other than a cancel closes the editor";
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.SegmentCount(), 0u);
}

} // namespace

namespace {

TEST_F(CrossfadeEditorTest, GapStepsAndGapDragsSnapTowardsTheirDirection)
{
    // Beats at 800, 1200 and 1600 ms; the fade-out runs from 1000 to 2000 ms.
    WriteBeats(a, {35280, 52920, 70560});
    Values("0:00:01.000", "1000", "0", "0:00:00.000", "500");
    Write("BeatMatch", "1");
    struct Step
    {
        const char* what;
        bool drag;   // through the fade-out view's gap point, else the field
        int32_t gap; // what the user set
        // The second argument of OnChildCommand for the drag cases; the field cases pass 0.
        uint64_t extra;
        int32_t want;
    };
    // Each step begins at the gap the one before left, so the order of the rows counts. From 600
    // the field goes to 350, a move down that snaps back to 1200 ms, gap 200; from 200 it goes to
    // 300, which is kept. The last drag goes from 600 to 500, hence earlier.
    const Step steps[] = {
        {"arrow up: the first beat after 1250", false, 250, 0, 600},
        {"arrow down: the last beat before 1350", false, 350, 0, 200},
        {"a typed value stays", false, 300, 0, 300},
        {"dragged later: the first beat after 1400", true, 400, kCrossfadeChanged, 600},
        {"dragged earlier: the last beat before 1500", true, 500, kCrossfadePointReleased, 200},
    };
    Run(&a, &b, [&](CrossfadeEditorDialog& d) {
        for (const Step& s : steps) {
            // Cleared so that each step has to raise the flag itself.
            d.changed = false;
            if (s.drag) {
                // The view holds the mix point as a time in the fade-out sound, not as a gap: with
                // the start at 1000, a gap of 400 is 1400.
                d.fadeOutView->SetMixPoint(d.fadeOutView->fadeStart + s.gap);
                d.OnChildCommand(kXfFadeOutViewId, s.extra);
            } else {
                d.SetNumber(kXfGapId, s.gap);
                d.OnChildCommand(kXfGapId, 0);
            }
            EXPECT_EQ(d.GetNumber(kXfGapId), s.want) << s.what;
            EXPECT_EQ(d.fadeOutView->mixPoint, 1000 + s.want) << s.what << ": the view follows";
            EXPECT_TRUE(d.changed) << s.what;
        }
        d.EndDialog(kCmdCancel);
    });
}

// The anchor is 100 ms from the beat at 1200 and 300 ms from the one at 1600, so the gap goes from
// 300 to 200. While the box is off, the same gap command must leave 300 as it is.
TEST_F(CrossfadeEditorTest, TurningBeatMatchOnSnapsTheGapToTheNearestBeat)
{
    // Beats at 800, 1200 and 1600 ms; the anchor at 1300 ms is nearest to 1200.
    WriteBeats(a, {35280, 52920, 70560});
    Values("0:00:01.000", "1000", "300", "0:00:00.000", "500");
    int32_t whileOff = -1, turnedOn = -1;
    Run(&a, &b, [&](CrossfadeEditorDialog& d) {
        d.OnChildCommand(kXfGapId, 0);
        whileOff = d.GetNumber(kXfGapId);
        // This event ticks the box, and the child command after it then tells the dialog, which
        // does the snapping.
        LTypedValue on(viewmsg::kSetToggled, 1, 0);
        d.layoutOwner.FindChild(kXfBeatMatchId)->HandleEvent(on);
        d.OnChildCommand(kXfBeatMatchId, 0);
        turnedOn = d.GetNumber(kXfGapId);
        d.EndDialog(kCmdCancel);
    });
    EXPECT_EQ(whileOff, 300);
    EXPECT_EQ(turnedOn, 200);
}

TEST_F(CrossfadeEditorTest, PlayMarkersFollowTheResultsTimeLine)
{
    // The mix is [1000, 1500) ms of the result; the fade-in sound starts at 1000 ms.
    Values("0:00:01.000", "500", "0", "0:00:00.000", "500");
    struct Case
    {
        int64_t fadeInStartMs;
        int64_t p;
        int64_t out, in; // -1: hidden
    };
    // Positions are frames of the result. The mix covers 44100 to 66150, so 20000 shows only the
    // fade-out cursor, 50000 both and 70000 only the fade-in one. The fade-in cursor is the
    // position less 44100 plus the fade-in start: with 300 ms, 50000 gives 5900 + 13230 = 19130.
    const Case cases[] = {
        {0, 20000, 20000, -1},
        {0, 50000, 50000, 50000 - 44100},
        {0, 70000, -1, 70000 - 44100},
        {300, 50000, 50000, 50000 - 44100 + 13230},
    };
    Run(&a, &b, [&](CrossfadeEditorDialog& d) {
        // The expected cursors hold only if the preview begins at the start of the result. Here 1
        // s lies before the mix, less than the 3 s lead.
        ASSERT_EQ(d.job.previewStart, 0);
        for (const Case& c : cases) {
            d.SetTimeField(kXfFadeInStartId, c.fadeInStartMs);
            d.OnPlayPosition(c.p, 0);
            EXPECT_EQ(d.lastPreviewPosition, c.p);
            EXPECT_EQ(d.fadeOutView->playCursor, c.out) << c.p;
            EXPECT_EQ(d.fadeInView->playCursor, c.in) << c.p;
        }
        // Reports that come while the editor closes change nothing.
        d.closing = true;
        d.OnPlayPosition(1000, 0);
        // Still the position of the last case, not the 1000 just reported.
        EXPECT_EQ(d.lastPreviewPosition, 50000);
        EXPECT_EQ(d.fadeOutView->playCursor, 50000);
        d.closing = false;
        d.EndDialog(kCmdCancel);
    });
}

TEST_F(CrossfadeEditorTest, StartsGivenByTheCallerAndTheirDefaults)
{
    // All stored values differ from the defaults, so a gap of 0 and an unticked beat box
    // afterwards must come from RestoreDefaults. The stored starts must give way to the caller's
    // from the beginning.
    Values("0:00:00.200", "700", "100", "0:00:00.100", "600");
    Write("BeatMatch", "1");
    struct Case
    {
        int64_t callerOut, callerIn;
        // Shown first: the caller's starts with the stored lengths.
        int64_t shownOut, shownIn;
        // After Restore Defaults: lengths d when 0 < d <= 1000, else 1000,
        // then kept inside the 3 s and 2 s sounds.
        int64_t outStart, outMs, inStart, inMs;
    };
    // The length d is the caller's fade-in start less the fade-out start. For 500/1800 it is 1300,
    // over the limit, so both lengths become 1000 and the fade-in start moves to 2000 - 1000 =
    // 1000. For 2500/2900 it is 400: the fade-out fits at 2500, and the fade-in moves to 1600.
    // Equal starts give 0 and so 1000 as well.
    const Case cases[] = {
        {1000, 1400, 1000, 1400, 1000, 400, 1400, 400},
        {500, 1800, 500, 1400, 500, 1000, 1000, 1000},
        {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
        {2500, 2900, 2300, 1400, 2500, 400, 1600, 400},
    };
    for (const Case& c : cases) {
        // Built here and not through RunCrossfadeTask, because the caller's starts have to be set
        // before the dialog opens and reads its values.
        CrossfadeEditorDialog editor(&a, "a.wav", &b, "b.wav", 44100, 1, player, kSection);
        editor.startsFromCaller = true;
        editor.callerFadeOutStart = c.callerOut;
        editor.callerFadeInStart = c.callerIn;
        CrossfadeValues first{}, reset{};
        // Starts as true, so the check fails if the script never ran.
        bool beatBox = true;
        crossfadetest::Respond([&](CrossfadeDialog& base) {
            auto& d = static_cast<CrossfadeEditorDialog&>(base);
            // Read before RestoreDefaults overwrites the fields: these are the caller's starts
            // clamped with the stored 700 and 600 ms lengths, so 2500 becomes 2300.
            first = d.ShownValues();
            d.RestoreDefaults();
            reset = d.ShownValues();
            beatBox = d.IsChecked(kXfBeatMatchId);
            d.EndDialog(kCmdCancel);
        });
        EXPECT_FALSE(RunViewDialogModal(&editor, nullptr, 140.0f, 39.64f));
        const std::string what = std::to_string(c.callerOut) + "/" + std::to_string(c.callerIn);
        EXPECT_EQ(first.fadeOutStartMs, c.shownOut) << what;
        EXPECT_EQ(first.fadeInStartMs, c.shownIn) << what;
        EXPECT_EQ(reset.fadeOutStartMs, c.outStart) << what;
        EXPECT_EQ(reset.fadeOutMs, c.outMs) << what;
        EXPECT_EQ(reset.fadeInStartMs, c.inStart) << what;
        EXPECT_EQ(reset.fadeInMs, c.inMs) << what;
        EXPECT_EQ(reset.gapMs, 0) << what;
        EXPECT_FALSE(beatBox) << what;
    }
}

} // namespace
