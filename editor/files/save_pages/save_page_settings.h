#pragma once

// The save format pages' writes to the settings store and the small reads
// their records' loaders share.

#include <cstdint>

// "%d" numbers and "1"/"0" flags in the current user's settings.
void WriteSettingNumber(const char* section, const char* name, int32_t value);
void WriteSettingFlag(const char* section, const char* name, bool on);

namespace formatpage {

// The sample rate and channels of a record, as the store holds them.
void StoreRateAndChannels(const char* section, uint32_t rate, uint8_t channels, bool matchChannels, bool matchRate);
// A stored "0" is off, any other text on; absent gives the fallback.
bool FlagOn(const char* section, const char* name, bool absent);
// A stored number outside 0..255 reads as 255.
uint8_t StoredByte(const char* section, const char* name, int32_t fallback);

} // namespace formatpage
