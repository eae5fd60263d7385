// Under X (xvfb-run): the Auto Gain Control, high-pass, low-pass and
// band-pass dialogs show as GTK windows at the sizes their launchers give
// (photographed into the build folder); a real click on "Apply Dynamic Range
// Compression" disables the compression rows, and a real click on "Restore
// Defaults" brings back the default values.

#include "effects/framework/dialogs/auto_gain_dialog.h"
#include "effects/framework/dialogs/filter_dialogs.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// The dialogs take the addresses of these values, so they sit in the fixture and outlast each
// Show. The open dialog is held in the base's dialog member.
class FilterDialogsGui : public fwtest::EffectDialogGui
{
protected:
    FilterDialogsGui() : EffectDialogGui("filtergui") {}
    AgcSettings agc;
    int32_t highPass = 200;
    LowPassProcess lowPass;
    int32_t bottom = 0, top = 0;
    int64_t sections = 0;
};

TEST_F(FilterDialogsGui, AutoGainControlCheckBoxAndRestoreDefaultsByRealClicks)
{
    // Both values differ from the defaults checked at the end (450 and -8), so those checks pass
    // only if the restore click wrote them.
    agc.lowCut = 320;
    agc.agcMin = LdB<signed char>(-3);
    Show(std::make_unique<AutoGainControlDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &agc),
         kAutoGainDialogWidthUnits, kAutoGainDialogHeightUnits, "auto_gain_dialog_gui.png");
    // A fatal assertion inside a helper returns from that helper alone, so the test must ask for
    // it here before it uses dialog.
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<AutoGainControlDialog*>(dialog.get());
    ASSERT_TRUE(Enabled(kAgcThresholdId));

    // The threshold row was enabled a line earlier, so seeing it disabled proves that the click
    // reached the dialog.
    ASSERT_TRUE(ClickControl(
        kAgcCompressionId, [&] { return !Enabled(kAgcThresholdId); }, "clicking Agc Compression"));
    EXPECT_FALSE(Enabled(kAgcRatioId));
    EXPECT_FALSE(Enabled(kAgcLimitId));
    EXPECT_FALSE(d->IsWaveformStale()) << "the check box alone computes nothing again";
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("auto_gain_dialog_gui_off.png").c_str()));

    // The low cut goes from 320 to 450, which makes it a usable sign that the restore has run.
    ASSERT_TRUE(ClickControl(
        kAgcRestoreButtonId, [&] { return d->lowCutWindow.GetValue() == 450; }, "clicking Agc Restore Button",
        20));
    LdB<signed char> level;
    LDBEdit::GetValue(&level, d->view.get(), kAgcMaxAttenuationId);
    EXPECT_EQ(level.value, -8);
    // Compression was still switched off by the first click, so an enabled row means that the
    // restore also turned the check box back on.
    EXPECT_TRUE(Enabled(kAgcThresholdId));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(d->view.get(), kPresetRowComboId), 1);
}

TEST_F(FilterDialogsGui, FilterDialogsShowTheirRows)
{
    // Each dialog is built by a function, not stored ready-made, so that only one exists at a time
    // and its values are set just before it opens.
    struct Case
    {
        std::function<std::unique_ptr<KREffectDialog>()> make;
        float height;
        const char* shot;
        int32_t combo;
        int rows;
    } cases[] = {
        {[&] {
             return std::make_unique<HighPassDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr,
                                                     kHighPassDialogTitle, &highPass);
         },
         kFrequencyDialogHeightUnits, "high_pass_dialog_gui.png", kHighPassPresetComboId, 5},
        {[&] {
             // The frequency is set before construction because the dialog picks its opening row
             // from it.
             lowPass.frequency = 3400;
             return std::make_unique<LowPassDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr,
                                                    kLowPassDialogTitle, &lowPass);
         },
         kFrequencyDialogHeightUnits, "low_pass_dialog_gui.png", kLowPassPresetComboId, 11},
        {[&] {
             // The four rows are the heading and three bands; unlike the high-pass list, this one
             // has no rows for saving or deleting presets.
             return std::make_unique<BandPassDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr,
                                                     kBandPassDialogTitle, &bottom, &top, &sections);
         },
         kBandPassDialogHeightUnits, "band_pass_dialog_gui.png", kBandPassPresetComboId, 4},
    };
    for (const Case& c : cases) {
        Show(c.make(), kFilterDialogWidthUnits, c.height, c.shot);
        ASSERT_FALSE(HasFatalFailure()) << c.shot;
        EXPECT_NE(platform::gtk::ControlWidget(LControl::Find(dialog->view.get(), c.combo)), nullptr) << c.shot;
        EXPECT_EQ(LPullDownList::GetItemCount(dialog->view.get(), c.combo), c.rows) << c.shot;
        // The window must be gone before the next turn, since Show uses the same dialog member
        // again.
        ASSERT_TRUE(Close()) << c.shot << ": the dialog's window stayed";
    }
}

} // namespace
