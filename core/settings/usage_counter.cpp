#include "core/settings/usage_counter.h"

#include "core/settings/settings_store.h"

#include <cstdint>

void IncrementUsageCounter(const char* feature)
{
    uint32_t count = static_cast<uint32_t>(ReadSettingInt("UsageStats", feature, 0));
    WriteSettingInt("UsageStats", feature, static_cast<int32_t>(count + 1));
}

void RecordUsageChoice(const char* name, int32_t value)
{
    WriteSettingInt("UsageStatsChoice", name, value);
}
