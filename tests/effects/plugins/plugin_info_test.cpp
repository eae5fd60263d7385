// The plug-in type of a family round-trips through the settings store, and
// only the two known types survive a load.

#include "effects/plugins/plugin_info.h"

#include "core/settings/settings_store.h"
#include "tests/effects/framework/framework_test_helper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PluginInfo : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(config.Enter("plugin-info")); }
    void TearDown() override { config.Leave(); }
    fwtest::ConfigSandbox config;
};

// Each row runs a whole load on a fresh object: only the exact texts "1" and "2" come back as
// numbers, the rest as 0.
TEST_F(PluginInfo, StoredTypesLoadAsOneTwoOrZero)
{
    struct Case
    {
        const char* stored; // nullptr: absent
        int32_t loaded;
    } cases[] = {{nullptr, 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"0", 0}, {"-1", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The sandbox is entered once per test, so a row would otherwise start with the value the
        // row before it stored.
        DeleteSetting("Settings", "VSTPluginType");
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Settings", "VSTPluginType", c.stored);
        LSoundPluginInfoBase info;
        // 7 is neither a known type nor the fallback, so reading 0 afterwards proves that the load
        // wrote the field.
        info.kind = 7;
        info.LoadPluginType("VST");
        EXPECT_EQ(info.kind, c.loaded);
    }
}

TEST_F(PluginInfo, SavedTypeIsAnIntegerUnderTheFamilysKey)
{
    LSoundPluginInfoBase info;
    info.kind = 2;
    info.SavePluginType("LADSPA");
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "LADSPAPluginType", "", text);
    EXPECT_STREQ(text, "2");
    LSoundPluginInfoBase back;
    back.LoadPluginType("LADSPA");
    EXPECT_EQ(back.kind, 2);
    // Families do not share a type.
    back.LoadPluginType("VST");
    // back held 2 from the load before, so 0 also shows that an absent key resets the field.
    EXPECT_EQ(back.kind, 0);
}

} // namespace
