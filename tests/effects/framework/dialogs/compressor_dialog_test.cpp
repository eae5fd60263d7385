// The Dynamic Range Compressor dialog without a display, in a temporary
// settings store: opened with its title and size, its stream built from what
// the panel stored (a 1 kHz sine at -6 dBFS through "Hard Limit" confirmed in
// the advanced dialog, and through "Default"), OK storing the preset row, and
// a change while the preview plays on the player over the null device heard
// in place, from the same position, without stopping.

#include "effects/framework/dialogs/compressor_dialog.h"

#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/drc_advanced_dialog.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

// A 1 kHz sine at this rate has 44.1 frames to a period, and with one channel a count of samples
// is also a count of frames.
constexpr int32_t kRate = 44100;
constexpr uint32_t kDevice = 31;
// -6 dBFS.
const double kAmplitude = std::pow(10.0, -6.0 / 20.0);
// The first window of the compressor (20 ms) and the blocks measured after it.
constexpr int64_t kWindow = kRate / 50;
// 441 frames hold ten whole periods of the 1 kHz sine, so a full block contains crests and its
// peak is the level of the tone, wherever the block starts.
constexpr int64_t kBlock = kRate / 100;

// The phase depends on the frame index alone, counted from 0. The playing test relies on this when
// it compares the device's output with the input frame by frame.
std::vector<float> Sine(int64_t frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int64_t f = 0; f < frames; ++f)
        s[size_t(f)] = float(kAmplitude * std::sin(2 * M_PI * 1000.0 * double(f) / kRate));
    return s;
}

LSoundSource Source(const std::vector<float>& s)
{
    return LSoundSource(new TestBufferSource(kRate, 1, s, kPeakBoundPcm));
}

// The peak level in dBFS of each 10 ms block from `from` on.
std::vector<double> BlockPeaks(const std::vector<float>& out, int64_t from)
{
    std::vector<double> peaks;
    // A tail shorter than a block is dropped, and an output that ends before the first full block
    // gives an empty list. One second measured from kWindow gives (44100 - 882) / 441 = 98 blocks.
    for (int64_t b = from; b + kBlock <= int64_t(out.size()); b += kBlock) {
        float peak = 0;
        for (int64_t f = b; f < b + kBlock; ++f)
            peak = std::max(peak, std::fabs(out[size_t(f)]));
        // The floor of 1e-9 makes a silent block read -180 dB instead of minus infinity, so a
        // failed comparison still prints a usable number.
        peaks.push_back(20 * std::log10(std::max(peak, 1e-9f)));
    }
    return peaks;
}

