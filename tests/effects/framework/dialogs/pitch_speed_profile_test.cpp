// The pitch and speed profile: the speed of a curve height, the frame of a
// curve column, the factory shapes, the editor's height per screen density,
// and the profile file in the data folder (a count byte and u16 pairs).

#include "effects/framework/dialogs/pitch_speed_profile.h"

#include "tests/effects/framework/dialogs/data_home_helper.h"
#include "tests/effects/framework/framework_test_helper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The upper half of the curve runs from 2.0 down to 1.0 as 2 - 2*y/H, the lower half from 1.0 down
// to 0.5 as 1.5 - y/H. With H = 200, y = 50 gives 2 - 0.5 = 1.5 and y = 150 gives 1.5 - 0.75 =
// 0.75. Both halves meet at 1.0 for y = 100, so the line has a bend there but no jump.
TEST(PitchSpeedProfile, HeightsMapToSpeedsAndColumnsToFrames)
{
    struct Case
    {
        uint16_t y;
        double factor;
    } cases[] = {{0, 2.0}, {50, 1.5}, {100, 1.0}, {150, 0.75}, {200, 0.5}, {25, 1.75}, {175, 0.625}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ProfileSpeedFactor(c.y, 200), c.factor) << c.y;
    // H/2 of an odd height lies just above the middle.
    EXPECT_DOUBLE_EQ(ProfileSpeedFactor(127, 255), 2.0 - 2.0 * 127.0 / 255.0);

    EXPECT_EQ(ProfileFrame(0, 300, 44100), 0);
    // A column equal to the width maps to the frame count itself, one past the last frame index.
    // Between the ends it is proportional: 100 of 300 columns is a third of 44100, 14700.
    EXPECT_EQ(ProfileFrame(300, 300, 44100), 44100);
    EXPECT_EQ(ProfileFrame(100, 300, 44100), 14700);
    EXPECT_EQ(ProfileFrame(1, 3, 10), 3); // 3.33 truncated
    // A zero width gives frame 0 instead of a division by zero.
    EXPECT_EQ(ProfileFrame(5, 0, 10), 0);

    KRCurvePoints curve;
    curve.count = 3;
    curve.points[0] = {0, 100};
    curve.points[1] = {150, 50};
    curve.points[2] = {300, 150};
    // The width, height and length come from the arguments, as the curve's own size is not set
    // here. The middle point at column 150 of 300 falls on half of 88200 frames.
    const std::vector<ProfilePoint> points = CollectProfilePoints(curve, 300, 200, 88200);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].frame, 44100);
    EXPECT_DOUBLE_EQ(points[1].factor, 1.5);
    EXPECT_EQ(points[2].frame, 88200);
    EXPECT_DOUBLE_EQ(points[2].factor, 0.75);
    EXPECT_TRUE(CollectProfilePoints(curve, 300, 200, 0).empty()) << "no sound, no profile";
    EXPECT_TRUE(CollectProfilePoints(curve, 0, 200, 100).empty());
}

