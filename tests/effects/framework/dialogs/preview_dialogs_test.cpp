// The preview dialog bases on the null audio device: the resuming base
// stops where the user stopped and StartPreview resumes there while the
// button starts again from 0, no relabel while closing; the device base
// takes its device from "Player"/"Device" and plays a copy of its edit list.

#include "effects/framework/dialogs/preview_dialogs.h"

#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

constexpr int32_t kButton = 108;
// The player's reposition keeps at most this much audio ahead of the device.
constexpr int64_t kOneBuffer = 8192;

// Passes its input through unchanged as the preview stream, so playback positions in the output
// are positions in the test tone.
struct ResumingDialog : KRPreviewDialog
{
    void Create() override
    {
        // Show sets previewButtonId to the same id. If the two differed, OnCommand(kButton) would
        // not reach the preview button.
        LButton::CreatePushButtonAt(this, kButton, kPreviewButtonText, 10, 10, 100, 24);
    }
    void MakePreviewStream(LSoundSource& out, const LSoundSource& in) override
    {
        // Counts the preview starts, which lets the timer check tell a new start from playback
        // that simply went on.
        ++streams;
        out = in;
    }
    int streams = 0;
};

struct DeviceDialog : KRDevicePreviewDialog
{
    void Create() override
    {
        LButton::CreatePushButtonAt(this, kButton, kPreviewButtonText, 10, 10, 100, 24);
    }
    void MakePreviewStream(LSoundSource& out, const LSoundSource& in) override { out = in; }
    // Refuses the start while allowed is false, so one dialog can show both the refusal and the
    // start.
    bool CanStartPreview(int, int) override { return allowed; }
    bool allowed = true;
};

class PreviewBases : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        pa::testing::ResetAll();
        table.clear();
        const struct
        {
            uint32_t id;
            const char* uid;
            const char* name;
        } devices[] = {{31, "speakers", "Speakers"}, {32, "usb-dac", "USB DAC"}};
        // The table order matters: index 0 is the default device, so "speakers" becomes 1 and
        // "usb-dac" becomes 2, whatever their ids.
        for (const auto& d : devices) {
            pa::Device dev;
            dev.id = d.id;
            dev.uid = d.uid;
            dev.name = d.name;
            dev.outputChannels = 2;
            table.push_back(dev);
        }
        // Hands over a pointer to the fixture's own vector, which must stay alive until TearDown
        // passes nullptr.
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // The dialogs own players, so they go while the device table is still installed.
        resuming.reset();
        device.reset();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        ToolkitUiWithSettings::TearDown();
    }
    template <class D> void Show(D* d)
    {
        // A failed ASSERT leaves only Show, not the test that called it.
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(d, 300, 120, platform::kStyleTitled, false, nullptr));
        d->previewButtonId = kButton;
        d->PrepareAndShow(kPositionOnScreen, false);
    }
    std::string ButtonText(LWindow* w)
    {
        // The result is a std::string of its own and outlives this local buffer.
        char text[260];
        return LControl::GetText(w, kButton, text);
    }

    std::vector<pa::Device> table;
    std::unique_ptr<ResumingDialog> resuming;
    std::unique_ptr<DeviceDialog> device;
};