// Owns what a dialog under test points to: the settings sandbox, the device table and the curve.
// Tests call Open first, since the other helpers but Play work on `dialog`, and then measure
// either a stream built directly by Processed or the device's tap after Play.
class CompressorDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("compressor"));
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        table = {d};
        // The device layer is given the address of the member, so TearDown takes the table away
        // again before the fixture is destroyed.
        pa::testing::SetDeviceTable(&table);
        platform::SetAlertPresenter([](platform::Alert& a) { a.Respond(platform::kAlertFirstButton); });
    }
    // The dialog goes first, while the device table and the settings it was opened with are still
    // in place. Events and posts still queued are then run before the sandbox is left, so that
    // they cannot reach the next test.
    void TearDown() override
    {
        DRCAdvancedDialog::ReadyHookForTesting() = nullptr;
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        config.Leave();
        ToolkitUi::TearDown();
    }
    // The dialog gets the address of `curve`, read from the settings just before, and two separate
    // sources over the same samples. The returned pointer stays owned by the fixture. Failures use
    // EXPECT because ASSERT can return only from a void function.
    CompressorDialog* Open(const std::vector<float>& samples, LSoundPlayer* player)
    {
        ReadDRCCurvePoints(curve, "DRCPoints");
        dialog = std::make_unique<CompressorDialog>(Source(samples), Source(samples), player, &curve);
        const int w = int(kCompressorDialogWidthUnits * dialog->charWidthPixels + 0.5f);
        const int h = int(kCompressorDialogHeightUnits * dialog->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), w, h,
                                                  platform::kStyleTitled | platform::kStyleClosable, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog.get();
    }
    // The row is set before the command is sent by hand, so the panel finds the new row in place
    // when it handles the command.
    void ChoosePreset(int row)
    {
        LPullDownList::SetSelectedIndex(dialog->panel.view.get(), kDRCPresetListId, row);
        dialog->panel.OnCommand(kDRCPresetCommand, 0);
    }
    // Opens the advanced dialog from the panel and confirms it with OK.
    void ConfirmAdvanced()
    {
        // The hook refers to this local, so it is cleared before the function returns. Checking
        // `ran` right after the command requires the advanced dialog to have run within that call;
        // without the check, a dialog that did not open would go unnoticed.
        bool ran = false;
        DRCAdvancedDialog::ReadyHookForTesting() = [&](DRCAdvancedDialog& d) {
            ran = true;
            d.OnCommand(kCmdOK, 0);
        };
        dialog->panel.OnCommand(kDRCAdvancedButtonId, 0);
        DRCAdvancedDialog::ReadyHookForTesting() = nullptr;
        ASSERT_TRUE(ran);
    }
    // Builds the stream as the preview does and reads as many frames as the input has, so indices
    // of input and output can be compared directly. An empty stream fails the test and leaves the
    // result all zeros.
    std::vector<float> Processed(const std::vector<float>& input)
    {
        LSoundSource out;
        LSoundSource in = Source(input);
        dialog->MakePreviewStream(out, &in);
        EXPECT_FALSE(out.IsEmpty());
        std::vector<float> s(input.size());
        if (!out.IsEmpty())
            out->Read(s.data(), int64_t(s.size()));
        return s;
    }
    // Pumps the device in steps of 512 frames, waiting before each until 16384 are buffered, so
    // the device does not outrun the thread that fills the buffer. The count is rounded up to
    // whole steps: 22050 frames become 44 steps, or 22528 frames.
    void Play(LSoundPlayer& player, int64_t frames)
    {
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    }

    fwtest::ConfigSandbox config;
    std::vector<pa::Device> table;
    // Declared before `dialog`, which holds its address, so it is destroyed after it.
    DRCCurve curve;
    std::unique_ptr<CompressorDialog> dialog;
};

TEST_F(CompressorDialogTest, OpensWithItsTitleAndThePanelAndOkStoresThePresetRow)
{
    CompressorDialog* d = Open(Sine(kRate), nullptr);
    EXPECT_EQ(d->nsWindow->Title(), "Dynamic Range Compressor");
    ASSERT_TRUE(d->panel.view);
    EXPECT_TRUE(d->panel.created);
    EXPECT_NE(LControl::Find(d->panel.view.get(), kDRCGraphId), nullptr);
    int w = 0, h = 0;
    d->GetSize(&w, &h);
    EXPECT_EQ(w, int(70.5f * d->charWidthPixels + 0.5f));
    // The panel's cell is 25 line heights high inside its margins.
    const platform::Rect frame = d->panel.OuterView()->Frame();
    EXPECT_EQ(int(frame.height + 0.5), int(25 * d->charHeightPixels + 0.5));
    EXPECT_EQ(int(frame.y + 0.5), int(0.94 * d->charHeightPixels + 0.5));
    int pw = 0, ph = 0;
    d->panel.GetContentSize(&pw, &ph);
    EXPECT_GT(pw, w / 2);

    // Nothing stored: the two default points pass the sine unchanged.
    const std::vector<float> in = Sine(kRate / 2);
    // Has to come before ChoosePreset, while the sandbox still holds no stored preset or points.
    const std::vector<float> out = Processed(in);
    for (size_t f = 0; f < in.size(); f += 97)
        ASSERT_NEAR(out[f], in[f], 1e-6) << f;

    ChoosePreset(4);
    EXPECT_TRUE(d->OnOK());
    // The fallback of -1 is no row of the list, so a missing key cannot pass for a stored choice.
    EXPECT_EQ(ReadSettingInt("DRCSettings", "Preset", -1), 4);
}

