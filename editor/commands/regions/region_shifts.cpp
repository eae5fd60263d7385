/*
 * Keeps region lists in step with a file's audio after an edit. ShiftRegionLists treats its two
 * lists differently: the first is only trimmed to the new length, the second is moved by delta.
 * RemoveRegionsInRange drops the regions that a frame range covers or cuts. Frames are the master
 * values; milliseconds are recomputed from them after a change.
 */
#include "editor/commands/regions/region_shifts.h"

#include "editor/commands/clipboard/clipboard_edit.h"

#include <strings.h>

namespace {

bool SameFile(const RegionNode& region, const char* fileName)
{
    return fileName && strcasecmp(region.fileName.c_str(), fileName) == 0;
}

} // namespace

RegionShiftResult ShiftRegionLists(RegionList* first, RegionList* second, const char* fileName,
                                   LSoundTime length, LSoundTime at, int64_t delta)
{
    RegionShiftResult result;
    if (first) {
        for (auto it = first->begin(); it != first->end();) {
            if (!SameFile(*it, fileName) || it->end < at) {
                ++it;
                continue;
            }
            result.firstListVisited = true;
            if (length == 0) {
                ++it;
                continue;
            }
            // With length 1000, a region 900 to 1200 becomes 900 to 1000, while one from 1000 to
            // 1200 has no frames left and is erased below.
            if (it->end > length) {
                it->end = length;
                it->endMilliseconds = FramesToMilliseconds(it->end, int32_t(it->rate));
            }
            if (it->start < it->end)
                ++it;
            else
                it = first->erase(it);
        }
    }
    if (second && length != at) {
        for (RegionNode& region : *second) {
            // The window's own list may leave the file name empty.
            if (!region.fileName.empty() && !SameFile(region, fileName))
                continue;
            // With at = 500 a region starting at 500 stays and one at 501 moves; at = 0 moves even
            // a region that starts at 0.
            if (at != 0 && region.start <= at)
                continue;
            region.start += delta;
            region.end += delta;
            region.startMilliseconds = FramesToMilliseconds(region.start, int32_t(region.rate));
            region.endMilliseconds = FramesToMilliseconds(region.end, int32_t(region.rate));
            result.secondListChanged = true;
        }
    }
    return result;
}

int RemoveRegionsInRange(RegionList* list, const char* fileName, LSoundTime start, LSoundTime end)
{
    int removed = 0;
    for (auto it = list->begin(); it != list->end();) {
        const LSoundTime s = it->start, e = it->end;
        const bool inside = start <= s && e <= end && s < e;
        // For the range 100 to 200, a region 50 to 150 is cut because 100 < 150 < 200; one from
        // 200 to 300 passes none of the four tests and stays.
        const bool cut = (start < s && s < end) || (start < e && e < end) || (s < start && start < e) ||
                         (s < end && end < e);
        if (SameFile(*it, fileName) && (inside || cut)) {
            it = list->erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}
