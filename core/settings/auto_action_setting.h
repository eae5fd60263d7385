#pragma once

// The record of one automatic action or suggestion button: its settings
// section holds "bEnabled"; an unavailable action is never enabled and is
// never written.

#include <cstdint>

struct AutoActionSetting
{
    uint8_t enabled = 0;
    char section[260] = {};
    uint8_t available = 1;
    uint8_t defaultOn = 1;

    AutoActionSetting() = default;
    // The section is cut at 259 characters.
    AutoActionSetting(const char* sectionName, bool isAvailable, bool isDefaultOn);

    // False when unavailable; else "bEnabled" of the section (on unless it
    // begins with '0'), the default when nothing is stored.
    bool IsEnabled() const;
    // Writes the inverse of IsEnabled as "1" or "0"; nothing when unavailable.
    void Toggle() const;
};