TEST_F(CompressorDialogTest, HardLimitBringsAMinusSixSineToMinusTwelveAndDefaultPassesIt)
{
    Open(Sine(kRate), nullptr);
    const std::vector<float> in = Sine(kRate);

    ChoosePreset(4); // "Hard Limit"
    ConfirmAdvanced();
    EXPECT_EQ(ReadSettingInt("DRCSettings", "Attack", -1), 1);
    EXPECT_EQ(ReadSettingInt("DRCSettings", "Release", -1), 20);
    // Measured from frame 882 on, past the compressor's first window, where the gain is still
    // settling. Going from -6 to -12 dB halves the amplitude, from about 0.5 to 0.25.
    const std::vector<double> limited = BlockPeaks(Processed(in), kWindow);
    ASSERT_FALSE(limited.empty());
    for (size_t b = 0; b < limited.size(); ++b)
        ASSERT_NEAR(limited[b], -12.0, 1.0) << "block " << b;

    dialog->panel.OnCommand(kDRCDefaultButtonId, 0);
    const std::vector<float> out = Processed(in);
    const std::vector<double> passed = BlockPeaks(out, kWindow);
    const std::vector<double> input = BlockPeaks(in, kWindow);
    ASSERT_EQ(passed.size(), input.size());
    for (size_t b = 0; b < passed.size(); ++b)
        ASSERT_NEAR(passed[b], input[b], 0.1) << "block " << b;
    // Checks the measurement itself: had the input not been at -6 dB, the comparisons above would
    // prove little.
    EXPECT_NEAR(input[0], -6.0, 0.05);
}

TEST_F(CompressorDialogTest, AChangeWhilePlayingIsHeardInPlaceWithoutStopping)
{
    // With the manual clock the device advances through Play's pumping, so frame counts in the tap
    // do not depend on the machine's speed.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    const std::vector<float> sine = Sine(3 * kRate);
    LSoundPlayer player;
    CompressorDialog* d = Open(sine, &player);
    d->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    Play(player, kRate / 2);

    auto tapped = [&] { return pa::testing::GetTap(kDevice).channels.at(0); };
    // Playback began at frame 0, so the length of the tap is also the input frame reached. The
    // lambda returns a copy, which later pumping does not alter.
    const int64_t changedAt = int64_t(tapped().size());
    ChoosePreset(4);
    EXPECT_TRUE(player.IsPlaying()) << "no stop";
    EXPECT_TRUE(d->IsWaveformStale());
    Play(player, kRate / 2);
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u) << "no gap";

    const std::vector<int32_t> tap = tapped();
    ASSERT_GE(int64_t(tap.size()), changedAt + kRate / 2);
    auto level = [&](int64_t from, int64_t to) {
        double peak = 0;
        for (int64_t f = from; f < to; ++f)
            peak = std::max(peak, std::fabs(double(tap[size_t(f)])) / 2147483647.0);
        return 20 * std::log10(std::max(peak, 1e-9));
    };
    EXPECT_NEAR(level(changedAt - kRate / 4, changedAt), -6.0, 0.1) << "before: passed";
    // Leaves out the ring's repositionKeep frames after the change, and another 4410 (100 ms) for
    // the compressor to settle.
    const int64_t settled = changedAt + player.output.ring.repositionKeep + kRate / 10;
    EXPECT_NEAR(level(settled, int64_t(tap.size())), -12.0, 1.0) << "after: limited";
    // Still the same position of the input: in phase at every crest.
    int crests = 0;
    // The sine peaks at about 0.501, so 0.45 picks the samples near its crests. Equal signs give a
    // positive product; a jump of half a period, 22 frames, would turn it negative.
    for (int64_t f = settled; f < int64_t(tap.size()); ++f)
        if (std::fabs(sine[size_t(f)]) > 0.45f) {
            ++crests;
            ASSERT_GT(double(tap[size_t(f)]) * sine[size_t(f)], 0.0) << f;
        }
    // Without this the loop above could pass by finding no crest to compare.
    EXPECT_GT(crests, 100);
    // The player is a local and the dialog a fixture member that outlives it, so the window is
    // closed here, while the player it uses still exists.
    d->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
