// The Voice Change dialogs driven headless: the three views of the pitch
// following each other, the presets with and without the voice files, what
// OK stores, the voice file's chain in the preview, and the preview turned
// off while formants are kept.

#include "effects/framework/dialogs/voice_change_dialogs.h"

#include "core/files/file_handle.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"
#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/processors/amplify.h"
#include "effects/processors/sound_process_multi.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/dialogs/data_home_helper.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"
#include "tests/lock_holder.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class VoiceChangeDialogTest : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        dataHome_.Enter(config.Folder() + "/data");
    }
    void TearDown() override
    {
        EffectDialogFixture::TearDown();
        dataHome_.Leave();
    }
    static std::string Stored(const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "VoiceChange", key, "<absent>", text);
        return text;
    }
    // A chain of one amplifier at gain in the voice preset folder.
    static void WriteAmplifyChain(const std::string& name, float gain)
    {
        KRSoundProcessMulti chain;
        auto* amplify = new AmplifyProcess;
        amplify->gain = gain;
        chain.Append(amplify);
        const std::string path = VoicePresetFolder() + "/" + name;
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(file.IsOpen());
        LSDFWriter writer;
        ASSERT_TRUE(writer.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault));
        chain.WriteProcesses(writer);
        ASSERT_TRUE(writer.Close());
    }
    VoiceChangeDialog* Open()
    {
        dialog_ = std::make_unique<VoiceChangeDialog>(Sine(440, kRate), Sine(440, kRate), nullptr);
        return Show(dialog_.get(), kVoiceChangeWidthUnits, kVoiceChangeHeightUnits);
    }
    // The dialog's preview of a 0.5 sine, read whole.
    std::vector<float> Preview()
    {
        LSoundSource input = Sine(440, 4096), out;
        dialog_->MakePreviewStream(out, &input);
        EXPECT_FALSE(out.IsEmpty());
        return out.IsEmpty() ? std::vector<float>() : fwtest::ReadToEnd(*out, 4096);
    }
    static float Peak(const std::vector<float>& v)
    {
        float p = 0;
        for (float x : v)
            p = std::max(p, std::fabs(x));
        return p;
    }

    std::unique_ptr<VoiceChangeDialog> dialog_;
    fwtest::ScopedDataHome dataHome_;
};

// What the three controls show after the user edits one of them.
TEST_F(VoiceChangeDialogTest, EachViewOfThePitchSetsTheOthers)
{
    struct Case
    {
        const char* name;
        double percent;    // typed in the percentage (0: not)
        int32_t semitones; // typed, or what it shows after
        int32_t cents;
        int32_t edited; // the control the user edited
        double percentAfter;
        int32_t semitonesAfter, centsAfter;
    } cases[] = {
        {"67.18 %", 67.18, 0, 0, kVoicePercentId, 67.18, -6, -88},
        {"50 %", 50, 0, 0, kVoicePercentId, 50, -12, 0},
        {"300 %", 300, 0, 0, kVoicePercentId, 300, 19, 1},
        // Two octaves up with cents above: the cents go.
        {"24 semitones over 30 cents", 0, 24, 30, kVoiceSemitonesId, 400, 24, 0},
        // Two octaves down with cents below: counted as 0, left as typed.
        {"-10 cents at -24", 0, -24, -10, kVoiceCentsId, 25, -24, -10},
        {"7 semitones 50 cents", 0, 7, 50, kVoiceCentsId, 100 * std::pow(2.0, 750.0 / 1200.0), 7, 50},
    };
    VoiceChangeDialog* d = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edited == kVoicePercentId) {
            d->pitch.percent.SetValueDouble(c.percent);
        } else {
            d->pitch.semitones.SetValue(c.semitones);
            d->pitch.cents.SetValue(c.cents);
        }
        d->OnCommand(c.edited, 0);
        EXPECT_NEAR(d->pitch.percent.GetValueDouble(), c.percentAfter, 0.001);
        EXPECT_EQ(d->pitch.semitones.GetValue(), c.semitonesAfter);
        EXPECT_EQ(d->pitch.cents.GetValue(), c.centsAfter);
    }
}

TEST_F(VoiceChangeDialogTest, StoredValuesOpenWithThePercentFromSemitonesAndCents)
{
    // A percentage that disagrees with its parts: the parts win.
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeDouble", "150.0");
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeSemitone", "-12");
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeCents", "0");
    VoiceChangeDialog* d = Open();
    EXPECT_NEAR(d->pitch.percent.GetValueDouble(), 50.0, 0.001);
    EXPECT_EQ(d->pitch.semitones.GetValue(), -12);
    // "PitchMethod" absent: formants kept.
    EXPECT_TRUE(d->FormantsChecked());
    EXPECT_EQ(Count(kVoicePresetComboId), 13) << "Select Preset, ten entries, Save and Delete";
    EXPECT_EQ(ItemText(kVoicePresetComboId, 5), "Child");
}

