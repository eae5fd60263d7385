// The vocal, reverb and anonymous dialogs as GTK windows under X at their
// launchers' sizes, photographed: a real click on the channel subtraction
// method enables its controls and shows the stereo hint; a real click on the
// parametric method enables the sliders and the dB edit.

#include "effects/framework/dialogs/anonymous_voice_dialog.h"
#include "effects/framework/dialogs/reduce_reverb_dialog.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"

#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/controls/tooltip.h"

#include <gtest/gtest.h>

namespace {

// Gives the shared GUI fixture its own name; windows, clicks and redraw waits come from the base.
class VocalVoiceDialogsGui : public fwtest::EffectDialogGui
{
protected:
    VocalVoiceDialogsGui() : EffectDialogGui("vocal-voice-gui") {}
};

// Walks one dialog from AI removal to subtraction and on to parametric reduction, checking after
// each click which controls are enabled.
TEST_F(VocalVoiceDialogsGui, ReduceVocalsMethodsFollowRealClicks)
{
    ReduceVocalsSettings settings; // AI removal
    // The fixture takes ownership in Show; the raw pointer stays only to read the method and the
    // tip while the dialog is open.
    auto* d = new ReduceVocalsDialog(fwtest::Sine330(), fwtest::Sine330(), nullptr, &settings, true);
    Show(std::unique_ptr<LLayoutWindow>(d), kReduceVocalsWidthUnits, kReduceVocalsHeightUnits,
         "reduce_vocals_ai.png");
    EXPECT_TRUE(Enabled(kReduceVocalsQualityListId));
    EXPECT_FALSE(Enabled(kReduceVocalsLevelId));
    EXPECT_EQ(d->SelectedMode(), 1);

    // The condition passed along is the dialog's own method, so the checks below start only after
    // the click has taken effect.
    ASSERT_TRUE(ClickControl(
        kReduceVocalsSimpleRadioId, [&] { return d->SelectedMode() == 2; },
        "clicking Reduce Vocals Simple Radio"));
    // The tip is waited for, as its window need not exist yet when the method has changed.
    ASSERT_TRUE(xtest::Await([&] { return GetTipWindow(&d->tip) != nullptr; }));
    EXPECT_EQ(GetTipWindow(&d->tip)->text(), kStereoHint);
    EXPECT_FALSE(Enabled(kReduceVocalsQualityListId));
    // Waits for the redraw and syncs with the display before the photo, which could otherwise
    // still show the previous method.
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("reduce_vocals_simple.png").c_str()));

    // Parametric reduction is reached from subtraction here, so the quality list has to stay
    // disabled while the level edit becomes enabled.
    ASSERT_TRUE(ClickControl(
        kReduceVocalsParametricRadioId, [&] { return d->SelectedMode() == 0; },
        "clicking Reduce Vocals Parametric Radio"));
    EXPECT_TRUE(Enabled(kReduceVocalsLevelId));
    EXPECT_FALSE(Enabled(kReduceVocalsQualityListId));
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("reduce_vocals_parametric.png").c_str()));
}

// Opens the dialogs one after another through the same fixture member, so each title check has to
// come before the next Show replaces the dialog.
TEST_F(VocalVoiceDialogsGui, TheOtherFourAtTheirSizes)
{
    Show(std::make_unique<IsolateVocalsDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, true),
         kIsolateVocalsWidthUnits, kIsolateVocalsHeightUnits, "isolate_vocals.png");
    EXPECT_EQ(dialog->nsWindow->Title(), "Isolate Vocals");
    Show(std::make_unique<AmplifyVocalsDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr),
         kAmplifyVocalsWidthUnits, kAmplifyVocalsHeightUnits, "amplify_vocals.png");
    EXPECT_EQ(dialog->nsWindow->Title(), "Amplify Vocals");
    int32_t level = -12;
    Show(std::make_unique<ReduceReverbDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &level),
         kReduceReverbWidthUnits, kReduceReverbHeightUnits, "reduce_reverb.png");
    EXPECT_EQ(dialog->nsWindow->Title(), "Dereverb");
    DistortionProcess distortion;
    Show(std::make_unique<AnonymousVoiceDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &distortion),
         kAnonymousWidthUnits, kAnonymousHeightUnits, "anonymous_effect.png");
    EXPECT_EQ(dialog->nsWindow->Title(), "Anonymous Effect");
}

} // namespace
