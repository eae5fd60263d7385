// The Amplify dialog without a display: percent and dB in step, the factory
// presets and a user preset in a temporary settings store, the channel rows
// and their labels, the enabled controls of each mode, and the streams it
// makes: a sox-made stereo sine through rows of 0 and -6 dB keeps its left
// channel and halves its right; a mono sound in separate mode takes the
// joint path at its row's gain.

#include "effects/framework/dialogs/amplify_dialog.h"

#include "core/settings/settings_store.h"
#include "core/threads/main_thread_handoff.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <unistd.h>

namespace pa = platform::audio;

namespace {

using fwtest::WaitFor;

// The samples are interleaved, one value per channel for each frame, at 44100 frames a second.
LSoundSource Buffer(int channels, std::vector<float> samples)
{
    return LSoundSource(new TestBufferSource(44100, uint8_t(channels), std::move(samples), 1.0f));
}

std::vector<float> Flat(int channels, int frames, float v)
{
    return std::vector<float>(size_t(channels) * frames, v);
}

class Amplify : public ToolkitUiWithSettings
{
protected:
    // Fills the record before the dialog is built on its address, because the controls take their
    // first values from it. Without samples the input is 4000 frames at a constant 0.25, which
    // makes a gain easy to read off the output.
    void Open(int channels, float gain = 1.0f, uint8_t separate = 0, std::vector<float> samples = {})
    {
        if (samples.empty())
            samples = Flat(channels, 4000, 0.25f);
        settings.joint.gain = gain;
        settings.separate = separate;
        settings.perChannel.channelCount = uint8_t(channels);
        // Both inputs get a copy of the same samples, and there is no player, so tests using this
        // helper look at the streams and not at playback.
        dialog = std::make_unique<AmplifyDialog>(Buffer(channels, samples), Buffer(channels, samples),
                                                 nullptr, &settings);
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(dialog.get(), 560, 420, platform::kStyleTitled, false, nullptr));
        dialog->PrepareAndShow(kPositionOnScreen, false);
    }
    // The dialog holds the address of settings and its controls belong to the toolkit, so it goes
    // before the base class takes the toolkit down.
    void TearDown() override
    {
        dialog.reset();
        ToolkitUiWithSettings::TearDown();
    }
    platform::View* V() { return dialog->view.get(); }
    int Percent() { return dialog->percentWindow.GetValue(); }
    // Read from the control and not from the record, so a test sees what the user would see.
    int Db()
    {
        LdB<signed char> level;
        LDBEdit::GetValue(&level, V(), kAmplifyDbEditId);
        return level.value;
    }
    // Selects the row and then hands the change command straight to the dialog, so no event has to
    // pass through the run loop.
    void ChooseRow(int row)
    {
        LPullDownList::SetSelectedIndex(V(), kAmplifyPresetComboId, row);
        dialog->OnCommand(kEffectPresetChangedCommand, 0);
    }
    // A row's dB control set as the user drags it: the panel hears its id.
    void SetRow(int channel, signed char db)
    {
        const LdB<signed char> level(db);
        LDBEdit::SetValue(dialog->channelPanel.view.get(), kAmplifyChannelEditFirst + channel, &level);
        dialog->channelPanel.OnCommand(kAmplifyChannelEditFirst + channel, 0);
    }
    // A control that is not found counts as disabled, so a true result also proves that it exists.
    bool Enabled(LWindow* w, int id)
    {
        platform::View* v = LControl::Find(w->view.get(), id);
        return v && v->IsEnabled();
    }

    AmplifySettings settings;
    std::unique_ptr<AmplifyDialog> dialog;
};

TEST(AmplifyConversions, FiguresOfTheDialog)
{
    // The percentage is 100 * 10^(dB / 20), cut and not rounded: 6 dB is a factor of 1.9953 and
    // gives 199, 12 dB is 3.981 and gives 398.
    struct Case
    {
        signed char db;
        int percent;
    } cases[] = {{12, 398}, {0, 100}, {-6, 50}, {-40, 1}, {6, 199}};
    for (const Case& c : cases)
        EXPECT_EQ(DbToPercent(LdB<signed char>(c.db)), c.percent) << int(c.db);

    // The third value in a row is the channel count. A gain of 0 has no finite level and gives the
    // floor of -127, as does 1e-7, which would be -140 dB and does not fit a signed char. Channel
    // 2 of 2 is out of range and gives the floor whatever its gain; 0.5 is -6.02 dB and gives -6.
    struct Gain
    {
        float gain;
        int channel, count, db;
    } gains[] = {
        {1.0f, 0, 2, 0}, {0.5f, 1, 2, -6}, {0.0f, 0, 2, -127}, {2.0f, 2, 2, -127}, {1e-7f, 0, 1, -127}};
    for (const Gain& g : gains)
        EXPECT_EQ(ChannelGainToDb(g.gain, g.channel, g.count).value, g.db) << g.gain << " ch " << g.channel;
}

