#pragma once

// Counts how often a feature is used: "UsageStats"/feature, as decimal text.
void IncrementUsageCounter(const char* feature);
