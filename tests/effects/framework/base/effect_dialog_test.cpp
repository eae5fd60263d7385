// The effect dialog frame over a small gain effect: its Create, the preview
// row's controls, presets only with a pull-down, and preview playback on the
// player over the null device, whose taps show what was really played.

#include "effects/framework/base/effect_dialog.h"

#include "audio/storage/range_source.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/alert.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <unistd.h>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

constexpr int32_t kRate = 44100;
// At gain 1.0 the sine peaks at 0.8, below full scale, so a tapped sample can be compared with the
// input times the gain without any clipping in between.
constexpr double kAmplitude = 0.8;
constexpr uint32_t kDevice = 30;

// Multiplies its input by the gain it was built with.
class GainSource : public LSoundFilterSource
{
public:
    GainSource(const LSoundSource& input, float gain) : LSoundFilterSource(input), gain_(gain) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        // The input fills the caller's buffer first and the samples are then scaled in place. The
        // loop runs over frames times channels because the buffer is interleaved.
        Input()->Read(buffer, frames);
        for (LSoundTime i = 0; i < frames * GetChannels(); ++i)
            buffer[i] *= gain_;
    }

private:
    // Fixed when the source is built. Changing GainDialog::gain does not reach a stream that is
    // already playing; a new one has to be made through MakePreviewStream before the change can be
    // heard.
    float gain_;
};

// Sample f depends only on f, so a tapped frame can be checked against the same index of this
// vector. One cycle is about 100.2 frames long, so even a shift of one frame goes beyond the
// tests' tolerance.
std::vector<float> Sine(int64_t frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int64_t f = 0; f < frames; ++f)
        s[size_t(f)] = float(kAmplitude * std::sin(2 * M_PI * 440.0 * double(f) / kRate));
    return s;
}

// Reads the whole input into memory and wraps the samples in a second source of the same rate,
// channel count and peak bound. The two share no read position. The input is rewound before the
// read, to copy from its start, and again afterwards, so that its next reader begins at frame 0.
LSoundSource Twin(const LSoundSource& input)
{
    std::vector<float> samples(size_t(input->GetLength()) * input->GetChannels());
    input->Seek(0);
    input->Read(samples.data(), input->GetLength());
    input->Seek(0);
    return LSoundSource(
        new TestBufferSource(input->GetRate(), input->GetChannels(), samples, input->GetPeakBound()));
}

struct GainDialog : KREffectDialog
{
    // The waveform is made from a stream of its own over the same samples:
    // the worker reads it while the player reads the play input.
    GainDialog(const LSoundSource& input, LSoundPlayer* player, int32_t combo = 0)
        : KREffectDialog(input, Twin(input), player, "Gain", true), combo(combo)
    {
    }
    // The window is destroyed here, while the object is still a GainDialog, because the overrides
    // below are no longer reached once the base destructor runs. Tests that have already called
    // DestroyWindow skip this.
    ~GainDialog() override
    {
        if (IsAlive())
            DestroyWindow();
    }
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override
    {
        // Counted before the status check, so a request that ends in a failed stream counts as
        // well.
        ++streamsMade;
        if (status != 0) {
            out = LSoundSource(new LNullSoundSource(uint8_t(status)));
            return;
        }
        // Takes the value of gain at the moment of the call, which is how a change made by a test
        // gets into the next stream.
        LSoundSource gained(new GainSource(*input, gain));
        // Keeps the first half only: 132300 frames become 66150. Frame n of the short stream is
        // still frame n of the input, so the tapped samples can be compared at the same index.
        if (halfLength) {
            LSoundSource half;
            CreateRangeSource(half, gained, 0, gained->GetLength() / 2);
            gained = half;
        }
        out = gained;
    }
    void BuildControls() override
    {
        // With combo at 0 the dialog has no pull-down at all. Otherwise one entry is added, and
        // GetFactoryPresetCount has to return that same number.
        if (combo > 0) {
            LPullDownList::Create(this, combo);
            LPullDownList::AddItem(view.get(), combo, "Default");
        }
    }
    int32_t GetPresetComboId() override { return combo; }
    int32_t GetFactoryPresetCount() override { return combo > 0 ? 1 : 0; }
    const char* GetPresetName() override { return "Gain"; }
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        // Only counts the done message; each message still goes on to the base class, which does
        // its own work with it. Tests wait on the count to know that the waveform worker has
        // reported.
        if (id == kEffectPreviewDoneMessage)
            ++workerReports;
        KREffectDialog::OnMessage(id, p1, p2);
    }
    void Open()
    {
        // A failed ASSERT leaves Open but not the test that called it, so the window is then
        // neither prepared nor shown while the test goes on.
        ASSERT_TRUE(
            CreateTopLevelWindow(this, 640, 320, platform::kStyleTitled | platform::kStyleClosable, false, nullptr));
        PrepareAndShow(kPositionOnScreen, false);
    }
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    bool Shown(int32_t id)
    {
        // False for a control that does not exist as well as for one that is hidden itself or
        // through an ancestor.
        platform::View* v = Control(id);
        return v && !v->IsHiddenOrHasHiddenAncestor();
    }

    float gain = 0.5f;
    // Zero builds the gain stream. Another value is handed to an LNullSoundSource instead, which
    // stands for an effect that could not be set up.
    int status = 0;
    bool halfLength = false;
    int32_t combo;
    int streamsMade = 0;
    std::atomic<int> workerReports{0};
};

class EffectDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        table = {d};
        // The table is passed by address, so it is a member that lives as long as the fixture, and
        // TearDown withdraws it before the member is gone.
        pa::testing::SetDeviceTable(&table);
        // Records each alert and answers it at once with the first button, so no test waits for a
        // user. The lambda holds this, which is why TearDown removes it.
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back(a.messageText + " | " + a.informativeText);
            a.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        // Events still queued run here, while the toolkit is up; ToolkitUi::TearDown comes after
        // them.
        DispatchPendingEvents();
        ToolkitUi::TearDown();
    }
    // Moves the device by frames in slices, each after the feeder has
    // filled the ring far enough that the device never runs dry.
    void Play(LSoundPlayer& player, int64_t frames)
    {
        // Whole slices only, so the device may move further than asked: 44100 frames take 87
        // slices, which is 44544 frames. Callers therefore take the real position from the size of
        // the tap.
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    }
    // The first channel of everything the device has played since the taps were last cleared, as a
    // copy. Its size is the number of frames played, and an index into it is a frame number.
    std::vector<int32_t> Tapped() { return pa::testing::GetTap(kDevice).channels.at(0); }

    std::vector<pa::Device> table;
    std::vector<std::string> alerts;
};

TEST_F(EffectDialogTest, CreateTakesThePlayerAndBuildsTheFrame)
{
    LSoundPlayer player;
    LSoundPlayerNotify* before = player.listener;
    // A value other than 0, so that the reset to 0 on creation can be seen.
    player.listenerContext = 7;
    {
        GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, Sine(kRate), kPeakBoundPcm)), &player);
        d.Open();
        EXPECT_EQ(player.listener, static_cast<LSoundPlayerNotify*>(&d));
        EXPECT_EQ(player.listenerContext, 0);
        EXPECT_EQ(d.nsWindow->Title(), "Gain");
        struct Case
        {
            int32_t id;
            int image;
            const char* tip;
        } cases[] = {
            {kEffectPlayButtonId, 413, "Play/Stop preview"},
            {kEffectBypassButtonId, 416, "Bypass (Hold down to bypass the effect)"},
            {kEffectReloadButtonId, 418, "Reload the preview waveform"},
        };
        for (const Case& c : cases) {
            ASSERT_NE(d.Control(c.id), nullptr) << c.id;
            EXPECT_EQ(KREffectDialog::ButtonImage(&d, c.id), c.image) << c.id;
            EXPECT_EQ(d.Control(c.id)->ToolTip(), c.tip) << c.id;
            EXPECT_TRUE(d.Shown(c.id)) << c.id;
        }
        for (int32_t id : {kEffectPreviewViewId, kEffectTopSeparatorId, kEffectBottomSeparatorId})
            EXPECT_TRUE(d.Shown(id)) << id;
        EXPECT_EQ(dynamic_cast<platform::Button*>(d.Control(kCmdOK))->title, "Apply");
        EXPECT_EQ(dynamic_cast<platform::Button*>(d.Control(kCmdCancel))->title, "Cancel");
        EXPECT_NE(d.Control(kCmdHelp), nullptr);
        EXPECT_TRUE(d.created);
        EXPECT_FALSE(d.offersPresets) << "no pull-down, no presets";

        // The preview row lies below the effect's rows and above the buttons,
        // the waveform between Bypass and Reload.
        platform::Rect play = d.Control(kEffectPlayButtonId)->Frame();
        platform::Rect wave = d.Control(kEffectPreviewViewId)->Frame();
        platform::Rect reload = d.Control(kEffectReloadButtonId)->Frame();
        platform::Rect ok = d.Control(kCmdOK)->Frame();
        EXPECT_LT(play.x, wave.x);
        // The added 1 lets the waveform's right edge touch the Reload button without overlapping
        // it.
        EXPECT_LT(wave.x + wave.width, reload.x + 1);
        EXPECT_GT(wave.width, 100);
        EXPECT_LT(wave.y + wave.height, ok.y);
        EXPECT_EQ(play.width, play.height) << "a square button";

        // Bypass is press-and-hold.
        auto* bypass = dynamic_cast<LCocoaButtonImpl*>(d.Control(kEffectBypassButtonId));
        bypass->sendCommandDown();
        EXPECT_TRUE(d.bypass);
        bypass->sendCommandUp();
        EXPECT_FALSE(d.bypass);

        ASSERT_TRUE(WaitFor([&] { return d.workerReports.load() == 1; })) << "the worker reports with 9100";
        // Destroying the window ends the worker and gives the player its former listener back. The
        // context stays at 0 and does not return to 7.
        d.DestroyWindow();
        EXPECT_FALSE(d.IsWorkerRunning());
        EXPECT_EQ(player.listener, before);
        EXPECT_EQ(player.listenerContext, 0);
    }
}

