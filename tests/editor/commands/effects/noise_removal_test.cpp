// The noise removal by noise type, its preview range and the one-click
// clean-up commands, over real file windows (headless views in a host
// window) whose sounds sox made and rendered into real caches; sox measures
// what the processing left.

#include "editor/commands/effects/noise_removal.h"

#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/enhancer_operations.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/noise_wizard_pages.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/file_window_desk.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Spelled the way sox's stat effect prints the label, with its run of spaces, since Stat is given
// the name of the figure to read.
constexpr const char* kRms = "RMS     amplitude";

// Joins the sox sound folder of the base fixture with a desk that opens real file windows and a
// frame that carries the one-click commands. Tests either hand a window to ProcessNoiseRemoval
// through the wizard data, or make it the frame's active one and call the command there.
class NoiseRemoval : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        desk.SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the desk that holds the file windows is taken down before the base
        // fixture they were opened on top of.
        desk.TearDown();
        SoxSoundFixture::TearDown();
    }
    // The frame's active window over the sound.
    KRFileWindow* Open(const LCutListAudio& sound)
    {
        // The frame's commands take no window argument, so the one just opened has to become the
        // active one before RemoveNoise or ReduceReverb is called.
        frame.active = desk.Open(root_ + "/take.wav", sound);
        return frame.active;
    }

    // A sox command line into a WAV of the folder, rendered into a new cache.
    void Render(const std::string& command, const std::string& wav, LCutListAudio* out)
    {
        // A failed ASSERT returns from this helper only. The calling test goes on with the sound
        // as it was, so the first failure in the log is the one to read.
        ASSERT_EQ(system(command.c_str()), 0) << command;
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
    }

    // A 1 kHz tone at 0.3 over white noise at -40 dBFS (0.01), 44100 Hz
    // mono. The tone sounds in the 1.5 s pieces of each 2.5 s, the way a
    // recording has its pauses.
    void ToneOverNoise(int pieces, LCutListAudio* out)
    {
        const std::string noise = root_ + "/noise.wav", tone = root_ + "/tone.wav", mix = root_ + "/mix.wav";
        // Each piece is 1.5 s of tone and 1 s of pause, so four pieces make 10 s (441,000 frames)
        // and the noise is made exactly as long as the tone.
        const std::string seconds = std::to_string(2.5 * pieces);
        // The tone: pieces of 1.5 s with 1 s of silence after each.
        const std::string toneCommand = "sox -V1 -n -r 44100 -c 1 -b 32 -e floating-point '" + tone +
                                  "' synth 1.5 sine 1000 vol 0.3 pad 0 1 repeat " + std::to_string(pieces - 1);
        // The -R switch keeps sox's random generator at its default seed, so the noise is the same
        // on each run. The explicit -v 1 on both inputs matters too: without it sox scales mixed
        // inputs down by their number, and the levels the tests expect would be halved.
        const std::string command = "sox -R -V1 -n -r 44100 -c 1 -b 32 -e floating-point '" + noise +
                                    "' synth " + seconds + " whitenoise vol 0.01 && " + toneCommand +
                                    " && sox -V1 -m -v 1 '" + noise + "' -v 1 '" + tone + "' '" + mix + "'";
        Render(command, mix, out);
    }

    // White noise of the length at the rate, mono: every frame differs.
    void Noise(int rate, double seconds, LCutListAudio* out)
    {
        const std::string wav = root_ + "/long.wav";
        Render("sox -R -V1 -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + wav + "' synth " +
                   std::to_string(seconds) + " whitenoise vol 0.5",
               wav, out);
    }

    // The frames [from, to) of two sounds are the same samples.
    static bool SameFrames(const LCutListAudio& a, const LCutListAudio& b, LSoundTime from, LSoundTime to)
    {
        LSoundSource sa, sb;
        CreateCutListSource(sa, a);
        CreateCutListSource(sb, b);
        sa->Seek(from);
        sb->Seek(from);
        const size_t block = size_t(kStreamBlockFrames);
        std::vector<float> x(block), y(block);
        // Steps through the range in stream blocks, with a shorter last one. An empty range never
        // enters the loop and counts as equal, which is what the check before a range starting at
        // 0 relies on.
        for (LSoundTime at = from; at < to; at += kStreamBlockFrames) {
            const LSoundTime n = std::min(kStreamBlockFrames, to - at);
            sa->Read(x.data(), n);
            sb->Read(y.data(), n);
            // Compares exactly, without a tolerance, and only the n frames just read, since a
            // short last block leaves older samples behind it. The buffers hold one float a frame,
            // so both sounds must be mono.
            if (!std::equal(x.begin(), x.begin() + n, y.begin()))
                return false;
        }
        return true;
    }

    FileWindowDesk desk;
    QuietEditorFrame frame;
};

