/*
 * Both lists are function-local statics, built at the first call and handed out by reference, so a
 * change made through one caller shows for all. The closed flag lives in the user's settings as
 * "1" or "0", which lets it outlast a crash.
 */
#include "effects/plugins/chain/plugin_lists.h"

#include "core/settings/settings_store.h"

#include <cstring>

namespace {

constexpr const char* kChainWindowSection = "Effect Chain Window";
constexpr const char* kClosedSafelyKey = "ClosedSafely";

} // namespace

std::vector<LSoundPluginInfo>& ProgramVSTList()
{
    static std::vector<LSoundPluginInfo> list;
    return list;
}

std::vector<LSoundPluginInfo>& ProgramAudioUnitList()
{
    static std::vector<LSoundPluginInfo> list;
    return list;
}

bool PluginWindowClosedSafely()
{
    // Only a stored "0" tells of a crash; a first run has nothing stored.
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kChainWindowSection, kClosedSafelyKey, "", value);
    return std::strcmp(value, "0") != 0;
}

void SetPluginWindowClosedSafely(bool closed)
{
    WriteSettingString(kSettingsCurrentUser, kChainWindowSection, kClosedSafelyKey, closed ? "1" : "0");
}
