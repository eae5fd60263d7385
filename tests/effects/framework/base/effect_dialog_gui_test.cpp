// Under X (xvfb-run): the effect dialog frame over a small gain effect shows
// as GTK widgets with its preview row (photographed into the build folder),
// and a real click on Play starts the preview on the null device and a
// second one stops it.

#include "effects/framework/base/effect_dialog.h"

#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace pa = platform::audio;

namespace {

// Stands in for a real effect: it pulls from its input on demand and scales the samples in place,
// without a buffer of its own.
class GainSource : public LSoundFilterSource
{
public:
    GainSource(const LSoundSource& input, float gain) : LSoundFilterSource(input), gain_(gain) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        Input()->Read(buffer, frames);
        // The buffer is interleaved, so the loop covers frames times channels: 100 stereo frames
        // are 200 samples.
        for (LSoundTime i = 0; i < frames * GetChannels(); ++i)
            buffer[i] *= gain_;
    }

private:
    float gain_;
};

LSoundSource Sine()
{
    // Three seconds of mono are 132300 samples, so f counts frames as well as samples. The linear
    // fade takes the peak from 0.8 to about 0.4 halfway and almost 0 at the end, which gives the
    // preview a shape that changes along its width.
    std::vector<float> s(static_cast<size_t>(3 * 44100));
    for (size_t f = 0; f < s.size(); ++f)
        s[f] = float(0.8 * std::sin(2 * M_PI * 440.0 * double(f) / 44100.0) *
                     (1.0 - double(f) / double(s.size())));
    return LSoundSource(new TestBufferSource(44100, 1, s, kPeakBoundPcm));
}

// The least a concrete dialog needs: it supplies the preview stream, adds no controls of its own
// and counts the finished previews. The player is borrowed and has to outlive the dialog.
struct GainDialog : KREffectDialog
{
    explicit GainDialog(LSoundPlayer* player) : KREffectDialog(Sine(), Sine(), player, "Gain", true) {}
    ~GainDialog() override
    {
        // The window is closed here, while the overrides of this class can still be reached; once
        // the base destructor runs, virtual calls no longer arrive in GainDialog. The check covers
        // a dialog whose window was never created or is already gone.
        if (IsAlive())
            DestroyWindow();
    }
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override
    {
        // input is dereferenced, so it must not be null. At a gain of 0.5 the sine's peak of 0.8
        // becomes 0.4.
        out = LSoundSource(new GainSource(*input, 0.5f));
    }
    void BuildControls() override {}
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        // The comparison adds 1 or 0. The message is still passed on, since the base class has its
        // own work to do with it.
        reports += id == kEffectPreviewDoneMessage;
        KREffectDialog::OnMessage(id, p1, p2);
    }
    int reports = 0;
};

class EffectDialogGui : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        // GoogleTest runs TearDown even after a skip or a failed assertion in SetUp, which is why
        // TearDown asks whether GTK is running before it stops it.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table = {d};
        // The device layer is given a pointer to this member, so TearDown takes it back before the
        // fixture is destroyed.
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // The dialog goes first, while GTK is still running and its widgets can be taken down.
        dialog.reset();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        // Calls still queued are run now, so that none is left to fire during a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    // Clicks the middle of the control and waits for what the click does.
    bool ClickControl(int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        return xtest::ClickWidget(input, platform::gtk::ControlWidget(LControl::Find(dialog->view.get(), id)),
                                  0.5, until, step);
    }

    std::vector<pa::Device> table;
    LSoundPlayer player;
    std::unique_ptr<GainDialog> dialog;
    xtest::Input input;
};

TEST_F(EffectDialogGui, PreviewRowShowsAndPlayClicksStartAndStopThePreview)
{
    dialog = std::make_unique<GainDialog>(&player);
    dialog->darkTheme = false;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), 560, 220, platform::kStyleTitled, false, nullptr));
    dialog->PrepareAndShow(kPositionOnScreen, true);
    platform::gtk::Sync();
    GtkWidget* mirror = platform::gtk::WindowWidget(dialog->nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    // Mapping the window and rendering the preview both finish at some later time, so the test
    // waits for both; a screenshot taken earlier could lack the waveform. The count must be
    // exactly 1, so a preview rendered twice before the window is mapped would not pass.
    ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror) && dialog->reports == 1; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("effect_dialog_gui.png").c_str()));
    EXPECT_EQ(dialog->PreviewView().ColumnsDone(), dialog->PreviewView().width);

    ASSERT_TRUE(ClickControl(
        kEffectPlayButtonId, [&] { return player.IsPlaying(); }, "Play starting the preview"));
    EXPECT_EQ(KREffectDialog::ButtonImage(dialog.get(), kEffectPlayButtonId), 415);
    // Device 30 is the one in the fixture's table. Waiting for more than five callbacks proves
    // that audio reaches it, and lets the preview move on so that the position remembered after
    // Stop can be above 0.
    ASSERT_TRUE(xtest::Await([&] { return pa::testing::GetTap(30).callbacks > 5; }));
    ASSERT_TRUE(ClickControl(
        kEffectPlayButtonId, [&] { return !player.IsPlaying(); }, "Play again stopping the preview"));
    EXPECT_GT(dialog->playPosition, 0) << "Stop remembers where the preview was";
    // The button shows image 415 while the preview plays and must be back at 413 once it has
    // stopped.
    EXPECT_EQ(KREffectDialog::ButtonImage(dialog.get(), kEffectPlayButtonId), 413);
}

} // namespace
