#pragma once

// The usage counters and prompts of the main window's close: the run's
// length, the days used, the long-term page, the post-install and
// thanks-for-the-week pages, the run count with its rating prompt on the
// ninth run (or the pending survey instead), the related-programs offer, the
// usage-count file and, at a system quit, the launch-at-login entry.

#include "promo/promo_services.h"

#include <cstdint>
#include <string>
#include <vector>

struct QuitCountersInput
{
    int64_t startTime = 0;   // the main window's creation; 0 or less: not recorded
    bool systemQuit = false; // log-out, restart or shut-down
};

// The close's steps from the counting to the launch-at-login entry.
void RunQuitCounters(const QuitCountersInput& input);

// The shared setting "Settings"/"RelatedRuns" as a number, 0 when absent.
int ReadRelatedRuns();

// The rating question; a choice opens the rating page with ratings 1 to 4.
void RunRatingPrompt();
std::string MakeRatingPageURL(int rating);

// "KlangorCounts.txt" in the caches folder: u32 n, n entries of {u16 id,
// u16 0, u32 count}. Rewritten in place under an exclusive lock and cut to
// its length after the write, so a reader never sees an empty table.
std::string UsageCountFilePath();
bool SaveUsageCountFile(const std::vector<PromoUsageCount>& entries);
