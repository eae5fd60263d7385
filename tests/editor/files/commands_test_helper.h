#pragma once

// Small tools the file command tests share: settings read back, sox and other
// commands run over the tests' own folders (no quotes in their names).

#include "core/settings/settings_store.h"
#include "core/text/string_long.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace cmdtest {

// A current-user setting as text, empty when absent.
inline std::string Setting(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// True when `sox arguments` succeeds.
inline bool Sox(const std::string& arguments)
{
    return system(("sox " + arguments + " 2>/dev/null").c_str()) == 0;
}

// What the command printed on standard output.
inline std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

} // namespace cmdtest
