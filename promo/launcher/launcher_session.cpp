#include "promo/launcher/launcher_session.h"

#include "core/settings/settings_store.h"

#include <cmath>
#include <strings.h>

int SuiteLauncherSession::ChooseTab(const std::vector<std::string>& titles)
{
    if (selected.empty()) {
        char stored[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "SelectedTab", "Audio", stored);
        selected = stored;
    }
    if (titles.empty())
        return -1;
    for (size_t i = 0; i < titles.size(); ++i)
        if (strcasecmp(titles[i].c_str(), selected.c_str()) == 0)
            return int(i);
    return 0;
}

void SuiteLauncherSession::Close(const char* currentTab, double secondsOpen)
{
    if (currentTab && currentTab[0])
        WriteSettingString(kSettingsCurrentUser, "Settings", "SelectedTab", currentTab);
    const int32_t seconds = secondsOpen > 0 ? int32_t(std::lround(secondsOpen)) : 0;
    WriteSettingInt("SuiteUsage", "os", ReadSettingInt("SuiteUsage", "os", 0) + seconds);
}
