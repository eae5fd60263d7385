// The Echo dialog without a display, in a temporary settings store: opened
// with its title and size over the caller's echo object, the two windows
// writing into the object (the time held in its window's range at once),
// factory presets, "Select Preset" restoring the opening values, a user
// preset's "EchoTime" and "EchoGain", and "Cave" chosen while the preview
// plays on the null device heard in place without a stop.

#include "effects/framework/dialogs/echo_dialog.h"

#include "core/settings/settings_store.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

constexpr int32_t kRate = 44100;
constexpr uint32_t kDevice = 33;

// Opens the dialog over the fixture's echo object, with one mono output on the null device. Each
// test changes a control through Slide or Choose and then expects the object to hold the new
// values at once, without an OK.
class EchoDialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        ASSERT_TRUE(config.Enter("echo"));
        pa::testing::ResetAll();
        pa::Device d;
        d.id = kDevice;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 1;
        // The audio layer is given a pointer to this table, so the table is a member and is
        // withdrawn in TearDown before it is destroyed.
        table = {d};
        pa::testing::SetDeviceTable(&table);
        // Answers any alert at once with its first button, so a test without a user cannot wait
        // for ever.
        platform::SetAlertPresenter([](platform::Alert& a) { a.Respond(platform::kAlertFirstButton); });
    }
    void TearDown() override
    {
        // The dialog goes first, while the device table and the settings it may use are still
        // there. Events and posts left behind run before the temporary store is left.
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
    // Silence with a single sample of 0.8 every half second, at frames 0, 22050 and so on, which
    // gives an echo separate clicks to repeat.
    static LSoundSource Source(int64_t frames)
    {
        std::vector<float> s(size_t(frames), 0.0f);
        for (int64_t f = 0; f < frames; f += kRate / 2)
            s[size_t(f)] = 0.8f;
        return LSoundSource(new TestBufferSource(kRate, 1, s, kPeakBoundPcm));
    }
    // Without a player the dialog opens with no preview. A second call replaces the dialog but
    // keeps the echo object, so values carry over from one opening to the next.
    EchoDialog* Open(LSoundPlayer* player = nullptr, int64_t frames = kRate)
    {
        dialog = std::make_unique<EchoDialog>(Source(frames), Source(frames), player, &echo);
        const int w = int(kEchoDialogWidthUnits * dialog->charWidthPixels + 0.5f);
        const int h = int(kEchoDialogHeightUnits * dialog->charHeightPixels + 0.5f);
        EXPECT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), w, h,
                                                  platform::kStyleTitled | platform::kStyleClosable, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
        return dialog.get();
    }
    // Sets the row and then sends the preset command by hand, since the dialog applies a preset
    // when that command arrives.
    void Choose(int row)
    {
        LPullDownList::SetSelectedIndex(dialog->view.get(), kEchoPresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }
    // Does the same for a slider window: the new value reaches the echo object through the command
    // with the window's id.
    void Slide(KRSliderEditDialog& w, int32_t v, int32_t id)
    {
        w.SetValue(v);
        dialog->OnCommand(id, 0);
    }

    fwtest::ConfigSandbox config;
    std::vector<pa::Device> table;
    EchoProcess echo;
    std::unique_ptr<EchoDialog> dialog;
};

TEST_F(EchoDialogTest, OpeningBringsTheObjectIntoTheWindowsRanges)
{
    // The cases show the ranges: the time is held within 10 to 2999 and the gain within 1 to 99. A
    // time of 5 becomes 10 and a gain of 120 becomes 99, while values inside pass unchanged.
    struct Case
    {
        int64_t time;
        int32_t gain;
        int64_t heldTime;
        int32_t heldGain;
    } cases[] = {{4000, 50, 2999, 50}, {5, 0, 10, 1}, {400, 120, 400, 99}, {1000, 50, 1000, 50}};
    for (const Case& c : cases) {
        echo.time = c.time;
        echo.gain = c.gain;
        EchoDialog* d = Open();
        EXPECT_EQ(d->nsWindow->Title(), "Echo");
        EXPECT_EQ(d->timeWindow.GetValue(), int32_t(c.heldTime)) << c.time;
        EXPECT_EQ(echo.time, c.heldTime) << c.time;
        EXPECT_EQ(echo.gain, c.heldGain) << c.gain;
        // The opening time is taken before the range is applied: for 4000 it stays 4000, although
        // the window and the object hold 2999.
        EXPECT_EQ(d->openingTime, int32_t(c.time)) << "the opening values are the object's";
        d->DestroyWindow();
        dialog.reset();
    }
    int w = 0, h = 0;
    Open()->GetSize(&w, &h);
    EXPECT_EQ(w, int(62.5f * dialog->charWidthPixels + 0.5f));
}