// Runs type 1 over a whole file without the preview limit and lets sox compare two figures before
// and after: the band above 5 kHz, where only noise lies, and a stretch in which the tone sounds.
TEST_F(NoiseRemoval, StaticNoiseLosesTenDecibelsAboveFiveKilohertzAndTheToneStays)
{
    LCutListAudio take;
    ToneOverNoise(4, &take);
    KRFileWindow* w = Open(take);
    KRNoiseRemovalWizardData data;
    data.fileWindow = w;
    data.noiseType = 1;
    LNullTaskContext task;
    ASSERT_EQ(ProcessNoiseRemoval(&task, &data, false), 0);
    ASSERT_TRUE(data.previewResult);
    EXPECT_EQ(data.previewResult->GetLength(), take.GetLength());
    // The result goes to previewResult only. The document's edit list must still equal the sound
    // it was opened with.
    EXPECT_TRUE(w->Document()->sound == take) << "the document itself stays as it was";
    EXPECT_EQ(data.processedStart, 0);
    EXPECT_EQ(data.processedEnd, take.GetLength());

    const std::string before = Save(take, "before"), after = Save(*data.previewResult, "after");
    // Past the filters' first half second; the tone over its second piece.
    const double noiseBefore = Stat(before, "0.5 sinc 5000", kRms);
    const double noiseAfter = Stat(after, "0.5 sinc 5000", kRms);
    ASSERT_GT(noiseBefore, 0);
    ASSERT_GT(noiseAfter, 0);
    // Ten decibels less means the RMS above 5 kHz falls to about 0.32 of what it was or lower.
    EXPECT_GE(20 * std::log10(noiseBefore / noiseAfter), 10.0) << noiseBefore << " -> " << noiseAfter;
    // Over the tone the noise is 26 dB under it: the whole band is the tone.
    const double toneBefore = Stat(before, "2.7 1.1", kRms);
    // The stretch runs from 2.7 to 3.8 s, inside the second piece's tone (2.5 to 4.0 s), so no
    // pause lowers the average.
    const double toneAfter = Stat(after, "2.7 1.1", kRms);
    // A sine with a peak of 0.3 has an RMS of about 0.212. A measuring window that slipped into a
    // pause would fall short of it, so this guards the comparison below.
    ASSERT_NEAR(toneBefore, 0.3 / std::sqrt(2.0), 0.01);
    // Two decibels either way allow a ratio between about 0.79 and 1.26.
    EXPECT_NEAR(20 * std::log10(toneAfter / toneBefore), 0.0, 2.0) << toneBefore << " -> " << toneAfter;
}