// One or two channels use Left and Right. With more, indexes 0 to 7 have speaker names, and from 8
// on the label counts from one, so index 8 is Chan9.
TEST(AmplifyConversions, ChannelRowLabels)
{
    struct Case
    {
        int channel, count;
        const char* label;
    } cases[] = {
        {0, 1, "Left Gain (dB):"},     {0, 2, "Left Gain (dB):"}, {1, 2, "Right Gain (dB):"},
        {0, 6, "FL Gain (dB)"},        {1, 6, "FR Gain (dB)"},    {2, 6, "Center Gain (dB)"},
        {3, 6, "LFE Gain (dB)"},       {4, 8, "RL Gain (dB)"},    {5, 8, "RR Gain (dB)"},
        {6, 8, "SL Gain (dB)"},        {7, 8, "SR Gain (dB)"},    {8, 9, "Chan9 Gain (dB):"},
        {11, 12, "Chan12 Gain (dB):"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmplifyChannelLabel(c.channel, c.count), c.label) << c.channel << "/" << c.count;
}

TEST_F(Amplify, PercentAndDecibelsStayInStep)
{
    // A gain of 2.5 is 7.96 dB and shows as 8, so this direction rounds, while dB to percent cuts.
    Open(2, 2.5f);
    EXPECT_EQ(Percent(), 250);
    EXPECT_EQ(Db(), 8);
    struct Case
    {
        signed char db;
        int percent;
    } cases[] = {{12, 398}, {0, 100}, {-40, 1}, {-6, 50}};
    for (const Case& c : cases) {
        const LdB<signed char> level(c.db);
        LDBEdit::SetValue(V(), kAmplifyDbEditId, &level);
        dialog->OnCommand(kAmplifyDbChangedCommand, 0);
        EXPECT_EQ(Percent(), c.percent) << int(c.db);
        // The gain is taken from the whole percentage and not from the level: 12 dB stores 3.98
        // and not 3.981.
        EXPECT_FLOAT_EQ(settings.joint.gain, c.percent / 100.0f) << int(c.db);
    }
    // The percent window's own command refreshes the dB control.
    dialog->percentWindow.SetValue(100);
    dialog->OnCommand(kAmplifyPercentId, 0);
    EXPECT_EQ(Db(), 0);
    EXPECT_FLOAT_EQ(settings.joint.gain, 1.0f);
}

TEST_F(Amplify, FactoryRowsSetThePercentage)
{
    Open(2, 2.5f);
    EXPECT_EQ(LPullDownList::GetItemCount(V(), kAmplifyPresetComboId), 7) << "five rows, Save and Delete";
    char text[260];
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kAmplifyPresetComboId, 0, text), "Previously Used");
    // Row 0 comes last, after 300, so its change is visible. It gives 100 and not the 250 the
    // dialog was opened with.
    struct Case
    {
        int row, percent;
    } cases[] = {{1, 25}, {2, 50}, {3, 200}, {4, 300}, {0, 100}};
    for (const Case& c : cases) {
        ChooseRow(c.row);
        EXPECT_EQ(Percent(), c.percent) << c.row;
        EXPECT_FLOAT_EQ(settings.joint.gain, c.percent / 100.0f) << c.row;
    }
}