TEST(PitchSpeedProfile, FactoryShapesReplaceTheCurveByTwoPoints)
{
    // With a height of 255 the middle is 127, the half rounded down. The last two shapes start
    // there and end at 102 = 0.4 * 255, a speed of 2 - 0.8 = 1.2, and at 153 = 0.6 * 255, a speed
    // of 1.5 - 0.6 = 0.9. The second point's x is the width itself, 400.
    struct Case
    {
        int32_t index;
        const char* name;
        KRCurvePoint first, second;
    } cases[] = {
        {0, "Select Preset", {0, 127}, {400, 127}}, {1, "Fast to Slow", {0, 0}, {400, 255}},
        {2, "Slow to Fast", {0, 255}, {400, 0}},    {3, "Speed Up All", {0, 0}, {400, 0}},
        {4, "Slow Down All", {0, 255}, {400, 255}}, {5, "0 to 20% increase", {0, 127}, {400, 102}},
        {6, "0 to 10% decrease", {0, 127}, {400, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRCurvePoints curve;
        curve.width = 400;
        curve.height = 255;
        curve.count = 40; // whatever the curve had
        ASSERT_TRUE(ApplyFactoryProfile(&curve, c.index));
        EXPECT_STREQ(FactoryProfileName(c.index), c.name);
        ASSERT_EQ(curve.count, 2u);
        EXPECT_EQ(curve.points[0].x, c.first.x);
        EXPECT_EQ(curve.points[0].y, c.first.y);
        EXPECT_EQ(curve.points[1].x, c.second.x);
        EXPECT_EQ(curve.points[1].y, c.second.y);
    }
    // The last two shapes end at 1.2 and 0.9 times the speed, as named (within a pixel).
    EXPECT_NEAR(ProfileSpeedFactor(102, 255), 1.2, 2.0 / 255);
    // One pixel is worth 2/255 of speed in the upper half but 1/255 in the lower, hence the
    // smaller tolerance.
    EXPECT_NEAR(ProfileSpeedFactor(153, 255), 0.9, 1.0 / 255);
    KRCurvePoints curve;
    curve.count = 5;
    // An index past the shapes returns false and must leave the curve as it was, so the count
    // stays 5.
    EXPECT_FALSE(ApplyFactoryProfile(&curve, 7)) << "user presets are not factory shapes";
    EXPECT_EQ(curve.count, 5u);
}

TEST(PitchSpeedProfile, EditorHeightFollowsTheScreenDensity)
{
    // The height does not simply fall as the scale grows: it goes 250, 390, 270, 176. The scales
    // sit on both sides of each change, such as 1.3 and 1.35.
    struct Case
    {
        double scale;
        int32_t points;
    } cases[] = {{1.0, 250}, {1.3, 250}, {1.35, 390}, {1.5, 390}, {1.7, 270}, {1.9, 270}, {2.0, 176}, {3.0, 176}};
    for (const Case& c : cases)
        EXPECT_EQ(ProfileEditorHeightPoints(c.scale), c.points) << c.scale;
}

class PitchSpeedProfileFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.Enter("profile"));
        // The data folder lies inside the config sandbox, so the sandbox is entered first and left
        // last.
        data_ = config.Folder() + "/data";
        dataHome_.Enter(data_);
    }
    void TearDown() override
    {
        dataHome_.Leave();
        config.Leave();
    }
    // `xxd -p -l 1` of the file: its first byte in hex.
    std::string FirstByte() { return fwtest::FirstByteHex(data_ + "/klangor/pitchspeedprofile.dat"); }
    fwtest::ConfigSandbox config;
    std::string data_;
    fwtest::ScopedDataHome dataHome_;
};

TEST_F(PitchSpeedProfileFile, AUserPresetOf254PointsIsSavedWholeAndReadsBackAs64)
{
    EXPECT_EQ(PitchSpeedProfilePath(), data_ + "/klangor/pitchspeedprofile.dat");
    // A preset of 300 points keeps the record's 254.
    std::vector<int32_t> xs, ys;
    for (int32_t i = 0; i < 300; ++i) {
        xs.push_back(i);
        ys.push_back(i % 200);
    }
    KRCurvePoints curve;
    curve.width = 400;
    curve.height = 250;
    SetProfilePresetPoints(&curve, xs, ys);
    ASSERT_EQ(curve.count, 254u);
    // With 300 x values and 10 y values, points without a partner are dropped.
    ys.resize(10);
    KRCurvePoints shorter;
    SetProfilePresetPoints(&shorter, xs, ys);
    EXPECT_EQ(shorter.count, 10u) << "the shorter array decides";

    ASSERT_TRUE(SavePitchSpeedProfile(curve));
    // The count byte 254 is fe in hex, so the save did not cut the curve to the 64 points that a
    // load returns.
    EXPECT_EQ(FirstByte(), "fe");

    KRCurvePoints back;
    // The same size as the saved curve, so the points are expected back unchanged.
    back.width = 400;
    back.height = 250;
    LoadPitchSpeedProfile(&back);
    ASSERT_EQ(back.count, 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(back.points[i].x, i);
        EXPECT_EQ(back.points[i].y, i % 200);
    }
}

TEST_F(PitchSpeedProfileFile, AMissingFileGivesTheFlatLine)
{
    KRCurvePoints curve;
    curve.width = 300;
    curve.height = 250;
    // A leftover count that the load has to replace even though there is no file to read.
    curve.count = 9;
    LoadPitchSpeedProfile(&curve);
    ASSERT_EQ(curve.count, 2u);
    EXPECT_EQ(curve.points[0].x, 0);
    // Half of the even height 250 is exactly 125, where the speed is exactly 1.0.
    EXPECT_EQ(curve.points[0].y, 125);
    EXPECT_EQ(curve.points[1].x, 300);
    EXPECT_EQ(curve.points[1].y, 125);
}

} // namespace