TEST_F(EffectDialogTest, PresetEntriesOnlyWithAPullDownAndAHiddenPreviewRowKeepsTheTopSeparator)
{
    LSoundPlayer player;
    LSoundSource input(new TestBufferSource(kRate, 1, Sine(kRate), kPeakBoundPcm));
    {
        GainDialog d(input, &player, 3001);
        d.Open();
        EXPECT_TRUE(d.offersPresets);
        // The one factory entry plus the two command entries that Create appends, at indices 1 and
        // 2.
        EXPECT_EQ(LPullDownList::GetItemCount(d.view.get(), 3001), 3);
        char text[260];
        EXPECT_STREQ(LPullDownList::GetItemText(d.view.get(), 3001, 1, text), "Save Preset...");
        EXPECT_STREQ(LPullDownList::GetItemText(d.view.get(), 3001, 2, text), "Delete Preset");
        EXPECT_STREQ(d.effectName, "Gain");
        EXPECT_EQ(d.presetOwner, static_cast<LWindow*>(&d));
    }
    {
        GainDialog d(input, &player);
        // Set before Open, because the row is laid out and its waveform requested while the window
        // is created.
        d.previewShown = false;
        d.Open();
        for (int32_t id : {kEffectPreviewViewId, kEffectPlayButtonId, kEffectBypassButtonId,
                           kEffectReloadButtonId, kEffectBottomSeparatorId})
            EXPECT_FALSE(d.Shown(id)) << id;
        EXPECT_TRUE(d.Shown(kEffectTopSeparatorId));
        EXPECT_EQ(d.streamsMade, 0) << "no waveform without the preview row";
    }
}

TEST_F(EffectDialogTest, ReloadIsEnabledExactlyWhileTheWaveformIsStale)
{
    LSoundPlayer player;
    GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, Sine(kRate), kPeakBoundPcm)), &player);
    d.Open();
    auto enabled = [&] { return d.Control(kEffectReloadButtonId)->IsEnabled(); };
    EXPECT_FALSE(d.IsWaveformStale());
    EXPECT_FALSE(enabled());
    // Opening has already made streams, so the checks compare against this count instead of a
    // fixed number.
    int made = d.streamsMade;
    d.OnCommand(kEffectReloadButtonId, 0);
    EXPECT_EQ(d.streamsMade, made) << "10009 while current does nothing";

    d.gain = 0.25f;
    // Changing gain alone tells the dialog nothing; this call marks the waveform as stale, which
    // enables Reload and switches its image from 418 to 417.
    d.ValuesChanged();
    EXPECT_TRUE(d.IsWaveformStale());
    EXPECT_TRUE(enabled());
    EXPECT_EQ(KREffectDialog::ButtonImage(&d, kEffectReloadButtonId), 417);

    d.OnCommand(kEffectReloadButtonId, 0);
    EXPECT_EQ(d.streamsMade, made + 1);
    EXPECT_FALSE(d.IsWaveformStale());
    EXPECT_FALSE(enabled());
    EXPECT_EQ(KREffectDialog::ButtonImage(&d, kEffectReloadButtonId), 418);
    d.DestroyWindow();
}

