/*
 * Checks how setting sections work on top of flat preference keys, where a slash separates levels
 * and a key ending in a slash marks a level. The tests write keys straight into the preferences
 * domain, call the section functions, and then compare the key list or single values. The fixture
 * gives each test that writes an empty preferences folder, so whole key lists can be compared
 * exactly.
 */
#include "core/settings/settings_sections.h"

#include "core/settings/settings_fixture_helper.h"
#include "platform/prefs/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SettingsSections = SettingsSandbox;

// The value is the same for every key, because the tests that use this look only at key names.
void Put(const char* key)
{
    platform::prefs::SetValue(kSettingsDomain, key, std::string("v"));
}

std::vector<std::string> Keys()
{
    return platform::prefs::CopyKeyList(kSettingsDomain);
}

TEST_F(SettingsSections, CreateParentsWritesMarkersOnce)
{
    // Only the levels above the last component get a marker, so "A/B/C" gives "A/" and "A/B/" but
    // nothing for C. Each marker holds the bare name of its level.
    CreateSettingParents(kSettingsCurrentUser, "A/B/C");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"A/", "A/B/"}));
    EXPECT_EQ(platform::prefs::CopyValue(kSettingsDomain, "A/"), std::string("A"));
    EXPECT_EQ(platform::prefs::CopyValue(kSettingsDomain, "A/B/"), std::string("B"));
    // A changed marker shows that the second call writes nothing.
    platform::prefs::SetValue(kSettingsDomain, "A/", std::string("kept"));
    CreateSettingParents(kSettingsCurrentUser, "/A/B");
    EXPECT_EQ(platform::prefs::CopyValue(kSettingsDomain, "A/"), std::string("kept"));
    EXPECT_EQ(Keys().size(), 2u);
}

TEST(SettingsKeyNames, LastKeyComponent)
{
    struct Case
    {
        const char* path;
        const char* want;
    } cases[] = {{"A/B/", "B"}, {"A", "A"}, {"", ""}, {"A/B/C", "C"}};
    for (const Case& c : cases) {
        char out[kSettingTextSize];
        LastKeyComponent(out, c.path);
        EXPECT_STREQ(out, c.want) << c.path;
    }
}

TEST_F(SettingsSections, WalkLevelsInCaseInsensitiveOrder)
{
    for (const char* k : {"P/b/x", "P/A/y", "P/c", "Q/z", "P/A/w"})
        Put(k);
    std::vector<std::string> seen;
    char out[kSettingTextSize] = "";
    std::string after;
    // The walk keeps no state of its own: each call gets the name found last and returns the next
    // one, starting from an empty name. At the end it returns false and leaves the output empty.
    while (FindNextSettingsSubsection(kSettingsCurrentUser, "P/", after.c_str(), out)) {
        seen.push_back(out);
        after = out;
    }
    // A has two keys below it but is listed once, and "P/c" is listed although it has nothing
    // below it.
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_STREQ(out, "");
}

TEST_F(SettingsSections, HasChildrenSeesDirectValuesAndLevelsOnly)
{
    LSettingsKey paths(kSettingsCurrentUser, "Paths");
    EXPECT_STREQ(paths.path, "Paths/");
    Put("Paths/1/x/y");
    // "Paths/1/x/y" lies two levels below "Paths/1/" and there is no marker "Paths/1/x/", so it
    // does not count as a child.
    EXPECT_FALSE(SettingsSectionHasChildren(paths, "1"));
    Put("Paths/1/Enable");
    EXPECT_TRUE(SettingsSectionHasChildren(paths, "1"));
    EXPECT_FALSE(SettingsSectionHasChildren(paths, "2"));
    Put("Paths/2/Sub/");
    EXPECT_TRUE(SettingsSectionHasChildren(paths, "2"));
    // The section itself: only its direct level markers and values count.
    EXPECT_FALSE(SettingsSectionHasChildren(paths, ""));
    Put("Paths/3/");
    EXPECT_TRUE(SettingsSectionHasChildren(paths, ""));
    LSettingsKey empty(kSettingsCurrentUser, "Nothing");
    EXPECT_FALSE(SettingsSectionHasChildren(empty, ""));
}

TEST_F(SettingsSections, DeleteSectionRemovesEverythingBelowCaseInsensitively)
{
    for (const char* k : {"Presets/", "Presets/a", "PRESETS/b/c", "PresetsOld/a", "Other/x"})
        Put(k);
    // The section may be given with or without its final slash. "PresetsOld/a" stays because the
    // match must end at a level, not just begin with the same letters.
    DeleteSettingsSection(kSettingsCurrentUser, "Presets");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"Other/x", "PresetsOld/a"}));
    DeleteSettingsSection(kSettingsCurrentUser, "Other/");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"PresetsOld/a"}));
}

TEST_F(SettingsSections, WriteForProgramUsesItsLowerCasedDomain)
{
    WriteSettingForProgram(kSettingsCurrentUser, "MyTool", "Settings", "Mode", "2");
    EXPECT_EQ(platform::prefs::CopyValue("com.orvosoftware.mytool", "Settings/Mode"), std::string("2"));
    EXPECT_FALSE(platform::prefs::CopyValue(kSettingsDomain, "Settings/Mode").has_value());
    // A name that would leave the preferences folder writes nothing.
    WriteSettingForProgram(kSettingsCurrentUser, "../../evil", "S", "n", "v");
    EXPECT_EQ(platform::prefs::CopyValue("com.orvosoftware.../../evil", "S/n"), std::nullopt);
}

} // namespace
