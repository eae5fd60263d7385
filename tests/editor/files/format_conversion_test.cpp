// The pieces of format changes and Normalize that stand on their own:
// positions through milliseconds, regions remade from their stored times,
// the format a compressed save takes, the record probe over null input
// devices, and Auto Normalize's targets and the settings text.

#include "editor/files/format_conversion.h"
#include "editor/commands/effects/normalize_command.h"

#include "audio/io/save/encoder_settings.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/normalize_dialog.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace pa = platform::audio;

namespace {

using FormatConversion = ToolkitUiWithSettings;

// Anything shorter than a millisecond is dropped on the way: 44 frames at 44100 give 44000/44100 =
// 0 ms and land on frame 0, while 45 give 1 ms and then 1*22050/1000 = 22. A zero rate on either
// side answers 0. The three-hour row starts from 1,036,800,000 frames, so a product with 1000
// taken before the division would need more than 32 bits.
TEST(FormatConversionPositions, GoThroughWholeMillisecondsAtBothRates)
{
    struct Case
    {
        LSoundTime frames;
        int32_t from, to;
        LSoundTime expected; // ms = x/from*1000 + (x%from)*1000/from; frames = ms/1000*to + (ms%1000)*to/1000
    } cases[] = {
        {44100, 44100, 22050, 22050},
        {66150, 44100, 22050, 33075},
        {44, 44100, 22050, 0},
        {45, 44100, 22050, 22},
        {441, 44100, 48000, 480},
        {22050, 22050, 44100, 44100},
        {100, 0, 44100, 0},
        {100, 44100, 0, 0},
        {3 * 3600 * 96000LL, 96000, 8000, 3 * 3600 * 8000LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertPositionThroughMs(c.frames, c.from, c.to), c.expected) << c.frames << " " << c.from;
}

TEST(FormatConversionRegions, ARegionOfAnotherRateIsRemadeFromItsStoredTimes)
{
    RegionNode r;
    r.rate = 44100;
    // Frames 1 and 2 disagree with the millisecond fields on purpose: the result shows which pair
    // the new positions are computed from.
    r.start = 1;
    r.end = 2;
    r.startMilliseconds = 1500;
    r.endMilliseconds = 2250;
    RescaleRegionToRate(&r, 44100);
    EXPECT_EQ(r.start, 1) << "the same rate leaves it";
    // 1500 ms becomes 22050 + 500*22050/1000 = 33075. 2250 ms becomes 44100 + 5512.5, and the half
    // frame is cut off to give 49612.
    RescaleRegionToRate(&r, 22050);
    EXPECT_EQ(r.rate, 22050u);
    EXPECT_EQ(r.start, 33075);
    EXPECT_EQ(r.end, 49612);
    RescaleRegionToRate(&r, 0);
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 0);
}

TEST_F(FormatConversion, ACompressedSaveTakesItsEncodersChannels)
{
    LCutListAudio stereo;
    stereo.SetFormat(22050, 2);
    int32_t rate = 0;
    uint8_t channels = 0;
    // Without a sound the answer falls back to 44100 Hz mono. With one, ".wav" passes on the
    // sound's own rate and channel count.
    GetEncoderTargetFormat(".wav", nullptr, &rate, &channels);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 1);
    GetEncoderTargetFormat(".wav", &stereo, &rate, &channels);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 2);

    MP3EncoderSettings mp3;
    LoadMP3EncoderSettings(&mp3, nullptr);
    // Channel mode 3 yields one channel even for a stereo sound, and mode 1 yields two even for a
    // mono one, so the stored encoder setting outranks the sound. The rate still comes from the
    // sound. The extension is matched without regard to case.
    mp3.channelMode = 3;
    SaveMP3EncoderSettings(mp3);
    GetEncoderTargetFormat(".MP3", &stereo, &rate, &channels);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    mp3.channelMode = 1;
    SaveMP3EncoderSettings(mp3);
    LCutListAudio mono;
    mono.SetFormat(8000, 1);
    GetEncoderTargetFormat(".mp3", &mono, &rate, &channels);
    EXPECT_EQ(channels, 2);

    GetEncoderTargetFormat(".ogg", &mono, &rate, &channels);
    EXPECT_EQ(channels, 2) << "unset: stereo";
    WriteSettingInt("OggEncoder", "Channels", 1);
    GetEncoderTargetFormat(".Ogg", &stereo, &rate, &channels);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050);
}

TEST_F(FormatConversion, TheRecordProbeTellsWhatTheDeviceDelivers)
{
    pa::testing::ResetAll();
    pa::Device fixed;
    fixed.id = 50;
    fixed.uid = "fixed";
    fixed.name = "Fixed";
    fixed.inputBuffers.push_back({2, {}});
    // This device stays at 48000 whatever is asked, so a request for 44100 has to come back as
    // differing, with the real rate filled in.
    fixed.nominalRate = 48000;
    fixed.rateSettable = false;
    fixed.rates = {48000};
    pa::Device mono;
    mono.id = 51;
    mono.uid = "mono";
    mono.name = "Mono";
    mono.inputBuffers.push_back({1, {}});
    std::vector<pa::Device> table = {fixed, mono};
    pa::testing::SetDeviceTable(&table);
    struct Case
    {
        // An index into the table above, not the device's id: 0 is the device with id 50 and 1 the
        // one with id 51. Both -1 and 7 fall outside the two entries, and the probe fails with
        // rate and channels at 0. Asking the stereo device for one channel still matches, whereas
        // asking the mono device for two differs and reports 1.
        int32_t device;
        int32_t rate;
        uint8_t channels;
        int32_t state, realRate;
        uint8_t realChannels;
    } cases[] = {
        {0, 44100, 2, kRecordProbeDiffers, 48000, 2}, {0, 48000, 2, kRecordProbeMatches, 48000, 2},
        {0, 48000, 1, kRecordProbeMatches, 48000, 1}, {1, 22050, 2, kRecordProbeDiffers, 22050, 1},
        {1, 22050, 1, kRecordProbeMatches, 22050, 1}, {-1, 44100, 2, kRecordProbeFailed, 0, 0},
        {7, 44100, 2, kRecordProbeFailed, 0, 0},
    };
    for (const Case& c : cases) {
        const KRRecordProbe probe = ProbeRecordFormat({c.device, 0, 1}, c.rate, c.channels);
        EXPECT_EQ(probe.state, c.state) << c.device << " " << c.rate << " " << int(c.channels);
        EXPECT_EQ(probe.rate, c.realRate) << c.device << " " << c.rate;
        EXPECT_EQ(probe.channels, c.realChannels) << c.device << " " << c.rate;
        // Steps the run loop until it reports nothing more, so that work left by one probe is not
        // carried into the next row.
        while (platform::RunLoop::Step(false)) {
        }
    }
    // The table is a local handed over by address and has to be withdrawn before it goes out of
    // scope. The checks above are EXPECTs, so a failing row still gets here.
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
}

