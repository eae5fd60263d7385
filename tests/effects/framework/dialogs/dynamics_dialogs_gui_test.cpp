// Under X (xvfb-run): the Peak Limiter and Amplify dialogs show as GTK
// windows (photographed into the build folder), and a real click on
// "Amplify Channels Separately" switches Amplify to its channel rows.

#include "effects/framework/dialogs/amplify_dialog.h"
#include "effects/framework/dialogs/peak_limiter_dialog.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// One second of a 330 Hz tone at 0.7 of full scale. The samples are interleaved, and dividing the
// index by the channel count gives the frame, so all channels carry the same wave: in stereo,
// samples 0 and 1 both belong to frame 0.
LSoundSource Sine(int channels)
{
    std::vector<float> s(size_t(44100) * channels);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.7 * std::sin(2 * M_PI * 330.0 * double(i / size_t(channels)) / 44100.0));
    return LSoundSource(new TestBufferSource(44100, uint8_t(channels), s, 1.0f));
}

// Starts the GTK backend for each test and takes it down again. The dialogs edit the percent and
// settings members through pointers, so a test can watch the effect of a click there without
// asking the window.
class DynamicsDialogsGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUiWithSettings::SetUp();
        platform::headless::SetScreens({1024, 768}, 1.0);
        // Without a display the test is skipped, not failed. TearDown still runs after a skip,
        // which is why it asks whether the backend is running.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        // The dialogs are destroyed while the backend is still running, so their GTK windows can
        // be removed before it stops.
        amplify.reset();
        limiter.reset();
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        // Posts left over from closing are run before the base class takes its part of the setup
        // away.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUiWithSettings::TearDown();
    }
    // Returns once the window is mapped and drawn. A failed assertion leaves only this function,
    // so callers check HasFatalFailure before they go on.
    void Show(LWindow* w, int width, int height)
    {
        // The theme is fixed before the window is created, which keeps the photographs independent
        // of the desktop's setting.
        w->darkTheme = false;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(w, width, height, platform::kStyleTitled, false, nullptr));
        w->PrepareAndShow(kPositionOnScreen, true);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
    }
    // Clicks 8 pixels in from the control's left edge (a radio's button) and
    // waits for what the click does.
    bool ClickControl(LWindow* w, int32_t id, const std::function<bool()>& until, const std::string& step)
    {
        GtkWidget* widget = platform::gtk::ControlWidget(LControl::Find(w->view.get(), id));
        const int width = widget ? gtk_widget_get_allocated_width(widget) : 0;
        // The click position is a fraction of the width: 8 pixels in a 200 pixel control are 0.04.
        // Controls narrower than 16 pixels, and those without a known width, are clicked in the
        // middle.
        return xtest::ClickWidget(input, widget, width > 0 ? std::min(0.5, 8.0 / width) : 0.5, until, step);
    }

    xtest::Input input;
    // These are declared before the dialogs that point to them, so they outlive the dialogs on
    // destruction as well.
    float percent = 70.8f;
    AmplifySettings settings;
    std::unique_ptr<PeakLimiterDialog> limiter;
    std::unique_ptr<AmplifyDialog> amplify;
};

TEST_F(DynamicsDialogsGui, PeakLimiterShowsItsTwoRows)
{
    limiter = std::make_unique<PeakLimiterDialog>(Sine(2), Sine(2), nullptr, &percent);
    Show(limiter.get(), 420, 150);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("peak_limiter_dialog_gui.png").c_str()));
    EXPECT_NE(platform::gtk::ControlWidget(LControl::Find(limiter->view.get(), kPeakPercentEditId + 1)), nullptr)
        << "the edit's text field";
    LdB<signed char> level;
    LDBEdit::GetValue(&level, limiter->view.get(), kPeakDbEditId);
    // 70.8 percent is 20 * log10(0.708), about -3.0 dB, so the decibel edit must agree with the
    // percentage passed in.
    EXPECT_EQ(level.value, -3);
}

TEST_F(DynamicsDialogsGui, AClickOnSeparateChannelsEnablesTheRows)
{
    settings.perChannel.channelCount = 2;
    settings.joint.gain = 1.5f;
    amplify = std::make_unique<AmplifyDialog>(Sine(2), Sine(2), nullptr, &settings);
    Show(amplify.get(), 560, 300);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("amplify_dialog_gui_joint.png").c_str()));
    // The row is looked up once and checked again after the click, so the switch must enable the
    // existing control instead of replacing it.
    platform::View* row = LControl::Find(amplify->channelPanel.view.get(), kAmplifyChannelEditFirst + 1);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->IsEnabled());

    // The wait watches the caller's settings, which shows that the click reached the data and not
    // just the look of the button.
    ASSERT_TRUE(ClickControl(
        amplify.get(), kAmplifySeparateRadioId, [&] { return settings.separate == 1; },
        "choosing Separate channels"));
    // The settings can change before the window is repainted; without this wait the second
    // photograph could still show the joint state.
    ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(amplify->nsWindow.get())));
    EXPECT_TRUE(row->IsEnabled());
    EXPECT_EQ(LButton::GetState(amplify->view.get(), kAmplifyJointRadioId), 0);
    platform::gtk::Sync();
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("amplify_dialog_gui_separate.png").c_str()));
}

} // namespace