TEST_F(PreviewBases, StopKeepsThePositionStartPreviewResumesTheButtonStartsFromZero)
{
    // With the real-time clock the device runs without Pump, so the test has to poll with WaitFor.
    pa::testing::SetClock(pa::testing::Clock::kRealTime);
    const std::string raw = "/tmp/klangor-preview-base.f32";
    // Twenty seconds are 882,000 frames, far more than the test plays, so no stop here comes from
    // reaching the end.
    ASSERT_TRUE(
        RunSox("-n -r 44100 -c 2 -e floating-point -b 32 -t raw " + raw + " synth 20 sine 440 gain -6"));
    std::vector<float> tone = ReadRawFloats(raw);
    // The samples are already in memory, so the file can go at once.
    std::remove(raw.c_str());
    resuming = std::make_unique<ResumingDialog>();
    resuming->sound = LSoundSource(new TestBufferSource(44100, 2, tone, 0.5f));
    Show(resuming.get());
    EXPECT_EQ(ButtonText(resuming.get()), "Preview");

    resuming->OnCommand(kButton, 0);
    ASSERT_TRUE(WaitFor([&] { return resuming->player.IsPlaying(); }));
    EXPECT_EQ(ButtonText(resuming.get()), "Stop");
    // The device pulls on its own thread: about half a second in.
    ASSERT_TRUE(WaitFor([&] { return resuming->player.output.position.load() >= 22050; }));
    resuming->OnCommand(kButton, 0);
    // Recorded by the stop itself. The position was already at 22050 or more when the button was
    // pressed, so a smaller value would mean lost progress.
    const int64_t stoppedAt = resuming->resumePosition;
    EXPECT_GE(stoppedAt, 22050);
    // The player stops on its own time, and the label is compared only after it has.
    ASSERT_TRUE(WaitFor([&] { return !resuming->player.IsPlaying(); }));
    EXPECT_EQ(ButtonText(resuming.get()), "Preview");

    resuming->StartPreview();
    // Checked before waiting for the player: the label changes within StartPreview.
    EXPECT_EQ(ButtonText(resuming.get()), "Stop");
    ASSERT_TRUE(WaitFor([&] { return resuming->player.IsPlaying(); }));
    // Read once, because the device thread keeps moving it and both bounds must judge the same
    // number.
    const int64_t resumedAt = resuming->player.output.position.load();
    EXPECT_GE(resumedAt, stoppedAt);
    EXPECT_LE(resumedAt, stoppedAt + kOneBuffer) << "resumed within one buffer of the stop";

    // Stop, then the button: from the start again.
    resuming->OnCommand(kButton, 0);
    ASSERT_TRUE(WaitFor([&] { return !resuming->player.IsPlaying(); }));
    resuming->OnCommand(kButton, 0);
    ASSERT_TRUE(WaitFor([&] { return resuming->player.IsPlaying(); }));
    // A resumed start would be at 22050 or later, so a position below 8192 can only come from a
    // start at 0.
    EXPECT_LT(resuming->player.output.position.load(), kOneBuffer);

    // The timer resumes as StartPreview does.
    resuming->OnCommand(kButton, 0);
    ASSERT_TRUE(WaitFor([&] { return !resuming->player.IsPlaying(); }));
    // Taken before the timer is set, so that exactly one more stream proves the timer made one
    // start.
    const int streams = resuming->streams;
    resuming->SetTimer(1, 10);
    ASSERT_TRUE(WaitFor([&] { return resuming->streams == streams + 1 && resuming->player.IsPlaying(); }));
    EXPECT_GE(resuming->player.output.position.load(), resuming->resumePosition);

    // Closing while it plays: the stop report leaves the button alone.
    resuming->Destroy();
    // The flag is set by the time Destroy returns, so a stop report arriving later finds the
    // dialog closing.
    EXPECT_TRUE(resuming->closing);
    ASSERT_TRUE(WaitFor([&] { return !resuming->player.IsPlaying(); }));
    EXPECT_EQ(ButtonText(resuming.get()), "Stop");
}

TEST_F(PreviewBases, TheDeviceComesFromThePlayerSettings)
{
    struct Case
    {
        const char* setting;
        int32_t index;
    } cases[] = {{"[Default Sound Out]", 0},
                 {"", 0},
                 {"USB DAC", 2},
                 {"usb-dac", 2},
                 {"Speakers", 1},
                 {"No Such Device", 0},
                 {"Default Playback Device", 0}};
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Player", "Device", c.setting);
        // The function is static and reads the setting at each call, so no dialog is opened. The
        // name and the uid both match, and an unknown text gives 0.
        EXPECT_EQ(KRDevicePreviewDialog::SettingsDeviceIndex(), c.index) << c.setting;
    }
}

TEST_F(PreviewBases, TheDeviceDialogPlaysACopyOfItsListOnTheChosenDevice)
{
    // The device now moves only when Pump is called.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    WriteSettingString(kSettingsCurrentUser, "Player", "Device", "USB DAC");
    device = std::make_unique<DeviceDialog>();
    device->sound.SetFormat(44100, 2);
    device->sound.InsertSilence(0, 44100);
    Show(device.get());

    device->allowed = false;
    device->OnCommand(kButton, 0);
    // State 0 shows that the output was not started at all.
    EXPECT_EQ(device->player.output.state.load(), 0) << "the dialog refused";
    EXPECT_EQ(ButtonText(device.get()), "Preview");

    device->allowed = true;
    device->OnCommand(kButton, 0);
    // Index 2 is the second table entry, the device with id 32 whose tap is read below.
    EXPECT_EQ(device->player.output.device.deviceIndex, 2);
    EXPECT_EQ(ButtonText(device.get()), "Stop");
    // The dialog's own list changes; the copy plays on.
    device->sound.InsertSilence(0, 44100);
    // Sixteen blocks of 512 make 8192 frames. Waiting for 4096 buffered frames before each one
    // keeps the device from running dry.
    for (int done = 0; done < 8192; done += 512) {
        ASSERT_TRUE(WaitFor([&] { return device->player.output.GetBufferedFrames() >= 4096; }));
        pa::testing::Pump(512);
    }
    EXPECT_GE(pa::testing::GetTap(32).channels.at(0).size(), 8192u) << "the USB device played it";
    // An unused device may have no channels yet, so the first one is looked at only if it exists.
    EXPECT_TRUE(pa::testing::GetTap(31).channels.empty() || pa::testing::GetTap(31).channels[0].empty());
    ASSERT_NE(device->player.Source().operator->(), nullptr);
    // The dialog's list is 88,200 frames long by now, so 44,100 can only be the copy.
    EXPECT_EQ(device->player.Source()->GetLength(), 44100) << "the copy made when it started";
    device->OnCommand(kButton, 0);
    EXPECT_EQ(ButtonText(device.get()), "Preview");
}

} // namespace