TEST_F(Amplify, UserPresetsKeepTheGainUnderAmplify)
{
    Open(2, 1.5f);
    // The preset is stored in a section named after currentName, so the name has to be set before
    // the values are written.
    snprintf(dialog->currentName, sizeof dialog->currentName, "%s", "Loud");
    dialog->percentWindow.SetValue(275);
    dialog->WritePresetValues();
    // The default of -1 cannot be mistaken for a stored percentage, so a missing entry fails the
    // check.
    EXPECT_EQ(ReadSettingInt("EffectPresets\\Amplify\\Loud", "Gain", -1), 275);
    // Moves the controls away from 275, otherwise reading the preset back would change nothing and
    // prove nothing.
    dialog->percentWindow.SetValue(100);
    dialog->OnCommand(kAmplifyPercentId, 0);
    dialog->ReadPresetValues("Loud");
    EXPECT_EQ(Percent(), 275);
    EXPECT_FLOAT_EQ(settings.joint.gain, 2.75f);
    EXPECT_STREQ(dialog->currentName, "Loud");
    // A preset without a gain keeps the joint gain.
    dialog->ReadPresetValues("Nothing");
    EXPECT_EQ(Percent(), 275);
}

TEST_F(Amplify, AUserPresetRowIsAppliedByName)
{
    // The store is filled before the dialog opens so that its list includes the preset. A space in
    // the name is stored as %20, both in the numbered entry and in the section name, and is shown
    // as a space again.
    WriteSettingInt("EffectPresets\\Amplify", "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, "EffectPresets\\Amplify", "0", "Quiet%20Talk");
    WriteSettingInt("EffectPresets\\Amplify\\Quiet%20Talk", "Gain", 40);
    Open(2, 1.0f);
    char text[260];
    // Five factory rows, one user preset and the Save and Delete rows make 8, so the user preset
    // stands at index 5.
    ASSERT_EQ(LPullDownList::GetItemCount(V(), kAmplifyPresetComboId), 8);
    EXPECT_STREQ(LPullDownList::GetItemText(V(), kAmplifyPresetComboId, 5, text), "Quiet Talk");
    ChooseRow(5);
    EXPECT_EQ(Percent(), 40);
    EXPECT_FLOAT_EQ(settings.joint.gain, 0.4f);
    // 40 percent is a gain of 0.4, or -7.96 dB, rounded to -8.
    EXPECT_EQ(Db(), -8);
    EXPECT_STREQ(dialog->currentName, "Quiet Talk");
}

TEST_F(Amplify, RowsFollowTheChannelsAndEachModeDisablesTheOther)
{
    // Nine channels give one row more than there are speaker names, so both kinds of label appear
    // in the panel.
    Open(9, 1.0f, 0);
    ChannelGainsPanel& panel = dialog->channelPanel;
    ASSERT_EQ(panel.RowCount(), 9);
    char text[260];
    EXPECT_STREQ(LControl::GetText(&panel, kAmplifyChannelLabelFirst + 8, text), "Chan9 Gain (dB):");
    EXPECT_STREQ(LControl::GetText(&panel, kAmplifyChannelLabelFirst + 2, text), "Center Gain (dB)");

    for (int id : {kAmplifyDbEditId, kAmplifyPresetComboId})
        EXPECT_TRUE(Enabled(dialog.get(), id)) << id;
    EXPECT_FALSE(Enabled(&panel, kAmplifyChannelEditFirst)) << "joint mode: rows off";

    // The two radio buttons are set by hand, one off and one on, before the command that makes the
    // dialog switch modes.
    LButton::SetState(V(), kAmplifyJointRadioId, 0);
    LButton::SetState(V(), kAmplifySeparateRadioId, 1);
    dialog->OnCommand(kAmplifySeparateRadioId, 0);
    EXPECT_EQ(settings.separate, 1);
    for (int id : {kAmplifyDbEditId, kAmplifyPresetComboId})
        EXPECT_FALSE(Enabled(dialog.get(), id)) << id;
    EXPECT_FALSE(
        Enabled(dialog->percentWindow.view.get() ? &dialog->percentWindow : nullptr, kSliderPanelSlider));
    // The last of the nine rows is checked, so enabling has to reach the whole panel and not just
    // its first row.
    EXPECT_TRUE(Enabled(&panel, kAmplifyChannelEditFirst + 8));
}

TEST_F(Amplify, StereoSineThroughRowsOfZeroAndMinusSixKeepsLeftAndHalvesRight)
{
    const std::string raw = "/tmp/klangor-amplify-sine.f32";
    ASSERT_TRUE(
        RunSox("-n -r 44100 -c 2 -e floating-point -b 32 -t raw " + raw + " synth 0.1 sine 440 sine 660"));
    const std::vector<float> sine = ReadRawFloats(raw);
    std::remove(raw.c_str());
    ASSERT_EQ(sine.size(), 4410u * 2);
    Open(2, 1.0f, 1, sine);
    SetRow(0, 0);
    SetRow(1, -6);
    EXPECT_FLOAT_EQ(settings.perChannel.gains[1], LdB<signed char>(-6).Amplitude());

    LSoundSource out;
    // The address of the input tells the dialog which of its two sources to process, here the one
    // meant for playing.
    dialog->MakePreviewStream(out, &dialog->playInput);
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    out->Seek(0);
    std::vector<float> got(sine.size());
    out->Read(got.data(), 4410);
    double leftErr = 0, rightRatio = 0, rightPeak = 0;
    for (size_t f = 0; f < 4410; ++f) {
        leftErr = std::max(leftErr, double(std::abs(got[2 * f] - sine[2 * f])));
        // The ratio is taken where the right channel is loudest. Near a zero crossing the division
        // would blow up rounding errors or divide by zero.
        if (std::abs(sine[2 * f + 1]) > rightPeak) {
            rightPeak = std::abs(sine[2 * f + 1]);
            rightRatio = got[2 * f + 1] / sine[2 * f + 1];
        }
    }
    // The expected error is exactly 0, since a gain of 1 leaves every float as it was.
    EXPECT_EQ(leftErr, 0.0) << "the left channel passes untouched";
    // -6 dB is a factor of 0.5012 and not 0.5, which the tolerance of 0.005 allows for.
    EXPECT_NEAR(rightRatio, 0.5, 0.005) << "-6 dB halves the right channel";
}

TEST_F(Amplify, MonoInSeparateModeTakesTheJointPathAtItsRowsGain)
{
    Open(1, 1.0f, 1);
    ASSERT_EQ(dialog->channelPanel.RowCount(), 1);
    char text[260];
    EXPECT_STREQ(LControl::GetText(&dialog->channelPanel, kAmplifyChannelLabelFirst, text),
                 "Left Gain (dB):");
    SetRow(0, -6);
    LSoundSource out;
    dialog->MakePreviewStream(out, &dialog->playInput);
    ASSERT_EQ(out->GetStatus(), kStreamOk) << "not the refused mono stream";
    // With a single channel the row's level is copied into the joint gain, replacing the 1.0 the
    // dialog was opened with.
    EXPECT_FLOAT_EQ(settings.joint.gain, LdB<signed char>(-6).Amplitude());
    float v[4];
    out->Seek(0);
    out->Read(v, 4);
    // 0.25 * 0.5012 gives about 0.1253.
    EXPECT_FLOAT_EQ(v[0], 0.25f * LdB<signed char>(-6).Amplitude());
}

// The preview on the null device: what the device was given, sample by sample.
class AmplifyPreview : public Amplify
{
protected:
    void SetUp() override
    {
        Amplify::SetUp();
        // The reset comes first, so the table and clock set below are not wiped again. On the
        // manual clock the device takes frames when the test pumps it, which makes the number of
        // frames played exact.
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 31;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table = {d};
        pa::testing::SetDeviceTable(&table);
        pa::testing::SetClock(pa::testing::Clock::kManual);
    }
    void TearDown() override
    {
        // The dialog may still be playing, so it goes while the test device exists. The table is
        // then withdrawn while the vector is still alive, and the events left over are dispatched
        // before the toolkit is taken down. The base class finds the dialog already gone.
        dialog.reset();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        Amplify::TearDown();
    }

    std::vector<pa::Device> table;
    LSoundPlayer player;
};

TEST_F(AmplifyPreview, RowsOfZeroAndMinusSixArePlayedAsTheLeftAndHalfTheRight)
{
    const std::string raw = "/tmp/klangor-amplify-preview.f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -e floating-point -b 32 -t raw " + raw +
                       " synth 1 sine 440 sine 550 gain -3"));
    const std::vector<float> sine = ReadRawFloats(raw);
    std::remove(raw.c_str());
    ASSERT_EQ(sine.size(), 44100u * 2);
    settings.joint.gain = 1.0f;
    settings.separate = 1;
    settings.perChannel.channelCount = 2;
    dialog = std::make_unique<AmplifyDialog>(Buffer(2, sine), Buffer(2, sine), &player, &settings);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), 560, 420, platform::kStyleTitled, false, nullptr));
    dialog->PrepareAndShow(kPositionOnScreen, false);
    SetRow(0, 0);
    SetRow(1, -6);
    dialog->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    // 44 rounds of 512 frames make 22528, enough for the 22050 compared below, which are half of
    // the one-second input.
    for (int done = 0; done < 22050; done += 512) {
        // Waits until the player has filled at least 8192 frames before taking 512, so the device
        // does not run dry and the underrun count stays 0.
        ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 8192; }));
        pa::testing::Pump(512);
    }
    const pa::testing::Tap tap = pa::testing::GetTap(31);
    ASSERT_EQ(tap.channels.size(), 2u);
    ASSERT_GE(tap.channels[0].size(), 22050u);
    EXPECT_EQ(tap.underruns, 0u);
    // The tap holds integer samples. Dividing by 2147483647, the largest 32-bit value, brings them
    // back to the float range, and 1e-6 then covers the rounding of the conversion.
    const double full = 2147483647.0, half = LdB<signed char>(-6).Amplitude();
    double leftErr = 0, rightErr = 0;
    for (size_t f = 0; f < 22050; ++f) {
        leftErr = std::max(leftErr, std::abs(tap.channels[0][f] / full - sine[2 * f]));
        rightErr = std::max(rightErr, std::abs(tap.channels[1][f] / full - sine[2 * f + 1] * half));
    }
    EXPECT_LT(leftErr, 1e-6) << "the left channel is played as it is";
    EXPECT_LT(rightErr, 1e-6) << "the right channel at -6 dB, about half";
    // Destroying the window while it plays has to stop the player as well.
    dialog->DestroyWindow();
    EXPECT_FALSE(player.IsPlaying());
}