TEST_F(VoiceChangeDialogTest, ChildWithoutTheVoiceFilesIsAPitchAndOkStoresIt)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORPeoplevpresetoff");
    WriteAmplifyChain("Child Voice.ecf", 0.5f);
    VoiceChangeDialog* d = Open();
    // The pull-down opens, but the variant is off: no voice files.
    d->OnCommand(kVoicePresetOpeningCommand, 0);
    EXPECT_FALSE(d->voiceFilesListed);
    Choose(kVoicePresetComboId, 5);
    EXPECT_NEAR(d->pitch.percent.GetValueDouble(), 176.58, 0.001);
    EXPECT_EQ(d->pitch.semitones.GetValue(), 9);
    EXPECT_EQ(d->pitch.cents.GetValue(), 84);
    EXPECT_TRUE(Enabled(d, kVoiceFormantsId));
    LButton::SetState(d->view.get(), kVoiceFormantsId, 0);
    ASSERT_TRUE(d->OnOK());
    EXPECT_NEAR(std::strtod(Stored("VoiceChangePitchChangeDouble").c_str(), nullptr), 176.58, 1e-9);
    EXPECT_EQ(Stored("VoiceChangePitchChangeSemitone"), "9");
    EXPECT_EQ(Stored("VoiceChangePitchChangeCents"), "84");
    EXPECT_EQ(Stored("PitchMethod"), "0");
    EXPECT_EQ(Stored("VoiceChangeIndex"), "<absent>");
}

TEST_F(VoiceChangeDialogTest, ChildWithTheVoiceFilesPreviewsItsChainAndOkStoresOnlyTheIndex)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORPeoplevpreseton");
    // Byte order: "Child Voice" comes before "z Child".
    WriteAmplifyChain("z Child.ecf", 0.25f);
    WriteAmplifyChain("Child Voice.ecf", 0.5f);
    WriteAmplifyChain("Teen.ecf", 0.125f);
    VoiceChangeDialog* d = Open();
    d->OnCommand(kVoicePresetOpeningCommand, 0);
    ASSERT_TRUE(d->voiceFilesListed);
    EXPECT_EQ(d->voiceFiles.size(), 3u);
    EXPECT_EQ(Count(kVoicePresetComboId), 13);

    Choose(kVoicePresetComboId, 5);
    EXPECT_EQ(d->ChosenVoicePreset(), 5);
    EXPECT_FALSE(d->FormantsChecked());
    for (int32_t id : {kVoicePercentId, kVoiceSemitonesId, kVoiceCentsId, kVoiceFormantsId})
        EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_TRUE(d->previewPlayable);
    // The chain halves the 0.5 sine.
    EXPECT_NEAR(Peak(Preview()), 0.25f, 0.01f);

    // "Teenager" has no file whose title holds it: the input unchanged.
    Choose(kVoicePresetComboId, 10);
    EXPECT_NEAR(Peak(Preview()), 0.5f, 0.01f);
    EXPECT_TRUE(alerts.empty());

    Choose(kVoicePresetComboId, 5);
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(Stored("VoiceChangeIndex"), "5");
    EXPECT_EQ(Stored("VoiceChangePitchChangeDouble"), "<absent>");
    EXPECT_EQ(Stored("PitchMethod"), "<absent>");

    // A pitch entry enables the controls again and stores pitch values.
    Choose(kVoicePresetComboId, 2);
    EXPECT_TRUE(Enabled(d, kVoiceFormantsId));
    EXPECT_NEAR(d->pitch.percent.GetValueDouble(), 50.0, 0.001);
    EXPECT_EQ(d->ChosenVoicePreset(), 0);
}

TEST_F(VoiceChangeDialogTest, AVoiceFileLockedElsewhereIsAReadErrorAndPassesTheInput)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORPeoplevpreseton");
    WriteAmplifyChain("Big Guy.ecf", 0.5f);
    VoiceChangeDialog* d = Open();
    d->OnCommand(kVoicePresetOpeningCommand, 0);
    Choose(kVoicePresetComboId, 4);
    alerts.clear();
    ForeignLockHolder holder(VoicePresetFolder() + "/Big Guy.ecf", LOCK_EX);
    ASSERT_TRUE(holder.held());
    EXPECT_NEAR(Peak(Preview()), 0.5f, 0.01f);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, kVoiceReadErrorMessage);
    EXPECT_EQ(alerts[0].detail, kVoiceReadErrorDetail);
}

