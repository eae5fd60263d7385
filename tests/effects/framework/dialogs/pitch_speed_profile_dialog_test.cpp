// The pitch and speed profile dialog driven headless: the profile it hands
// back for its shapes, the mode, and the profile file through OK and a new
// run (a user preset of more points than the file keeps).

#include "effects/framework/dialogs/pitch_speed_profile.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/dialogs/data_home_helper.h"
#include "tests/effects/framework/dialogs/effect_dialog_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class PitchSpeedProfileDialogTest : public fwtest::EffectDialogFixture
{
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        data_ = config.Folder() + "/data";
        dataHome_.Enter(data_);
        curve_.width = curve_.height = 255;
    }
    void TearDown() override
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        window = nullptr;
        dialog_.reset();
        EffectDialogFixture::TearDown();
        dataHome_.Leave();
    }
    // A new run over a sound of 44100 frames, up to its ready step.
    PitchSpeedProfileDialog* Open()
    {
        if (window && window->IsAlive())
            window->DestroyWindow();
        dialog_ = std::make_unique<PitchSpeedProfileDialog>(Sine(440, kRate), Sine(440, kRate), nullptr,
                                                            &mode_, &profile_, &curve_);
        Show(dialog_.get(), kPitchSpeedProfileWidthUnits, kPitchSpeedProfileHeightUnits);
        DispatchPendingEvents();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        return dialog_.get();
    }
    std::vector<std::pair<int64_t, double>> Profile() const
    {
        std::vector<std::pair<int64_t, double>> out;
        for (RatePoint* p = profile_.Head(); p; p = p->next)
            out.emplace_back(p->position, p->rate);
        return out;
    }
    // `xxd -p -l 1` of the profile file.
    std::string FirstByte() { return fwtest::FirstByteHex(data_ + "/klangor/pitchspeedprofile.dat"); }

    std::unique_ptr<PitchSpeedProfileDialog> dialog_;
    int32_t mode_ = 0;
    LRatePointList profile_;
    KRCurvePoints curve_;
    std::string data_;
    fwtest::ScopedDataHome dataHome_;
};

TEST_F(PitchSpeedProfileDialogTest, ShapesGiveTheirSpeedsAtTheEndsOfTheSound)
{
    PitchSpeedProfileDialog* d = Open();
    ASSERT_GT(d->EditorWidth(), 0);
    ASSERT_GT(d->EditorHeight(), 0);
    EXPECT_EQ(curve_.width, d->EditorWidth());
    EXPECT_EQ(curve_.height, d->EditorHeight());
    // Without a file: the flat line, 1.0 from the first frame to the last.
    using P = std::vector<std::pair<int64_t, double>>;
    const double half = double(d->EditorHeight() / 2) / d->EditorHeight();
    const double flat = half < 0.5 ? 2 - 2 * half : 1.5 - half;
    EXPECT_EQ(Profile(), (P{{0, flat}, {kRate, flat}}));

    struct Case
    {
        int row;
        double first, last;
    } cases[] = {
        {1, 2.0, 0.5}, // Fast to Slow
        {2, 0.5, 2.0}, // Slow to Fast
        {3, 2.0, 2.0}, // Speed Up All
        {4, 0.5, 0.5}, // Slow Down All
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Choose(kProfilePresetComboId, c.row);
        // The preview reads the curve the same way.
        d->CollectProfilePoints();
        const P p = Profile();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].first, 0);
        EXPECT_EQ(p[1].first, kRate);
        EXPECT_DOUBLE_EQ(p[0].second, c.first);
        EXPECT_DOUBLE_EQ(p[1].second, c.last);
    }
    // "Set Flat" after a shape: two points again, and "Select Preset".
    d->OnCommand(kProfileFlatButtonId, 0);
    EXPECT_EQ(curve_.count, 2u);
    EXPECT_EQ(Selected(kProfilePresetComboId), 0);
    d->CollectProfilePoints();
    EXPECT_EQ(Profile(), (P{{0, flat}, {kRate, flat}}));

    // The mode follows the radio buttons.
    d->OnCommand(kProfileSpeedId, 0);
    EXPECT_EQ(mode_, 2);
    d->OnCommand(kProfilePitchId, 0);
    EXPECT_EQ(mode_, 1);
}

TEST_F(PitchSpeedProfileDialogTest, AUserPresetOf254PointsIsSavedWholeAndReopensAs64)
{
    // A stored user preset holding more points than the record's places.
    const char* list = "EffectPresets\\PitchSpeedProfile";
    WriteSettingInt(list, "PresetCount", 1);
    WriteSettingString(kSettingsCurrentUser, list, "0", "Many");
    const std::string section = std::string(list) + "\\Many";
    WriteSettingInt(section.c_str(), "PointsX_Count", 300);
    WriteSettingInt(section.c_str(), "PointsY_Count", 300);
    for (int i = 0; i < 300; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "PointsX_%d", i);
        WriteSettingInt(section.c_str(), key, i);
        std::snprintf(key, sizeof key, "PointsY_%d", i);
        WriteSettingInt(section.c_str(), key, i % 100);
    }
    PitchSpeedProfileDialog* d = Open();
    int row = -1;
    for (int i = 0; i < Count(kProfilePresetComboId); ++i)
        if (ItemText(kProfilePresetComboId, i) == "Many")
            row = i;
    ASSERT_GE(row, kPitchSpeedBuiltInPresets);
    Choose(kProfilePresetComboId, row);
    EXPECT_EQ(curve_.count, 254u);
    EXPECT_EQ(curve_.points[253].x, 253);
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(FirstByte(), "fe");

    Open();
    EXPECT_EQ(curve_.count, 64u);
    EXPECT_EQ(Profile().size(), 64u);
}

TEST_F(PitchSpeedProfileDialogTest, TheCurveComesBackFromTheFileInTheEditorsCoordinates)
{
    PitchSpeedProfileDialog* d = Open();
    Choose(kProfilePresetComboId, 1); // Fast to Slow
    ASSERT_TRUE(d->OnOK());
    EXPECT_EQ(FirstByte(), "02");
    // A new run starts from the saved curve, not the flat line.
    curve_ = KRCurvePoints();
    curve_.width = curve_.height = 255;
    Open();
    ASSERT_EQ(Profile().size(), 2u);
    EXPECT_DOUBLE_EQ(Profile()[0].second, 2.0);
    EXPECT_DOUBLE_EQ(Profile()[1].second, 0.5);
}

} // namespace
