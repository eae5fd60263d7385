#pragma once

#include <cstdint>

// Counts how often a feature is used: "UsageStats"/feature, as decimal text.
void IncrementUsageCounter(const char* feature);
// "UsageStatsChoice"/name := value: which answer the user gave to a question.
void RecordUsageChoice(const char* name, int32_t value);
