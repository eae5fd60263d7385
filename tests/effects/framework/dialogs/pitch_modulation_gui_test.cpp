// Under X (xvfb-run), photographed into the build folder:
// - Key Change opened on a detected key: a real click on "Change Pitch
//   Percent" enables the percentage and disables the key lists;
// - Pitch Change: a click on the semitone slider moves the percentage and
//   the target key;
// - Distortion: its rows, and a typed degree that reaches the object on OK.

#include "effects/framework/dialogs/modulation_dialogs.h"
#include "effects/framework/dialogs/pitch_change_dialog.h"

#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class PitchModulationGui : public fwtest::EffectDialogGui
{
protected:
    PitchModulationGui() : EffectDialogGui("pitchmod-gui") {}
    // Types into a slider row's number field, then leaves it with Tab.
    void TypeInto(LWindow* row, const char* text)
    {
        GtkWidget* field = platform::gtk::ControlWidget(LControl::Find(row->view.get(), kSliderPanelText));
        ASSERT_NE(field, nullptr);
        const int width = gtk_widget_get_allocated_width(field);
        ASSERT_TRUE(xtest::ClickWidget(
            input, field, width > 0 ? std::min(0.5, 10.0 / width) : 0.5,
            [&] { return xtest::FocusWithin(field); }, "clicking into the field"));
        input.Tap(XK_End);
        for (int i = 0; i < 10; ++i)
            input.Tap(XK_BackSpace);
        input.Type(text);
        input.Tap(XK_Tab);
    }
};

TEST_F(PitchModulationGui, KeyChangeARealClickOnPercentChangesTheMode)
{
    double value = 100.0;
    Show(std::make_unique<PitchChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &value, false,
                                             "D# Minor (Natural)"),
         kPitchChangeWidthUnits, kPitchChangeHeightUnits, "key_change_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<PitchChangeDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Key Change");
    EXPECT_TRUE(Enabled(kPitchChangeTargetListId));
    ASSERT_TRUE(ClickControl(
        kPitchChangePercentRadioId, [&] { return !Enabled(kPitchChangeTargetListId); },
        "clicking Pitch Change Percent Radio"));
    EXPECT_FALSE(Enabled(kPitchChangeDetectedListId));
    platform::View* slider = LControl::Find(d->percentWindow.view.get(), kSliderPanelSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsEnabled());
    EXPECT_FALSE(LControl::Find(d->semitoneWindow.view.get(), kSliderPanelSlider)->IsEnabled());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("key_change_dialog_gui_percent.png").c_str()));
    // The percentage row, made disabled in key mode, takes a real click now.
    GtkWidget* scale = platform::gtk::ControlWidget(slider);
    ASSERT_NE(scale, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(scale, &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(scale) * 9 / 10, y + gtk_widget_get_allocated_height(scale) / 2);
    ASSERT_TRUE(xtest::Await([&] { return d->Percent() > 150.0; })) << d->Percent();
}

TEST_F(PitchModulationGui, PitchChangeSemitoneSliderClick)
{
    double value = 100.0;
    Show(std::make_unique<PitchChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &value, true,
                                             "C Major"),
         kPitchChangeWidthUnits, kPitchChangeHeightUnits, "pitch_change_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<PitchChangeDialog*>(dialog.get());
    GtkWidget* scale =
        platform::gtk::ControlWidget(LControl::Find(d->semitoneWindow.view.get(), kSliderPanelSlider));
    ASSERT_NE(scale, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(scale, &x, &y));
    input.Click(x + gtk_widget_get_allocated_width(scale) * 9 / 10, y + gtk_widget_get_allocated_height(scale) / 2);
    ASSERT_TRUE(xtest::Await([&] { return d->semitoneWindow.GetValueDouble() > 5.0; }));
    // The percent and the target list follow the slider as its change is handled.
    double s = 0;
    xtest::Await([&] {
        s = d->semitoneWindow.GetValueDouble();
        return std::abs(d->Percent() - std::round(100 * std::exp2(s / 12) * 1000) / 1000) < 1e-9 &&
               LPullDownList::GetSelectedIndex(d->view.get(), kPitchChangeTargetListId) ==
                   std::min(24, int(s) + 12);
    });
    EXPECT_NEAR(d->Percent(), std::round(100 * std::exp2(s / 12) * 1000) / 1000, 1e-9) << s;
    EXPECT_EQ(LPullDownList::GetSelectedIndex(d->view.get(), kPitchChangeTargetListId), std::min(24, int(s) + 12)) << s;
}

TEST_F(PitchModulationGui, DistortionRowsAndATypedDegree)
{
    DistortionProcess distortion;
    Show(std::make_unique<DistortionDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &distortion),
         kDistortionFamily.widthUnits, kDistortionFamily.heightUnits, "distortion_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<DistortionDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Distortion");
    TypeInto(d->integers[0].get(), "70");
    ASSERT_TRUE(xtest::Await([&] { return d->Value(0) == 70.0; }));
    EXPECT_EQ(distortion.degree, 0.5) << "not before OK";
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(distortion.degree, 0.7);
    EXPECT_NEAR(distortion.level, 0.1, 1e-6);
}

// A silent top line shows the dB edit's silence mark, not -32 dB.
TEST_F(PitchModulationGui, DistortionSilentLevelShowsTheSilenceMark)
{
    DistortionProcess distortion;
    distortion.level = 0.0f;
    Show(std::make_unique<DistortionDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &distortion),
         kDistortionFamily.widthUnits, kDistortionFamily.heightUnits, "distortion_dialog_gui_silent.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<DistortionDialog*>(dialog.get());
    EXPECT_EQ(d->Value(1), -127.0);
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(distortion.level, 0.0f) << "still silent";
}

} // namespace
