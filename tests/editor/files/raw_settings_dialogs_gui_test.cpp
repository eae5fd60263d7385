// Under X (xvfb-run): "RAW Settings" as a real GTK window, answered with the
// X test extension as a person would: the remember box ticked, a rate below
// the range typed, OK pressed. The refusal shows at the rate box while the
// creator already holds the box's state. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_format_dialogs.h"
#include "core/settings/settings_store.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class RawSettingsGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1024, 768}, 1.0);
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    // Clicks the middle (or the given fraction across) of a control and
    // waits for what the click does (`until`); a failure names `step`.
    bool ClickControl(LWindow& window, int32_t id, const std::function<bool()>& until,
                      const std::string& step, double across = 0.5)
    {
        return xtest::ClickWidget(input, Widget(window, id), across, until, step);
    }
    static GtkWidget* Widget(LWindow& window, int32_t id)
    {
        return platform::gtk::ControlWidget(LControl::Find(window.view.get(), id));
    }
    // Types over the rate box's text and waits for it to show the digits.
    void TypeRate(LWindow& panel, const std::string& digits)
    {
        GtkWidget* box = Widget(panel, kRawRateComboId);
        ASSERT_TRUE(ClickControl(
            panel, kRawRateComboId, [&] { return xtest::FocusWithin(box); }, "clicking into the rate box",
            0.3));
        input.Tap(XK_a, true);
        input.Type(digits);
        char text[260];
        EXPECT_TRUE(xtest::Await([&] {
            return LComboBox::GetText(panel.view.get(), kRawRateComboId, text) == digits;
        })) << "the rate box holds "
            << text;
    }

    xtest::Input input;
};

TEST_F(RawSettingsGui, OkWithARateBelowTheRangeIsRefusedAfterTheBoxReachedTheCreator)
{
    RawAudioSettings record = ReadRawAudioSettings(kRawAudioSection);
    bool remember = false;
    bool rememberAtRefusal = false, openAtRefusal = false;
    std::string tipText, title;
    const std::string shot = testfonts::SnapshotPath("raw_settings_gui.png");
    const std::string refusedShot = testfonts::SnapshotPath("raw_settings_refused_gui.png");

    rawdialogs::Respond<RawOpenSettingsDialog>([&](RawOpenSettingsDialog& d) {
        GtkWidget* mirror = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d.nsWindow.get());
            return mirror != nullptr;
        }));
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        title = d.nsWindow->Title();

        // Tick "Remember for next files".
        ASSERT_TRUE(ClickControl(
            d, kRawRememberId, [&] { return LButton::GetState(d.view.get(), kRawRememberId) == 1; },
            "ticking Remember", 0.1));

        // Type 5000 into the rate box, over what it shows.
        TypeRate(d.panel, "5000");
        char text[260];
        EXPECT_STREQ(LComboBox::GetText(d.panel.view.get(), kRawRateComboId, text), "5000");

        LCocoaTooltipImpl* tip = nullptr;
        EXPECT_TRUE(ClickControl(
            d, kCmdOK,
            [&] {
                tip = GetTipWindow(&d.panel.bubbleTip);
                return tip && tip->isShown();
            },
            "OK with a rate below the range"));
        tipText = tip ? tip->text() : "";
        rememberAtRefusal = remember;
        openAtRefusal = d.IsAlive();
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(refusedShot.c_str()));
        ASSERT_TRUE(ClickControl(
            d, kCmdCancel, [&] { return d.closing; }, "Cancel after the refusal"));
    });
    EXPECT_FALSE(RunRawOpenSettingsDialog(nullptr, &record, kRawAudioSection, false, &remember));
    EXPECT_EQ(title, "RAW Settings");
    EXPECT_EQ(tipText, "Please select a sample rate between 6000 and 196000.");
    EXPECT_TRUE(rememberAtRefusal) << "the creator's bool is set before the refusal";
    EXPECT_TRUE(openAtRefusal);
    EXPECT_TRUE(remember) << "Cancel leaves it";
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kRawAudioSection, "SampleRate", "<none>", stored);
    EXPECT_STREQ(stored, "<none>");
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_GT(std::filesystem::file_size(refusedShot), 1000u);
}

// The save-format dispatch shows the VOX form and an empty format window
// as real windows; OK pressed through X stores the VOX choice.
TEST_F(RawSettingsGui, SaveFormatWindowsShowAndConfirm)
{
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    struct Case
    {
        const char* extension;
        const char* title;
        const char* shot;
    } cases[] = {{".vox", "VOX Encoder Options", "vox_encoder_options_gui.png"},
                 {".amr", "AMR Encoder Options", "amr_encoder_options_gui.png"}};
    for (const Case& c : cases) {
        std::string title;
        const std::string shot = testfonts::SnapshotPath(c.shot);
        rawdialogs::Respond<LLayoutWindow>([&](LLayoutWindow& d) {
            GtkWidget* mirror = nullptr;
            ASSERT_TRUE(xtest::Await([&] {
                platform::gtk::Sync();
                mirror = platform::gtk::WindowWidget(d.nsWindow.get());
                return mirror != nullptr;
            }));
            ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
            gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
            EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
            title = d.nsWindow->Title();
            if (auto* raw = dynamic_cast<RawAudioSettingsDialog*>(&d)) {
                // A user's choice: 8-bit unsigned at 11025 Hz.
                LPullDownList::SetSelectedIndex(raw->panel.view.get(), kRawFormatListId, 4);
                TypeRate(raw->panel, "11025");
            }
            platform::gtk::Sync();
            EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
            ASSERT_TRUE(ClickControl(
                d, kCmdOK, [&] { return d.closing; }, std::string("OK in ") + c.title));
        });
        SaveFormatOptionsRequest request;
        request.okLabel = "Save";
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(c.extension, "", nullptr, 44100, 1, true, request)) << c.extension;
        EXPECT_EQ(title, c.title);
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    }
    RawAudioSettings stored = ReadRawAudioSettings(kVoxAudioSection);
    EXPECT_EQ(stored.codec, 4);
    EXPECT_EQ(stored.sampleRate, 11025);
    EXPECT_FALSE(stored.matchSourceSampleRate);
}

} // namespace
