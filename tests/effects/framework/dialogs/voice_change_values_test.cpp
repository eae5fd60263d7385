// The three views of a voice pitch change and the stored "VoiceChange" values.

#include "effects/framework/dialogs/voice_change_values.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/framework_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The percentage is turned into whole cents by truncating 1200 x log2(percent / 100), then split
// by 100 with both parts keeping the sign. 67.18 % gives -688.67, so -688 cents, so -6 and -88; 94
// % gives -107.12, so -1 and -7, not -2 and 93.
TEST(VoicePitch, PercentagesSplitIntoSemitonesAndCentsWithTheirSign)
{
    struct Case
    {
        double percent;
        int32_t semitones, cents;
    } cases[] = {
        {67.18, -6, -88}, {50, -12, 0}, {300, 19, 1}, {176.58, 9, 84}, {100, 0, 0},
        // Just below a whole semitone down: the cents carry the sign, not a borrow.
        {94.0, -1, -7},
    };
    for (const Case& c : cases) {
        // Both start at 99, a result that no row expects, so an output left unwritten fails the
        // row.
        int32_t s = 99, cents = 99;
        VoicePitchFromPercent(c.percent, &s, &cents);
        EXPECT_EQ(s, c.semitones) << c.percent;
        EXPECT_EQ(cents, c.cents) << c.percent;
        // The split adds back up to the truncated cents of the percentage.
        EXPECT_EQ(100 * s + cents, int32_t(std::trunc(1200.0 * std::log2(c.percent / 100.0)))) << c.percent;
    }
}

// Total cents give 100 x 2^(cents / 1200), held between 25 % and 400 %. 7 semitones and 2 cents
// make 702 cents, about 150 %.
TEST(VoicePitch, SemitonesAndCentsGiveThePercentageAndStopAtTwoOctaves)
{
    struct Case
    {
        const char* name;
        bool fromSemitones; // else from the cents
        int32_t semitones, cents;
        double percent;
        // Differs from the input only where a semitone edit meets the two octave limit: there the
        // cents are set to 0. A cents edit at the same limit stops the percentage but leaves the
        // cents as typed.
        int32_t centsAfter;
    } cases[] = {
        {"24 semitones while the cents show 30", true, 24, 30, 400.0, 0},
        {"-24 semitones while the cents show -5", true, -24, -5, 25.0, 0},
        {"-10 cents at -24 semitones", false, -24, -10, 25.0, -10},
        {"30 cents at 24 semitones", false, 24, 30, 400.0, 30},
        {"an ordinary value", true, 7, 2, 100.0 * std::pow(2.0, 702.0 / 1200.0), 2},
        {"negative cents inside the range", false, -3, -50, 100.0 * std::pow(2.0, -350.0 / 1200.0), -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the semitone call may overwrite the cents through its pointer; the cents
        // call takes them by value.
        int32_t cents = c.cents;
        const double p =
            c.fromSemitones ? VoicePercentFromSemitones(c.semitones, &cents) : VoicePercentFromCents(c.semitones, cents);
        EXPECT_NEAR(p, c.percent, 1e-9);
        EXPECT_EQ(cents, c.centsAfter);
    }
}

TEST(VoicePitch, PresetTableHoldsTheVoicesAtFourToTen)
{
    EXPECT_STREQ(VoiceChangePresetName(1), "Original");
    EXPECT_STREQ(VoiceChangePresetName(4), "Big Guy");
    EXPECT_STREQ(VoiceChangePresetName(5), "Child");
    EXPECT_STREQ(VoiceChangePresetName(10), "Teenager");
    EXPECT_EQ(VoiceChangePresetName(0), nullptr);
    EXPECT_EQ(VoiceChangePresetName(11), nullptr);
    EXPECT_EQ(VoiceChangePresetPercent(5), 176.58);
    EXPECT_EQ(VoiceChangePresetPercent(9), 135.5);
    // Runs one past the table at both ends, so 0 and 11 have to be refused as well as 1 to 3.
    for (int32_t i = 0; i <= 11; ++i)
        EXPECT_EQ(IsVoicePresetIndex(i), i >= 4 && i <= 10) << i;
}

class VoiceChangeSettings : public testing::Test
{
protected:
    // A fatal failure here skips the test body, so no test writes settings outside the sandbox.
    void SetUp() override { ASSERT_TRUE(config.Enter("voice-change")); }
    void TearDown() override { config.Leave(); }
    // The fallback text tells a key that was never written from one that holds an empty or zero
    // value.
    static std::string Stored(const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "VoiceChange", key, "<absent>", text);
        return text;
    }
    fwtest::ConfigSandbox config;
};

TEST_F(VoiceChangeSettings, AbsentValuesReadAsUnchangedWithFormantsKept)
{
    VoiceChangeValues v = VoiceChangeValues::Read();
    EXPECT_EQ(v.percent, 100.0);
    EXPECT_EQ(v.semitones, 0);
    EXPECT_EQ(v.cents, 0);
    EXPECT_TRUE(v.preserveFormants);
    // "0x" counts as 0 too, so the stored text need not be exactly "0" to turn formants off; a
    // missing key leaves them on.
    for (const char* method : {"0", "0x"}) {
        WriteSettingString(kSettingsCurrentUser, "VoiceChange", "PitchMethod", method);
        EXPECT_FALSE(VoiceChangeValues::Read().preserveFormants) << method;
    }
    WriteSettingString(kSettingsCurrentUser, "VoiceChange", "PitchMethod", "1");
    EXPECT_TRUE(VoiceChangeValues::Read().preserveFormants);
}

TEST_F(VoiceChangeSettings, TheChildPresetIsStoredWithSixteenDecimals)
{
    VoiceChangeValues v;
    v.percent = VoiceChangePresetPercent(5);
    VoicePitchFromPercent(v.percent, &v.semitones, &v.cents);
    v.preserveFormants = false;
    v.Write();
    EXPECT_EQ(Stored("VoiceChangePitchChangeDouble"), "176.5800000000000125");
    EXPECT_EQ(Stored("VoiceChangePitchChangeSemitone"), "9");
    EXPECT_EQ(Stored("VoiceChangePitchChangeCents"), "84");
    EXPECT_EQ(Stored("PitchMethod"), "0");
    const VoiceChangeValues back = VoiceChangeValues::Read();
    // Exact equality holds because the stored text has 19 significant digits, more than the 17
    // that bring a double back unchanged.
    EXPECT_EQ(back.percent, 176.58);
    EXPECT_EQ(back.semitones, 9);
    EXPECT_EQ(back.cents, 84);
    EXPECT_FALSE(back.preserveFormants);
}

} // namespace
