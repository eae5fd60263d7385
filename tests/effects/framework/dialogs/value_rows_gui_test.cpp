// Under X (xvfb-run): the dialogs whose rows hold native value edits, as GTK
// windows at their own sizes, at the theme's font and at 1.5 times it. No
// two native controls meet and each lies inside its window: a row is as
// tall as the tallest native control in it at that font.

#include "effects/framework/dialogs/pitch_change_dialog.h"
#include "effects/framework/dialogs/speed_pitch_dialogs.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "effects/framework/dialogs/voice_change_dialogs.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/screen_rules.h"
#include "tests/theme_font_scale.h"

#include <functional>
#include <memory>
#include <string>

namespace {

class ValueRowsGui : public fwtest::EffectDialogGui
{
protected:
    ValueRowsGui() : EffectDialogGui("valuerows-gui") {}
    void TearDown() override
    {
        EffectDialogGui::TearDown();
        if (GtkSettings* settings = gtk_settings_get_default())
            gtk_settings_reset_property(gtk_settings_get_default(), "gtk-font-name");
    }
    // The dialog at the size its character units give, its character cell
    // `scale` times the program's own, as at a font that many times larger.
    void ShowScaled(std::unique_ptr<LLayoutWindow> d, float widthUnits, float heightUnits, float scale,
                    const char* shot)
    {
        dialog = std::move(d);
        LWindow* w = dialog.get();
        w->darkTheme = false;
        const float cw = w->charWidthPixels * scale, ch = w->charHeightPixels * scale;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(w, int(widthUnits * cw + 0.5f), int(heightUnits * ch + 0.5f),
                                                  platform::kStyleTitled, false, nullptr));
        w->charWidthPixels = cw;
        w->charHeightPixels = ch;
        w->PrepareAndShow(kPositionOnScreen, true);
        platform::gtk::Sync();
        GtkWidget* mirror = platform::gtk::WindowWidget(w->nsWindow.get());
        ASSERT_NE(mirror, nullptr);
        ASSERT_TRUE(xtest::Await([&] { return gtk_widget_get_mapped(mirror); }));
        ASSERT_TRUE(xtest::AwaitRedrawn(mirror)) << "the dialog drawn after mapping";
        ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath(shot).c_str()));
    }
};

struct Case
{
    const char* name;
    float width, height;
    std::function<std::unique_ptr<LLayoutWindow>()> make;
};

TEST_F(ValueRowsGui, NoNativeControlsMeetAtTwoFontSizes)
{
    double speed = 100, pitch = 100;
    ReduceVocalsSettings vocals;
    vocals.mode = 0; // the parametric rows, Pan Width above Vocal Level
    const Case cases[] = {
        {"speed_change", kSpeedChangeWidthUnits, kSpeedChangeHeightUnits,
         [&] {
             return std::make_unique<SpeedChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &speed, true);
         }},
        {"reduce_vocals", kReduceVocalsWidthUnits, kReduceVocalsHeightUnits,
         [&] {
             return std::make_unique<ReduceVocalsDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &vocals,
                                                         false);
         }},
        {"voice_change", kVoiceChangeWidthUnits, kVoiceChangeHeightUnits,
         [&] { return std::make_unique<VoiceChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr); }},
        {"pitch_change", kPitchChangeWidthUnits, kPitchChangeHeightUnits,
         [&] {
             return std::make_unique<PitchChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &pitch, true,
                                                        "");
         }},
    };
    const double size = testfonts::ThemeFontSize();
    ASSERT_GT(size, 0);
    for (double scale : {1.0, 1.5}) {
        const std::string scaled = testfonts::SetScaledThemeFont(size, scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + scaled);
            const std::string shot = std::string(c.name) + "_rows_" + (scale == 1 ? "1x" : "1.5x") + ".png";
            ShowScaled(c.make(), c.width, c.height, float(scale), shot.c_str());
            ASSERT_FALSE(HasFatalFailure());
            screenrules::Box window;
            ASSERT_TRUE(screenrules::WidgetBox(platform::gtk::WindowWidget(dialog->nsWindow.get()), &window));
            const auto controls = screenrules::NativeControls(dialog->view.get());
            EXPECT_GT(controls.size(), 3u);
            for (const std::string& fault : screenrules::LayoutFaults(controls, window))
                ADD_FAILURE() << fault;
            dialog->OnCommand(kCmdCancel, 0);
            dialog.reset();
        }
    }
}

} // namespace
