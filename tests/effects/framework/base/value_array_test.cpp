// Integer arrays in a user preset: "<name>_Count" and "<name>_<i>" in the
// preset's section of a temporary settings store; a stored count never
// writes past the caller's array.

#include "effects/framework/base/effect_presets.h"

#include "core/settings/settings_store.h"
#include "tests/effects/processors/effect_files_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A preset list with a fixed effect and preset name and no window. The array methods need only
// these two names to build their section.
struct Envelope : KREffectPresetList
{
    Envelope()
    {
        AttachPresetOwner(nullptr, "Envelope", nullptr);
        snprintf(currentName, sizeof currentName, "%s", "Soft");
    }
    std::string Section()
    {
        char s[260];
        return MakePresetKey(s, currentName);
    }
};

using ValueArray = EffectFiles;

TEST_F(ValueArray, WritesCountAndValuesUnderThePresetsSection)
{
    Envelope e;
    const int32_t xs[] = {0, 128, 255};
    e.WriteValueArray("PointsX", xs, 3);
    const std::string s = e.Section();
    EXPECT_EQ(s, "EffectPresets\\Envelope\\Soft");
    struct Key
    {
        const char* name;
        int32_t value;
    } keys[] = {{"PointsX_Count", 3}, {"PointsX_0", 0}, {"PointsX_1", 128}, {"PointsX_2", 255}};
    for (const Key& k : keys)
        EXPECT_EQ(ReadSettingInt(s.c_str(), k.name, -99), k.value) << k.name;

    int32_t back[8] = {};
    uint64_t count = 0;
    // The last two arguments are the value for missing entries and the room in the array. Three of
    // eight places are filled here, and count tells how many.
    e.ReadValueArray("PointsX", back, &count, -1, 8);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 128);
    EXPECT_EQ(back[2], 255);
}

TEST_F(ValueArray, CountsAreBoundedByTheCallersArray)
{
    Envelope e;
    const std::string s = e.Section();
    struct Case
    {
        const char* count;
        uint64_t expected;
    } cases[] = {
        {"0", 0}, {"", 0}, {"-5", 0}, {"4", 4}, {"1000000", 4},
    };
    for (const Case& c : cases) {
        // The count is written as text, which allows values that WriteValueArray would not
        // produce. "-5" reads as 0 and "1000000" is cut to the 4 places the call offers.
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, s.c_str(), "V_Count", c.count));
        for (int i = 0; i < 4; ++i)
            WriteSettingInt(s.c_str(), ("V_" + std::to_string(i)).c_str(), 10 + i);
        // Four entries of room and a guard after them.
        std::vector<int32_t> room(5, 77);
        // Starts at a value no case expects, so a count left unset would show.
        uint64_t count = 99;
        e.ReadValueArray("V", room.data(), &count, -1, 4);
        EXPECT_EQ(count, c.expected) << c.count;
        // Places from the count on must still hold 77: reading does not fill up the rest of the
        // array with the default.
        for (uint64_t i = 0; i < 4; ++i)
            EXPECT_EQ(room[i], i < c.expected ? int32_t(10 + i) : 77) << c.count << " entry " << i;
        EXPECT_EQ(room[4], 77) << "nothing past the array for count " << c.count;
    }
}

TEST_F(ValueArray, CountZeroWritesOnlyTheCountAndMissingValuesTakeTheDefault)
{
    Envelope e;
    const std::string s = e.Section();
    WriteSettingInt(s.c_str(), "PointsY_0", 5);
    // With a count of 0 the array is not touched, so null may be passed. Values left from a longer
    // array stay stored, but the count of 0 keeps them from being read.
    e.WriteValueArray("PointsY", nullptr, 0);
    EXPECT_EQ(ReadSettingInt(s.c_str(), "PointsY_Count", -1), 0);
    EXPECT_EQ(ReadSettingInt(s.c_str(), "PointsY_0", -1), 5) << "untouched";
    int32_t back[2] = {3, 3};
    uint64_t count = 7;
    e.ReadValueArray("PointsY", back, &count, -1, 2);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(back[0], 3);

    WriteSettingInt(s.c_str(), "Z_Count", 2);
    WriteSettingInt(s.c_str(), "Z_0", 9);
    // Z_1 was never written, so the second place takes the default of -4 while the count stays 2.
    e.ReadValueArray("Z", back, &count, -4, 2);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(back[0], 9);
    EXPECT_EQ(back[1], -4);
}

} // namespace
