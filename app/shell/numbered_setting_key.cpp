#include "app/shell/numbered_setting_key.h"

#include "core/text/formatter.h"
#include "platform/prefs/preferences.h"

#include <cstring>
#include <string>
#include <vector>

void CreateNumberedSettingKey(const LSettingsKey& parent, LSettingsKey* child)
{
    std::vector<std::string> keys = platform::prefs::CopyKeyList(kSettingsDomain);
    size_t n = std::strlen(parent.path);
    const char* format = n && parent.path[n - 1] == '/' ? "%s%s/" : "%s/%s/";
    for (int i = 1;; ++i) {
        child->user = parent.user;
        FormatToBuffer(child->name, kSettingTextSize, "%d", i);
        FormatToBuffer(child->path, kSettingTextSize, format, parent.path, child->name);
        bool used = false;
        for (const std::string& key : keys) {
            if (key.compare(0, std::strlen(child->path), child->path) == 0) {
                used = true;
                break;
            }
        }
        if (!used)
            return;
    }
}
