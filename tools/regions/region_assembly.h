#pragma once

// Joining regions of the open files into one new sound, in a chosen order,
// with an optional stretch of silence between neighbours.

#include "audio/storage/cut_list.h"

#include <cstdint>
#include <functional>
#include <vector>

class LTaskContext;

// "AutoGap" (off only when it starts with "0", so absent means on) and
// "AutoGapTime" in milliseconds (default 300).
struct RegionAssemblyGap
{
    bool on = true;
    int32_t milliseconds = 300;
};
constexpr int32_t kRegionGapMaxMs = 10000;
constexpr int32_t kRegionGapStepMs = 100;

RegionAssemblyGap ReadRegionAssemblyGap();
// Stores "1"/"0" and the time clamped to 0..10,000 ms.
void StoreRegionAssemblyGap(const RegionAssemblyGap& gap);

// Frames of a gap at rate: rate x whole seconds + rate x the remaining
// milliseconds / 1000; 0 for a rate below 1.
LSoundTime RegionGapFrames(int32_t rate, int32_t milliseconds);

// The work the assembly hands to its owner.
struct RegionAssemblySteps
{
    // Copies the region with the id into out (emptied first); false when its
    // file is not open or no region has the id.
    std::function<bool(uint32_t id, LCutListAudio* out)> regionAudio;
    // Runs one insert in a progress window ("Insert File"); its status.
    std::function<int(const std::function<int(LTaskContext*)>& insert)> runInsert;
};

enum class RegionAssemblyOutcome
{
    kAssembled,
    kFirstMissing, // nothing made
    kInsertFailed, // failed or cancelled
};

// The regions of order one after the other into result (44,100 Hz mono to
// begin with): the first copied, every later one appended at the end, after
// the gap at the result's rate then; a later region that cannot be had is
// left out. Each append brings both to the larger rate and channel count.
RegionAssemblyOutcome AssembleRegionOrder(const std::vector<uint32_t>& order, const RegionAssemblyGap& gap,
                                          const RegionAssemblySteps& steps, LCutListAudio* result);
