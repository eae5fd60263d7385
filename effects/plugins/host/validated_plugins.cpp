/*
 * Reads the stored list of plug-in paths and tests a path against it; the list is read again for
 * each test and not cached here.
 */
#include "effects/plugins/host/validated_plugins.h"

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"

#include <cstdio>

std::vector<std::string> ReadValidatedVSTPaths(const char* section)
{
    std::vector<std::string> paths;
    const int32_t count = ReadSettingInt(section, "VSTs Counts", 0);
    for (int32_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "VSTPath %d", int(i));
        LStringLongTemplate<char> text;
        ReadSettingLongString(kSettingsCurrentUser, section, key, "", &text);
        // An empty entry is skipped without ending the walk, so a gap in the numbering does not
        // hide later paths.
        if (text.Length())
            paths.emplace_back(text.Data(), text.Length());
    }
    return paths;
}

bool IsValidatedVSTPath(const std::string& path, const char* section)
{
    if (path.empty())
        return false;
    for (const std::string& p : ReadValidatedVSTPaths(section))
        if (p == path)
            return true;
    return false;
}