TEST_F(NoiseRemoval, PreviewProcessesThirtySecondsFromTheRangeStart)
{
    // Five minutes at 8000 Hz: the preview's 30 s are 240,000 frames.
    const int rate = 8000;
    LCutListAudio take;
    Noise(rate, 300, &take);
    ASSERT_EQ(take.GetLength(), 300 * rate);
    // The expected range is the selection, or the whole file when it is empty, cut to 30 s in a
    // preview. For the selection from 1:00, frames 480,000 to 1,600,000 become 480,000 to 720,000;
    // the 5 s selection is under the limit and stays whole.
    struct Case
    {
        const char* name;
        LSoundTime selectionStart, selectionEnd;
        bool preview;
        LSoundTime from, to; // what is processed
    } cases[] = {
        {"no selection", 0, 0, true, 0, 30 * rate},
        {"selection from 1:00", 60 * rate, 200 * rate, true, 60 * rate, 90 * rate},
        {"short selection", 10 * rate, 15 * rate, true, 10 * rate, 15 * rate},
        {"no preview", 60 * rate, 200 * rate, false, 60 * rate, 200 * rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = Open(take);
        // The wizard data has no range to fill in here; the range to process comes from the
        // document's selection, so this must be set before the call.
        w->Document()->selectionStart = c.selectionStart;
        w->Document()->selectionEnd = c.selectionEnd;
        KRNoiseRemovalWizardData data;
        data.fileWindow = w;
        data.noiseType = 5; // spectral subtraction, which keeps the length
        LNullTaskContext task;
        ASSERT_EQ(ProcessNoiseRemoval(&task, &data, c.preview), 0);
        ASSERT_TRUE(data.previewResult);
        const LCutListAudio& out = *data.previewResult;
        // The result is the whole take with only the range replaced, not the processed piece by
        // itself, so its frames can be compared with the take's at the same positions.
        ASSERT_EQ(out.GetLength(), take.GetLength());
        EXPECT_EQ(data.processedStart, c.from);
        EXPECT_EQ(data.processedEnd, c.to);
        EXPECT_TRUE(SameFrames(out, take, 0, c.from)) << "before the range";
        EXPECT_TRUE(SameFrames(out, take, c.to, take.GetLength())) << "after the range";
        // Looking at both ends of the range catches processing that starts late or stops early. A
        // single differing sample is enough for SameFrames to return false.
        EXPECT_FALSE(SameFrames(out, take, c.to - rate, c.to)) << "the range's last second is processed";
        EXPECT_FALSE(SameFrames(out, take, c.from, c.from + rate)) << "the range's first second is processed";
    }
}

// Checks for each status what is left in previewResult. Status 1 (cancelled) and 2 (refused) keep
// the earlier result, while status 0 replaces it, even when the type processes nothing.
TEST_F(NoiseRemoval, StatusesAndWhatEachLeavesBehind)
{
    LCutListAudio take, other;
    Noise(8000, 2, &take);
    MakeTake(1000, &other); // stands for an earlier run's result
    struct Case
    {
        const char* name;
        int32_t type;
        int cancelAt; // 0: never
        int status;
        bool replaced;
    } cases[] = {
        {"cancelled before it starts", 1, 1, 1, false},
        {"cancelled in the chain", 1, 3, 1, false},
        // No online separation in the test: the AI step is refused.
        {"automatic without the service", 7, 0, 2, false},
        {"type 0 processes nothing", 0, 0, 0, true},
        {"unknown type processes nothing", 9, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = Open(take);
        KRNoiseRemovalWizardData data;
        data.fileWindow = w;
        data.noiseType = c.type;
        // The planted result differs from the take, so a result that was kept can be told from one
        // that was replaced with unprocessed audio.
        data.previewResult = std::make_unique<LCutListAudio>(other);
        CancelAtCheck cancelling(c.cancelAt);
        LNullTaskContext plain;
        // The cancelling context is built for each case but passed only where cancelAt is not 0;
        // the other cases run with a plain one.
        LTaskContext* task = c.cancelAt ? static_cast<LTaskContext*>(&cancelling) : &plain;
        // The take lasts 2 s, well under the preview's 30 s, so the preview flag cuts nothing off
        // here.
        EXPECT_EQ(ProcessNoiseRemoval(task, &data, true), c.status);
        ASSERT_TRUE(data.previewResult) << "a failure keeps the sound before";
        if (c.replaced) {
            EXPECT_TRUE(*data.previewResult == take) << "the unprocessed audio";
        } else {
            EXPECT_TRUE(*data.previewResult == other);
        }
        EXPECT_TRUE(w->Document()->sound == take);
    }
}

// The one-click commands ------------------------------------------------------

TEST_F(NoiseRemoval, RemoveNoiseWithoutASelectionCleansTheWholeFile)
{
    LCutListAudio take;
    ToneOverNoise(2, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    ASSERT_EQ(d->selectionStart, d->selectionEnd);
    // Read before the command runs: the command records its undo state in the slot after this one,
    // which is where the action name is looked for below.
    const uint32_t index = d->UndoIndex();
    ASSERT_TRUE(frame.RemoveNoise());
    // The command selects the whole file when nothing is selected and leaves that selection in
    // place.
    EXPECT_EQ(d->selectionStart, 0);
    EXPECT_EQ(d->selectionEnd, take.GetLength());
    EXPECT_EQ(d->sound.GetLength(), take.GetLength());
    EXPECT_STREQ(d->Slot(index + 1).actionName, "Remove noise");
    EXPECT_EQ(d->modified, 1);
    const std::string before = Save(take, "before"), after = Save(d->sound, "after");
    // Noise alone (the pause of the first piece) and the last half second.
    for (const char* trim : {"1.6 0.8", "4.4 0.5"}) {
        SCOPED_TRACE(trim);
        const std::string band = std::string(trim) + " sinc 5000";
        // The factor 0.85 asks for a drop of about 1.4 dB in each stretch. Both lie in pauses, 1.6
        // to 2.4 s and 4.4 to 4.9 s, and the second shows that the cleaning reaches the end of the
        // file.
        EXPECT_LT(Stat(after, band.c_str(), kRms), Stat(before, band.c_str(), kRms) * 0.85);
    }
}

// Stops each command in one of two ways, by Cancel in its progress window or by a transport that
// will not stop, and checks that the edit list, the selection and the undo ring are as before.
TEST_F(NoiseRemoval, FailedOrCancelledCommandsLeaveTheEditListAndTheRing)
{
    LCutListAudio take;
    Noise(44100, 8, &take);
    struct Case
    {
        const char* name;
        bool reverb;
        bool stopOk;
        bool cancel;
    } cases[] = {
        {"Reduce Reverb cancelled", true, true, true},
        {"Remove noise cancelled", false, true, true},
        {"Reduce Reverb while recording goes on", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFileWindow* w = Open(take);
        KREditDocument* d = w->Document();
        d->selectionStart = 44100;
        d->selectionEnd = 3 * 44100;
        const LCutListAudio list = d->sound;
        const uint32_t index = d->UndoIndex();
        // Copied into a string, so that the comparison after the command is with the text as it
        // was, even if the slot were written over.
        const std::string undoName = d->Slot(index).actionName;
        bool progressShown = false;
        // The answer has to be set up before the command, which returns only once its progress
        // window is done with.
        if (c.cancel)
            rawdialogs::Respond<LTaskWorker>([&](LTaskWorker& t) {
                progressShown = t.nsWindow && t.nsWindow->Title() == (c.reverb ? "Reduce Reverb" : "Remove noise");
                rawdialogs::Press(t, kCmdCancel);
            });
        frame.stops = 0;
        bool done;
        if (c.stopOk) {
            done = c.reverb ? frame.ReduceReverb() : frame.RemoveNoise();
        } else {
            // A frame whose transport refuses to stop.
            struct Refusing : QuietEditorFrame
            {
                bool StopTransport(bool) override { return false; }
            } refusing;
            // This is a frame of its own, so it needs the active window set again; the one that
            // Open gave to the fixture's frame does not reach it.
            refusing.active = w;
            done = refusing.ReduceReverb();
        }
        EXPECT_FALSE(done);
        if (c.cancel) {
            EXPECT_TRUE(progressShown) << "the progress window carries the command's name";
        }
        EXPECT_TRUE(d->sound == list) << "the edit list as it was";
        EXPECT_EQ(d->selectionStart, 44100);
        EXPECT_EQ(d->selectionEnd, 3 * 44100);
        EXPECT_EQ(d->UndoIndex(), index);
        EXPECT_EQ(d->Slot(index).actionName, undoName);
        // An undo state saved before the work began must be gone again, so the next slot is empty
        // and there is nothing to redo.
        EXPECT_FALSE(d->Slot(index + 1).HoldsState()) << "no undo state is left";
        EXPECT_FALSE(d->CanRedo());
        // Runs what the command posted before the next case opens its window, so that no leftover
        // of this case is handled there.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
}

} // namespace

// The wizard's automatic type follows the online separation the program
// has: without "Settings"/"SeparationHost" (or without the service) it
// names what it needs; with both it can run.
TEST_F(NoiseRemoval, TheAutomaticTypeRunsOnlyWithTheSeparationService)
{
    InstallNoiseRemovalSeams();
    EnhancerServices services;
    // The stub would report 2 if it were run, yet the last case still expects the type to be
    // available: the check depends on a service being set, not on how it turns out.
    services.separateAudioOnline = [](LTaskContext*, SeparationRequest*) { return 2; };
    const struct
    {
        const char* host;
        bool service;
        bool runs;
    } cases[] = {{"", false, false}, {"", true, false}, {"separation.test", false, false},
                 {"separation.test", true, true}};
    for (const auto& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "SeparationHost", c.host);
        // The empty set takes away a service that an earlier case put in, so the cases do not
        // depend on their order.
        SetEnhancerServices(c.service ? services : EnhancerServices{});
        // Null means the type can run; otherwise the returned text says what is needed.
        const char* why = WhyAutomaticNoiseTypeCannotRun();
        if (c.runs)
            EXPECT_EQ(why, nullptr) << c.host;
        else
            EXPECT_STREQ(why, kOnlineSeparationMissingText) << c.host << " " << c.service;
    }
    // Services, hooks and the setting outlive the fixture, so they are cleared by hand. The type 7
    // case of the status test, for one, expects no service to be there.
    SetEnhancerServices({});
    SetNoiseRemovalRunner(nullptr);
    SetNoisePreviewPageFactory(nullptr);
    SetAutomaticNoiseTypeCheck(nullptr);
    DeleteSetting("Settings", "SeparationHost");
}
