#pragma once

// Settings and file reads the send dialogs' tests share.

#include "core/settings/settings_store.h"

#include <cstdio>
#include <string>

namespace sendtest {

// The stored text, "<none>" when the key is absent.
inline std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

inline void Store(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// The whole file, empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        out.append(block, n);
    fclose(f);
    return out;
}

} // namespace sendtest