TEST_F(EchoDialogTest, PresetsAndSelectPresetSetBothWindowsAndTheObject)
{
    echo.time = 600;
    echo.gain = 30;
    EchoDialog* d = Open();
    ASSERT_GE(LPullDownList::GetItemCount(d->view.get(), kEchoPresetComboId), 6);
    char text[260];
    EXPECT_STREQ(LPullDownList::GetItemText(d->view.get(), kEchoPresetComboId, 2, text), "Cave");

    // Row 0 is "Select Preset", which has no values of its own and brings back the 600 and 30 the
    // object had on opening. It comes last, after three presets have replaced them.
    struct Case
    {
        int row;
        int64_t time;
        int32_t gain;
    } cases[] = {{1, 50, 10}, {2, 400, 40}, {3, 750, 75}, {0, 600, 30}};
    for (const Case& c : cases) {
        // Both windows are moved to values that no case expects, so a row that changes nothing
        // cannot pass.
        Slide(d->timeWindow, 2000, kEchoTimeId);
        Slide(d->gainWindow, 90, kEchoGainId);
        EXPECT_EQ(echo.time, 2000);
        EXPECT_EQ(echo.gain, 90);
        Choose(c.row);
        EXPECT_EQ(echo.time, c.time) << c.row;
        EXPECT_EQ(echo.gain, c.gain) << c.row;
        EXPECT_EQ(d->timeWindow.GetValue(), int32_t(c.time)) << c.row;
        EXPECT_EQ(d->gainWindow.GetValue(), c.gain) << c.row;
    }
}

TEST_F(EchoDialogTest, AUserPresetKeepsEchoTimeAndEchoGain)
{
    EchoDialog* d = Open();
    Slide(d->timeWindow, 1234, kEchoTimeId);
    Slide(d->gainWindow, 66, kEchoGainId);
    // The values are written under the current name, so it is set first. Its blanks and ampersand
    // must lead the writer, MakePresetKey and the reader to the same key.
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Hall & Stairs");
    d->WritePresetValues();
    char key[260];
    d->MakePresetKey(key, "Hall & Stairs");
    EXPECT_EQ(ReadSettingInt(key, "EchoTime", -1), 1234);
    EXPECT_EQ(ReadSettingInt(key, "EchoGain", -1), 66);

    // Moves both values away from the stored ones, so that reading the preset has a visible
    // effect.
    Slide(d->timeWindow, 100, kEchoTimeId);
    Slide(d->gainWindow, 5, kEchoGainId);
    d->ReadPresetValues("Hall & Stairs");
    EXPECT_EQ(echo.time, 1234);
    EXPECT_EQ(echo.gain, 66);
    // A preset without values keeps the current ones.
    d->ReadPresetValues("Nothing Stored");
    EXPECT_EQ(echo.time, 1234);
    EXPECT_EQ(echo.gain, 66);
}

TEST_F(EchoDialogTest, CaveWhilePlayingIsHeardInPlaceWithoutStopping)
{
    // With the manual clock the device takes frames only when Pump is called, so the test decides
    // how much is played and does not depend on real time.
    pa::testing::SetClock(pa::testing::Clock::kManual);
    LSoundPlayer player;
    // Four seconds of sound leave plenty after the two half seconds played below, so the preview
    // cannot reach its end during the test.
    EchoDialog* d = Open(&player, 4 * kRate);
    d->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    auto play = [&](int64_t frames) {
        // Plays in blocks of 512, rounded up: 22050 frames take 44 blocks, or 22528 frames.
        // Waiting for 16384 buffered frames before each block means a slow filling thread cannot
        // cause an underrun by itself.
        for (int64_t done = 0; done < frames; done += 512) {
            ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 16384; }));
            pa::testing::Pump(512);
        }
    };
    play(kRate / 2);
    // The source from before the preset is kept for comparison: a different one afterwards, with
    // the player still running, means the stream was exchanged during playback.
    const LSoundSource before = player.Source();
    Choose(2);
    EXPECT_EQ(echo.time, 400);
    EXPECT_EQ(echo.gain, 40);
    EXPECT_TRUE(player.IsPlaying()) << "no stop";
    EXPECT_NE(player.Source().Get(), before.Get()) << "the new stream plays in place";
    play(kRate / 2);
    // The count covers both halves of the playback, so it includes the moment at which the streams
    // changed.
    EXPECT_EQ(pa::testing::GetTap(kDevice).underruns, 0u) << "no gap";
    // Closing the window must end the preview by itself; the test sends no stop, and the local
    // player still exists to be asked.
    d->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
