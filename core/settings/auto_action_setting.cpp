/*
 * Reads and flips one action's on/off state directly in the settings store, with no cached answer,
 * so a Toggle shows in the next IsEnabled.
 */
#include "core/settings/auto_action_setting.h"

#include "core/settings/settings_store.h"

#include <cstring>

AutoActionSetting::AutoActionSetting(const char* sectionName, bool isAvailable, bool isDefaultOn)
    : available(isAvailable ? 1 : 0), defaultOn(isDefaultOn ? 1 : 0)
{
    if (sectionName) {
        std::strncpy(section, sectionName, sizeof section - 1);
        // strncpy writes no terminator when it cuts a name, so the last byte is set here.
        section[sizeof section - 1] = 0;
    }
}

bool AutoActionSetting::IsEnabled() const
{
    if (!available)
        return false;
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, "bEnabled", "", value);
    if (!value[0])
        return defaultOn != 0;
    return value[0] != '0';
}

void AutoActionSetting::Toggle() const
{
    if (!available)
        return;
    WriteSettingString(kSettingsCurrentUser, section, "bEnabled", IsEnabled() ? "0" : "1");
}
