#pragma once

// One entry of the feature search: the command it posts, what is shown and
// matched, where the feature lives and the submenu to open for it.

#include <cstdint>
#include <string>
#include <vector>

struct AppSearchItem
{
    // The three texts are copied, cut at 259 bytes.
    AppSearchItem(int32_t command, const char* name, const char* description, const char* path,
                  int32_t parentMenu);

    int32_t command = 0;
    char name[260] = {};
    char description[260] = {};
    char path[260] = {};
    int32_t parentMenu = -1; // -1: none
    // Extra words that also find the entry; none by default.
    std::vector<std::string> keywords;
};
