// Under X (xvfb-run): the Voice Change and Pitch & Speed Profile dialogs as
// GTK windows, photographed into the build folder and driven with real
// pointer events (X test extension):
// - a real click on "Preserve Formants" turns the preview off with the
//   "Not Available" caption, and a real click on "Apply" stores the values;
// - on the profile a real click on "Set Flat" replaces a drawn shape by the
//   flat line, one on "Speed" sets the mode, and "Apply" writes the file.

#include "effects/framework/dialogs/pitch_speed_profile.h"
#include "effects/framework/dialogs/voice_change_dialogs.h"

#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "tests/effects/framework/dialogs/data_home_helper.h"
#include "tests/effects/framework/dialogs/effect_dialog_gui_helper.h"
#include "toolkit/controls/pull_down_list.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class VoiceDialogsGui : public fwtest::EffectDialogGui
{
protected:
    VoiceDialogsGui() : EffectDialogGui("voice-gui") {}
    void SetUp() override
    {
        EffectDialogGui::SetUp();
        if (IsSkipped())
            return;
        dataHome_.Enter(config.Folder() + "/data");
    }
    void TearDown() override
    {
        EffectDialogGui::TearDown();
        dataHome_.Leave();
    }
    static std::string Stored(const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "VoiceChange", key, "<absent>", text);
        return text;
    }

    fwtest::ScopedDataHome dataHome_;
};

TEST_F(VoiceDialogsGui, PreserveFormantsClickedTurnsThePreviewOffAndApplyStores)
{
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "PitchMethod", "0");
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeSemitone", "5");
    Show(std::make_unique<VoiceChangeDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr),
         kVoiceChangeWidthUnits, kVoiceChangeHeightUnits, "voice_change_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<VoiceChangeDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Voice Change");
    EXPECT_TRUE(d->previewPlayable);

    ASSERT_TRUE(ClickControl(
        kVoiceFormantsId, [&] { return d->FormantsChecked(); }, "clicking Voice Formants"));
    EXPECT_FALSE(d->previewPlayable);
    EXPECT_FALSE(Enabled(kEffectPlayButtonId));
    EXPECT_EQ(d->PreviewView().CaptionText(), kVoicePreviewNotAvailable);
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(
        platform::gtk::SaveScreenshot(testfonts::SnapshotPath("voice_change_dialog_gui_formants.png").c_str()));

    ASSERT_TRUE(ClickControl(
        kCmdOK, [&] { return Stored("PitchMethod") == "1"; }, "OK"));
    EXPECT_EQ(Stored("VoiceChangePitchChangeSemitone"), "5");
    EXPECT_EQ(Stored("VoiceChangePitchChangeCents"), "0");
}

TEST_F(VoiceDialogsGui, ProfileSetFlatAndModeClickedForReal)
{
    int32_t mode = 0;
    LRatePointList profile;
    KRCurvePoints curve;
    curve.width = curve.height = 255;
    Show(std::make_unique<PitchSpeedProfileDialog>(fwtest::Sine330(), fwtest::Sine330(), nullptr, &mode,
                                                   &profile, &curve),
         kPitchSpeedProfileWidthUnits, kPitchSpeedProfileHeightUnits, "pitch_speed_profile_dialog_gui.png");
    ASSERT_FALSE(HasFatalFailure());
    auto* d = static_cast<PitchSpeedProfileDialog*>(dialog.get());
    EXPECT_EQ(d->nsWindow->Title(), "Pitch & Speed Profile");
    ASSERT_TRUE(xtest::Await([&] { return d->EditorWidth() > 0 && curve.count == 2; }));

    // "Fast to Slow", then a real "Set Flat".
    LPullDownList::SetSelectedIndex(d->view.get(), kProfilePresetComboId, 1);
    d->OnCommand(kEffectPresetChangedCommand, 0);
    ASSERT_EQ(curve.points[0].y, 0);
    ASSERT_TRUE(Redrawn());
    platform::gtk::Sync();
    ASSERT_TRUE(platform::gtk::SaveScreenshot(
        testfonts::SnapshotPath("pitch_speed_profile_dialog_gui_shape.png").c_str()));
    ASSERT_TRUE(ClickControl(
        kProfileFlatButtonId, [&] { return curve.points[0].y == d->EditorHeight() / 2; },
        "clicking Profile Flat Button"));
    EXPECT_EQ(curve.count, 2u);
    EXPECT_EQ(curve.points[1].y, d->EditorHeight() / 2);

    ASSERT_TRUE(ClickControl(
        kProfileSpeedId, [&] { return mode == 2; }, "clicking Profile Speed"));

    const std::string file = config.Folder() + "/data/klangor/pitchspeedprofile.dat";
    ASSERT_TRUE(ClickControl(
        kCmdOK, [&] { return FileExists(file.c_str()); }, "OK storing the profile"));
}

} // namespace