TEST_F(EffectDialogTest, ExcerptsOnlyFrom8192FramesAndFailedStreamsAreReported)
{
    LSoundPlayer player;
    GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, Sine(kRate), kPeakBoundPcm)), &player);
    d.Open();
    // The two sides of the limit: 8191 frames are passed on as they are, 8192 come wrapped in a
    // range source. The length is the same either way, so at first the excerpt spans the whole
    // input.
    for (int64_t frames : {int64_t(8191), int64_t(8192)}) {
        LSoundSource s(new TestBufferSource(kRate, 1, std::vector<float>(size_t(frames)), kPeakBoundPcm));
        LSoundSource out;
        d.PreparePlayStream(out, &s);
        bool excerpt = dynamic_cast<LSoundRangeSource*>(out.Get()) != nullptr;
        EXPECT_EQ(excerpt, frames >= 8192) << frames;
        EXPECT_EQ(out->GetLength(), frames);
    }

    struct Case
    {
        int status;
        std::string alert;
    } cases[] = {
        {8, "Maximum File Length Exceeded | The chosen settings cannot be used as they cause the audio to "
            "exceed "
            "the maximum length."},
        {9, "Not Enough Memory | Sorry, we don't have enough memory available to apply this effect to such a "
            "long "
            "length of audio. To use the effect, try working with a shorter length of audio or closing other "
            "programs which use a lot of memory."},
        {3, ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the count below belongs to this status alone. Status 3
        // shows that a stream can fail to play without an alert.
        alerts.clear();
        d.status = c.status;
        d.OnCommand(kEffectPlayButtonId, 0);
        EXPECT_FALSE(player.IsPlaying()) << c.status;
        EXPECT_EQ(alerts.size(), c.alert.empty() ? 0u : 1u) << c.status;
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0], c.alert);
        }
    }
    d.DestroyWindow();
}

// Where the tap reaches the wanted level for good: the first frame from
// which every sample matches the sine times the level.
int64_t SettlesAt(const std::vector<int32_t>& tap, const std::vector<float>& sine, int64_t from, int64_t to,
                  double level)
{
    // Walks back from the end and stops at the first mismatch, so the result is the start of the
    // matching run that reaches to. It is to itself when even the last frame differs. A sample
    // near zero matches at any level, which is why a single matching frame proves nothing and the
    // whole run has to match.
    int64_t settled = to;
    for (int64_t f = to - 1; f >= from; --f) {
        double expected = double(sine[size_t(f)]) * level * 2147483647.0;
        // The tolerance is 1e-4 of full scale, about 214748 steps of a 32-bit sample.
        if (std::fabs(double(tap[size_t(f)]) - expected) > 2147483647.0 * 1e-4)
            break;
        settled = f;
    }
    return settled;
}

TEST_F(EffectDialogTest, AValueChangeWhilePlayingIsHeardInPlaceWithoutAGap)
{
    // With the manual clock the device moves only when Play pumps it, so the frame at which the
    // change is made is exactly known.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    // Three seconds are 132300 frames. The two rounds below play 89088, so the input does not end
    // during the test.
    std::vector<float> sine = Sine(3 * kRate);
    LSoundPlayer player;
    GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, sine, kPeakBoundPcm)), &player);
    d.Open();
    d.OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(KREffectDialog::ButtonImage(&d, kEffectPlayButtonId), 415);
    Play(player, kRate);

    int64_t changedAt = int64_t(Tapped().size());
    // The frames that are still played as buffered after a reposition. A change made at frame
    // 44544 is heard from 44544 plus this number on.
    int64_t keep = player.output.ring.repositionKeep;
    // The longest crossfade accepted, a thirtieth of a second or 1470 frames.
    int64_t step = kRate / 30;
    d.gain = 1.0f;
    d.ValuesChanged();
    EXPECT_TRUE(player.IsPlaying()) << "no stop";
    EXPECT_TRUE(d.IsWaveformStale());
    Play(player, kRate);
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u) << "no gap";

    std::vector<int32_t> tap = Tapped();
    ASSERT_GE(tap.size(), size_t(2 * kRate));
    // Processed at 0.5 up to the change plus the keep, then doubled, in phase
    // with the input all the way (nothing repeated, nothing skipped).
    EXPECT_EQ(SettlesAt(tap, sine, 0, changedAt + keep, 0.5), 0);
    int64_t doubled = SettlesAt(tap, sine, changedAt, 2 * kRate, 1.0);
    EXPECT_GE(doubled, changedAt + keep);
    EXPECT_LE(doubled, changedAt + keep + step);
    for (int64_t f = changedAt + keep; f < doubled; ++f) {
        // Dividing by a sample near zero gives no usable ratio, so frames below 0.1 get 0.75,
        // which passes the check. The others must lie between 0.5 and 1.0, with 0.01 to spare on
        // both sides.
        double ratio = std::fabs(double(sine[size_t(f)])) < 0.1
                           ? 0.75
                           : double(tap[size_t(f)]) / (double(sine[size_t(f)]) * 2147483647.0);
        EXPECT_TRUE(ratio > 0.49 && ratio < 1.01) << "the crossfade stays between the two levels at " << f;
    }
    // Destroyed while still playing, to show that closing the window also stops the player.
    d.DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(EffectDialogTest, HoldingBypassPlaysTheInputFromTheSamePosition)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    std::vector<float> sine = Sine(3 * kRate);
    LSoundPlayer player;
    GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, sine, kPeakBoundPcm)), &player);
    d.gain = 0.25f;
    d.Open();
    d.OnCommand(kEffectPlayButtonId, 0);
    Play(player, kRate / 2);
    int64_t pressedAt = int64_t(Tapped().size());
    d.OnCommand(kEffectBypassOnCommand, 0);
    Play(player, kRate / 2);
    int64_t releasedAt = int64_t(Tapped().size());
    d.OnCommand(kEffectBypassOffCommand, 0);
    Play(player, kRate / 2);
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u);

    std::vector<int32_t> tap = Tapped();
    int64_t keep = player.output.ring.repositionKeep, step = kRate / 30;
    // The search runs past the release by the keep, because the frames already buffered at that
    // moment are still the unprocessed input.
    int64_t unprocessed = SettlesAt(tap, sine, pressedAt, releasedAt + keep, 1.0);
    EXPECT_GE(unprocessed, pressedAt + keep);
    EXPECT_LE(unprocessed, pressedAt + keep + step);
    int64_t back = SettlesAt(tap, sine, releasedAt, int64_t(tap.size()), 0.25);
    EXPECT_GE(back, releasedAt + keep);
    EXPECT_LE(back, releasedAt + keep + step);
    d.DestroyWindow();
}

