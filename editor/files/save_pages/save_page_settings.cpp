/*
 * Stores numbers and flags as text under the current user and reads them back with a fallback for
 * a missing value.
 */
#include "editor/files/save_pages/save_page_settings.h"

#include "core/settings/settings_store.h"

#include <cstdio>

void WriteSettingNumber(const char* section, const char* name, int32_t value)
{
    // The longest int32_t, "-2147483648", takes 11 characters and the terminator, so 16 bytes
    // suffice.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, name, text);
}

void WriteSettingFlag(const char* section, const char* name, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, name, on ? "1" : "0");
}

namespace formatpage {

void StoreRateAndChannels(const char* section, uint32_t rate, uint8_t channels, bool matchChannels, bool matchRate)
{
    WriteSettingNumber(section, "Channels", channels);
    WriteSettingNumber(section, "SampleRate", int32_t(rate));
    WriteSettingFlag(section, "MatchSourceChannels", matchChannels);
    WriteSettingFlag(section, "MatchSourceSampleRate", matchRate);
}

bool FlagOn(const char* section, const char* name, bool absent)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    // The read defaults to an empty text, so an entry stored empty counts as absent too.
    return text[0] ? text[0] != '0' : absent;
}

uint8_t StoredByte(const char* section, const char* name, int32_t fallback)
{
    const int32_t v = ReadSettingInt(section, name, fallback);
    // Too low a number is not raised to 0: -1 gives 255, as 300 does.
    return v < 0 || v > 255 ? 255 : uint8_t(v);
}

} // namespace formatpage
