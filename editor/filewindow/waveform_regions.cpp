// The project's regions as overlays of a waveform view.

#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/waveform_gestures.h"
#include "editor/filewindow/waveform_view.h"

#include <strings.h>

#include <algorithm>

namespace {

// Kinds of the view's mouse gesture that move or size a region.
bool IsRegionGesture(int32_t kind)
{
    return kind == 10 || kind == 11 || kind == 12;
}

} // namespace

// Overlays leave the list through this function, because the view and a running drag hold raw
// pointers to list nodes. Those pointers are cleared before the node is freed. Other nodes keep
// their addresses, and the returned iterator lets a caller's loop go on after the erase.
std::list<WaveformRegion>::iterator KRWaveformView::EraseRegion(std::list<WaveformRegion>::iterator it)
{
    const WaveformRegion* gone = &*it;
    if (currentOverlay == gone)
        currentOverlay = nullptr;
    if (hoveredRegion == gone)
        hoveredRegion = nullptr;
    if (pressedRegion == gone)
        pressedRegion = nullptr;
    // A drag of this region goes on without it: it commits and sends nothing.
    if (auto* drag = dynamic_cast<RegionDragGesture*>(gesture.get()); drag && drag->region == gone)
        drag->region = nullptr;
    return regions.erase(it);
}

void KRWaveformView::ClearRegions()
{
    for (auto it = regions.begin(); it != regions.end();)
        it = EraseRegion(it);
}

// Makes the new overlay the current one, so after several calls in a row the last region added is
// current. The pointer stays good while the list grows, since std::list doesn't move its nodes.
void KRWaveformView::AddRegionOverlay(const RegionNode& region)
{
    WaveformRegion item;
    item.id = region.id;
    item.name = region.name;
    item.rate = int32_t(region.rate);
    item.start = region.start;
    item.end = region.end;
    // The entry of the region's colour id, "Chocolate" for an unknown one.
    item.colourId = region.colourId;
    if (const RegionColourEntry* entry = FindRegionColour(regionColours, region.colourId))
        std::copy(std::begin(entry->colours), std::end(entry->colours), std::begin(item.colours));
    UpdateRegionExtent(&item);
    // Longer regions first; among equal lengths the newer goes in front.
    const LSoundTime length = item.end - item.start;
    // With lengths 500, 300 and 100 in the list, a new 300 stops at the old 300 and is inserted
    // before it.
    auto at = std::find_if(regions.begin(), regions.end(),
                           [length](const WaveformRegion& r) { return r.end - r.start <= length; });
    currentOverlay = &*regions.insert(at, std::move(item));
}

// A null file name matches no region and leaves the view without overlays.
void KRWaveformView::RebuildRegionOverlays(const std::list<RegionNode>& list, const char* fileName,
                                           bool redraw)
{
    ClearRegions();
    for (const RegionNode& region : list)
        if (fileName && strcasecmp(region.fileName.c_str(), fileName) == 0)
            AddRegionOverlay(region);
    if (!regions.empty() && redraw)
        Redraw();
}

void KRWaveformView::UpdateRegionOverlays(const std::list<RegionNode>& list, const char* fileName,
                                          uint32_t mode, uint32_t id)
{
    // While a region is being moved or sized the list isn't applied, so it can't overwrite the
    // extent under the mouse.
    if (IsRegionGesture(Gesture().kind))
        return;
    if (list.empty()) {
        ClearRegions();
        Redraw();
        return;
    }
    // Mode 2 syncs the extents and drops vanished regions, mode 1 removes the one with the given
    // id, mode 0 adds those not shown yet.
    switch (mode) {
    case 2:
        for (WaveformRegion& overlay : regions) {
            auto region = std::find_if(list.begin(), list.end(),
                                       [&overlay](const RegionNode& r) { return r.id == overlay.id; });
            if (region == list.end())
                continue;
            // Marks overlays whose id is still in the list; the loop below erases the rest and
            // resets the marks, so the next pass starts from 0 again.
            overlay.mark = 1;
            if (region->start != overlay.start || region->end != overlay.end)
                SetRegionExtent(&overlay, region->start, region->end, false);
        }
        for (auto it = regions.begin(); it != regions.end();) {
            if (it->mark) {
                it->mark = 0;
                ++it;
                continue;
            }
            it = EraseRegion(it);
        }
        Redraw();
        break;
    case 1:
        for (auto it = regions.begin(); it != regions.end(); ++it) {
            if (it->id == id) {
                // The erase invalidates the iterator, so the loop must end here.
                EraseRegion(it);
                break;
            }
        }
        Redraw();
        break;
    case 0: {
        bool added = false;
        for (const RegionNode& region : list) {
            if (!fileName || region.fileName != fileName)
                continue;
            // The id check lets the same list be passed again without adding duplicates.
            const bool shown = std::any_of(regions.begin(), regions.end(),
                                           [&region](const WaveformRegion& o) { return o.id == region.id; });
            if (!shown) {
                AddRegionOverlay(region);
                added = true;
            }
        }
        if (added)
            Redraw();
        break;
    }
    default:
        break;
    }
}