TEST_F(EffectDialogTest, StopThenPlayResumesAtThePositionScaledByTheNewLength)
{
    pa::testing::SetClock(pa::testing::Clock::kManual);
    std::vector<float> sine = Sine(3 * kRate);
    struct Case
    {
        bool halfLength;
        int64_t divisor;
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        // Declared before the dialog, so it is destroyed after it: the dialog works with the
        // player until its window is gone. Each case gets a fresh pair, which also starts
        // workerReports at 0 again.
        LSoundPlayer player;
        GainDialog d(LSoundSource(new TestBufferSource(kRate, 1, sine, kPeakBoundPcm)), &player);
        d.gain = 1.0f;
        d.Open();
        // The scaling needs the old processed length, so the test waits until the worker has
        // measured it before playing.
        ASSERT_TRUE(WaitFor([&] { return d.workerReports.load() == 1; }));
        EXPECT_EQ(d.previewLength.load(), 3 * kRate) << "the worker measures the processed length";
        d.OnCommand(kEffectPlayButtonId, 0);
        Play(player, kRate);
        // The feeder publishes the device's position after its next fill; on a
        // busy machine the last pumps are not in it yet.
        EXPECT_TRUE(WaitFor([&] { return player.output.position.load() >= kRate - 1024; }));
        // The same command stops a running preview and starts a stopped one.
        d.OnCommand(kEffectPlayButtonId, 0);
        EXPECT_FALSE(player.IsPlaying());
        int64_t stoppedAt = d.playPosition;
        EXPECT_GE(stoppedAt, kRate - 1024);
        EXPECT_LE(stoppedAt, kRate + 1024);

        d.halfLength = c.halfLength;
        // After clearing, frame 0 of the tap is the first frame of the restart.
        pa::testing::ClearTaps();
        d.OnCommand(kEffectPlayButtonId, 0);
        ASSERT_TRUE(player.IsPlaying());
        // The position is scaled by new length over old length. Stopped at 44544 of 132300 frames,
        // a stream of 66150 resumes at 22272.
        int64_t resumeAt = stoppedAt / c.divisor;
        EXPECT_EQ(d.playPosition, resumeAt);
        Play(player, 2048);
        std::vector<int32_t> tap = Tapped();
        ASSERT_GE(tap.size(), 1024u);
        for (int64_t f = 0; f < 1024; ++f)
            ASSERT_NEAR(double(tap[size_t(f)]), double(sine[size_t(resumeAt + f)]) * 2147483647.0,
                        2147483647.0 * 1e-4)
                << "frame " << f << " of the restart (halved " << c.halfLength << ")";
        d.DestroyWindow();
    }
}

} // namespace
