#include "core/settings/auto_action_setting.h"

#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AutoAction : public SettingsSandbox
{
protected:
    static std::string Stored(const char* section)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, "bEnabled", "<none>", value);
        return value;
    }
};

TEST_F(AutoAction, TheStoredValueDecidesElseTheDefaultAndUnavailableIsNeverOn)
{
    const struct
    {
        const char* stored; // null: nothing stored
        bool available, defaultOn, enabled;
    } cases[] = {
        {nullptr, true, true, true}, {nullptr, true, false, false}, {"0", true, true, false},
        {"0x", true, true, false},   {"1", true, false, true},      {"yes", true, false, true},
        {"1", false, true, false},   {nullptr, false, true, false},
    };
    for (const auto& c : cases) {
        DeleteSetting("AutoDereverb", "bEnabled");
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "AutoDereverb", "bEnabled", c.stored);
        const AutoActionSetting s("AutoDereverb", c.available, c.defaultOn);
        EXPECT_EQ(s.IsEnabled(), c.enabled)
            << (c.stored ? c.stored : "(none)") << " " << c.available << c.defaultOn;
    }
}

TEST_F(AutoAction, ToggleWritesTheInverseAndLeavesAnUnavailableActionAlone)
{
    const AutoActionSetting s("ExportBtn", true, false);
    s.Toggle();
    EXPECT_EQ(Stored("ExportBtn"), "1");
    EXPECT_TRUE(s.IsEnabled());
    s.Toggle();
    EXPECT_EQ(Stored("ExportBtn"), "0");
    const AutoActionSetting off("AutoDenoise", false, true);
    off.Toggle();
    EXPECT_EQ(Stored("AutoDenoise"), "<none>");
    // The section is cut to its 260-byte field.
    const AutoActionSetting longName(std::string(300, 'x').c_str(), true, true);
    EXPECT_EQ(std::string(longName.section).size(), 259u);
}

} // namespace