TEST_F(VoiceChangeDialogTest, KeepingFormantsTurnsThePreviewOffWithATip)
{
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "PitchMethod", "0");
    VoiceChangeDialog* d = Open();
    // The processed waveform is drawn before the user turns to the box.
    // Bounded by time, not turns: a sanitizer build's worker outlasts any fixed count of turns.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((d->IsWorkerRunning() || d->PreviewView().IsGenerating()) &&
           std::chrono::steady_clock::now() < guard) {
        DispatchPendingEvents();
        platform::RunLoop::Step(false);
    }
    ASSERT_FALSE(d->PreviewView().IsGenerating());
    EXPECT_TRUE(d->previewPlayable);
    EXPECT_TRUE(Enabled(d, kEffectPlayButtonId));

    LButton::SetState(d->view.get(), kVoiceFormantsId, 1);
    d->OnCommand(kVoiceFormantsId, 0);
    EXPECT_FALSE(d->previewPlayable);
    EXPECT_FALSE(Enabled(d, kEffectPlayButtonId));
    EXPECT_EQ(d->PreviewView().CaptionText(), kVoicePreviewNotAvailable);
    LCocoaTooltipImpl* tip = GetTipWindow(&d->bubbleTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), kVoiceFormantsTip);

    LButton::SetState(d->view.get(), kVoiceFormantsId, 0);
    d->OnCommand(kVoiceFormantsId, 0);
    EXPECT_TRUE(d->previewPlayable);
    EXPECT_TRUE(Enabled(d, kEffectPlayButtonId));
    // The processed waveform is drawn again in place of the caption.
    EXPECT_NE(d->PreviewView().CaptionText(), kVoicePreviewNotAvailable);
}

TEST_F(VoiceChangeDialogTest, UserPresetsKeepThePercentInThousandths)
{
    VoiceChangeDialog* d = Open();
    d->pitch.semitones.SetValue(-5);
    d->pitch.cents.SetValue(-20);
    d->OnCommand(kVoiceCentsId, 0);
    std::snprintf(d->currentName, sizeof d->currentName, "%s", "Low");
    d->WritePresetValues();
    char section[260];
    d->MakePresetKey(section, "Low");
    // 2^(-520/1200) x 100 = 74.0549, which the control holds to three
    // places: 74.055, 74055 thousandths.
    EXPECT_EQ(ReadSettingInt(section, "PitchChange", 0), 74055);
    EXPECT_EQ(ReadSettingInt(section, "PitchSemi", 0), -5);
    EXPECT_EQ(ReadSettingInt(section, "PitchCents", 0), -20);

    d->pitch.semitones.SetValue(3);
    d->OnCommand(kVoiceSemitonesId, 0);
    d->ReadPresetValues("Low");
    EXPECT_EQ(d->pitch.semitones.GetValue(), -5);
    EXPECT_EQ(d->pitch.cents.GetValue(), -20);
    EXPECT_NEAR(d->pitch.percent.GetValueDouble(), 74.055, 0.001);
}

// The command list's form from its 480 x 189 description.
TEST_F(VoiceChangeDialogTest, TheCommandListFormStoresTheSameValuesWithPreviewHidden)
{
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeSemitone", "19");
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "VoiceChangePitchChangeCents", "1");
    struct Seen
    {
        bool shown = false;
        double percent = 0;
        bool formants = false, previewHidden = false, previewEnabled = false;
        std::string title;
    };
    auto seen = std::make_shared<Seen>();
    rawdialogs::Respond<VoiceChangeSettingsDialog>([seen](VoiceChangeSettingsDialog& d) {
        seen->shown = true;
        seen->title = d.nsWindow ? d.nsWindow->Title() : "";
        seen->percent = d.pitch.percent.GetValueDouble();
        seen->formants = LButton::GetState(d.view.get(), kVoiceFormantsId) != 0;
        platform::View* preview = LControl::Find(d.view.get(), kVoicePreviewButtonId);
        seen->previewHidden = !preview || preview->IsHidden();
        seen->previewEnabled = preview && preview->IsEnabled();
        // The user types 50 %: the others follow, and OK stores all four.
        d.pitch.percent.SetValueDouble(50);
        d.OnCommand(kVoicePercentId, 0);
        LButton::SetState(d.view.get(), kVoiceFormantsId, 0);
        d.OnCommand(kCmdOK, 0);
    });
    ASSERT_TRUE(RunVoiceChangeSettingsDialog(nullptr, Sine(440, kRate)));
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, "Voice Change");
    EXPECT_NEAR(seen->percent, 100 * std::pow(2.0, 1901.0 / 1200.0), 0.001);
    EXPECT_TRUE(seen->formants);
    EXPECT_TRUE(seen->previewHidden);
    EXPECT_TRUE(seen->previewEnabled) << "enabled for a sound with frames, then hidden";
    EXPECT_NEAR(std::strtod(Stored("VoiceChangePitchChangeDouble").c_str(), nullptr), 50.0, 1e-9);
    EXPECT_EQ(Stored("VoiceChangePitchChangeSemitone"), "-12");
    EXPECT_EQ(Stored("VoiceChangePitchChangeCents"), "0");
    EXPECT_EQ(Stored("PitchMethod"), "0");
}

} // namespace
