#include "core/settings/usage_counter.h"

#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"

#include <cstdint>

// A run nobody watches is no use of the program: it counts nothing.
void IncrementUsageCounter(const char* feature)
{
    if (IsUnattendedRun())
        return;
    uint32_t count = static_cast<uint32_t>(ReadSettingInt("UsageStats", feature, 0));
    WriteSettingInt("UsageStats", feature, static_cast<int32_t>(count + 1));
}

void RecordUsageChoice(const char* name, int32_t value)
{
    if (IsUnattendedRun())
        return;
    WriteSettingInt("UsageStatsChoice", name, value);
}
