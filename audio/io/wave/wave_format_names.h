#pragma once

#include <cstdint>

// Display name of a WAV format tag for failure messages; null for a tag
// missing from the table.
const char* FindWaveFormatName(uint16_t tag);