// Methods 1 to 3 are levels in decibels turned into amplitude, for example 10^(-9/20) = 0.3548 for
// method 1. Numbers without a level of their own, such as 7 and -3, get full scale but are still
// stored as the method.
TEST(AutoNormalizeTargets, EachMethodHasItsLevelAndOtherValuesKeepTheirNumber)
{
    struct Case
    {
        int32_t iMethod;
        float target;
        int32_t method;
    } cases[] = {
        {0, 1.0f, 0},
        {1, std::pow(10.0f, -9.0f / 20), 1},
        {2, std::pow(10.0f, -6.0f / 20), 2},
        {3, std::pow(10.0f, -14.0f / 20), 3},
        {4, std::nextafter(1.0f, 0.0f), 4},
        {7, 1.0f, 7},
        {-3, 1.0f, -3},
    };
    for (const Case& c : cases) {
        NormalizeSettings s;
        // No row expects 0.1, so a target left unwritten would fail in each of them.
        s.target = 0.1f;
        s.percentile = 42.0f;
        AutoNormalizeTarget(c.iMethod, &s);
        EXPECT_NEAR(s.target, c.target, 2e-7f) << c.iMethod;
        EXPECT_EQ(s.method, c.method);
        EXPECT_EQ(s.percentile, 42.0f) << "the rest of the record stays";
    }
    // The float just below 1 differs from it by about 6e-8, which the 2e-7 tolerance above cannot
    // see. Method 4 is therefore checked again exactly: below 1, with 1 as the very next float.
    NormalizeSettings s;
    AutoNormalizeTarget(4, &s);
    EXPECT_LT(s.target, 1.0f);
    EXPECT_EQ(std::nextafter(s.target, 2.0f), 1.0f);
}

TEST_F(FormatConversion, NormalizeSettingsAreWrittenWithEightDecimals)
{
    NormalizeSettings s;
    s.target = 0.35481340f;
    s.method = 1;
    s.preset = 11;
    s.percentile = 95.0f;
    WriteNormalizeSettings(s);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "NormalizeTargetPeak", "", text);
    EXPECT_STREQ(text, "0.35481340");
    ReadSettingString(kSettingsCurrentUser, "Settings", "NormalizePercentile", "", text);
    EXPECT_STREQ(text, "95.00000000");
    // Reading the section back shows that the decimal text restores the same values, not just that
    // it looks right.
    NormalizeSettings back;
    back.Read("Settings");
    EXPECT_FLOAT_EQ(back.target, s.target);
    EXPECT_EQ(back.method, 1);
    EXPECT_EQ(back.preset, 11);
}

TEST_F(FormatConversion, TheLauncherShowsTheNormalizeDialogOverTheSelection)
{
    LCutListAudio silence;
    silence.SetFormat(44100, 1);
    LCutListSegment segment;
    segment.id = 65535;
    segment.length = 4410;
    silence.SetSingleSegment(segment, 44100, 1);
    const float units = IsFeatureVariantOn("R0ej") ? 19.0f : 18.0f;
    for (bool confirm : {false, true}) {
        NormalizeSettings s;
        s.target = 0.25f;
        int width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
        std::string title;
        // The script is registered before the launcher runs and works on the dialog while it is
        // open. Title and sizes are copied out here because the checks come after the launcher has
        // returned.
        rawdialogs::Respond<NormalizeDialog>([&](NormalizeDialog& d) {
            title = d.nsWindow->Title();
            const platform::Rect r = d.view->Frame();
            width = int(r.width);
            height = int(r.height);
            expectedWidth = int(71.0f * d.charWidthPixels + 0.5f);
            expectedHeight = int(units * d.charHeightPixels + 0.5f);
            LPullDownList::SetSelectedIndex(d.view.get(), kNormalizeMethodComboId, 1);
            rawdialogs::Press(d, confirm ? kCmdOK : kCmdCancel);
        });
        EXPECT_EQ(RunNormalizeDialogLauncher(nullptr, silence, &s, nullptr), confirm);
        EXPECT_EQ(title, "Normalize");
        EXPECT_EQ(width, expectedWidth);
        // The dialog's own layout fits the height to its rows.
        EXPECT_GT(height, 0);
        EXPECT_LE(height, expectedHeight);
        // The list pick reaches the caller's record on OK only; after Cancel the method is still
        // 0. The target of 0.25 survives both ways.
        EXPECT_EQ(s.method, confirm ? 1 : 0);
        EXPECT_NEAR(s.target, 0.25f, 1e-6f);
    }
}

} // namespace