// The preview loops the processed selection until Stop: two seconds into a
// half-second selection it still plays, its position inside the selection,
// and the device was handed the processed sound over and over.
TEST_F(AmplifyPreview, ThePreviewLoopsTheSelectionUntilStop)
{
    const std::string raw = "/tmp/klangor-amplify-loop.f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 2 -e floating-point -b 32 -t raw " + raw + " synth 0.5 sine 440 sine 660"));
    const std::vector<float> selection = ReadRawFloats(raw);
    std::remove(raw.c_str());
    // Half a second is 22050 frames, so the two seconds played below go through the selection four
    // times.
    ASSERT_EQ(selection.size(), 22050u * 2);
    settings.joint.gain = LdB<signed char>(-6).Amplitude();
    settings.separate = 0;
    dialog = std::make_unique<AmplifyDialog>(Buffer(2, selection), Buffer(2, selection), &player, &settings);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(dialog.get(), 560, 420, platform::kStyleTitled, false, nullptr));
    dialog->PrepareAndShow(kPositionOnScreen, false);
    dialog->OnCommand(kEffectPlayButtonId, 0);
    ASSERT_TRUE(player.IsPlaying());
    constexpr int kTwoSeconds = 88200;
    for (int done = 0; done < kTwoSeconds; done += 512) {
        ASSERT_TRUE(WaitFor([&] { return player.output.GetBufferedFrames() >= 8192; })) << done << " buffered " << player.output.GetBufferedFrames();
        pa::testing::Pump(512);
    }
    EXPECT_TRUE(player.IsPlaying());
    // The position wraps with the loop. After more than 88200 frames it has to be below 22050
    // again instead of counting on.
    const int64_t position = player.output.position.load();
    EXPECT_GE(position, 0);
    EXPECT_LT(position, 22050);
    const pa::testing::Tap tap = pa::testing::GetTap(31);
    ASSERT_EQ(tap.channels.size(), 2u);
    ASSERT_GE(tap.channels[0].size(), size_t(kTwoSeconds));
    const double full = 2147483647.0, gain = LdB<signed char>(-6).Amplitude();
    double error = 0;
    // The remainder maps each played frame to its place in the selection: frame 22050 is compared
    // with frame 0, and frame 88199 with 22049. A gap or a repeated frame at a seam would shift
    // everything after it and fail.
    for (size_t f = 0; f < size_t(kTwoSeconds); ++f)
        for (int c = 0; c < 2; ++c)
            error = std::max(error, std::abs(tap.channels[c][f] / full - selection[2 * (f % 22050) + c] * gain));
    EXPECT_LT(error, 1e-6) << "the processed selection, repeated";
    // The same button stops a running preview, so the command that started it is sent again.
    dialog->OnCommand(kEffectPlayButtonId, 0);
    EXPECT_FALSE(player.IsPlaying());
    dialog->DestroyWindow();
}

} // namespace
