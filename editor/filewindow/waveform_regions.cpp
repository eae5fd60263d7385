// The project's regions as overlays of a waveform view.

#include "editor/filewindow/edit_document.h"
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

void KRWaveformView::SetRegionExtent(RegionOverlay& overlay, LSoundTime start, LSoundTime end)
{
    const LSoundTime length = cutList.GetLength();
    overlay.start = std::clamp<LSoundTime>(start, 0, std::max<LSoundTime>(length, 0));
    overlay.end = std::clamp<LSoundTime>(end, overlay.start, std::max<LSoundTime>(length, 0));
    overlay.startColumn = SampleToColumn(overlay.start);
    overlay.endColumn = SampleToColumn(overlay.end);
}

void KRWaveformView::AddRegionOverlay(const RegionNode& region)
{
    RegionOverlay overlay;
    overlay.id = region.id;
    overlay.name = region.name;
    overlay.rate = int32_t(region.rate);
    overlay.start = region.start;
    overlay.end = region.end;
    overlay.colourIndex = uint32_t(region.colourId);
    overlay.colourName = overlay.colourIndex < regionPalette.size() ? regionPalette[overlay.colourIndex]
                                                                    : std::string("Chocolate");
    overlay.startColumn = SampleToColumn(overlay.start);
    overlay.endColumn = SampleToColumn(overlay.end);
    // Longer regions first; among equal lengths the newer goes in front.
    const LSoundTime length = overlay.end - overlay.start;
    auto at = std::find_if(regionOverlays.begin(), regionOverlays.end(),
                           [length](const RegionOverlay& o) { return o.end - o.start <= length; });
    currentOverlay = &*regionOverlays.insert(at, std::move(overlay));
}

void KRWaveformView::RebuildRegionOverlays(const std::list<RegionNode>& list, const char* fileName,
                                           bool redraw)
{
    regionOverlays.clear();
    currentOverlay = nullptr;
    for (const RegionNode& region : list)
        if (fileName && strcasecmp(region.fileName.c_str(), fileName) == 0)
            AddRegionOverlay(region);
    if (!regionOverlays.empty() && redraw)
        Redraw();
}

void KRWaveformView::UpdateRegionOverlays(const std::list<RegionNode>& list, const char* fileName,
                                          uint32_t mode, uint32_t id)
{
    if (IsRegionGesture(currentGesture))
        return;
    if (list.empty()) {
        currentOverlay = nullptr;
        regionOverlays.clear();
        Redraw();
        return;
    }
    switch (mode) {
    case 2:
        for (RegionOverlay& overlay : regionOverlays) {
            auto region = std::find_if(list.begin(), list.end(),
                                       [&overlay](const RegionNode& r) { return r.id == overlay.id; });
            if (region == list.end())
                continue;
            overlay.mark = 1;
            if (region->start != overlay.start || region->end != overlay.end)
                SetRegionExtent(overlay, region->start, region->end);
        }
        for (auto it = regionOverlays.begin(); it != regionOverlays.end();) {
            if (it->mark) {
                it->mark = 0;
                ++it;
                continue;
            }
            if (currentOverlay == &*it)
                currentOverlay = nullptr;
            it = regionOverlays.erase(it);
        }
        Redraw();
        break;
    case 1:
        for (auto it = regionOverlays.begin(); it != regionOverlays.end(); ++it) {
            if (it->id == id) {
                if (currentOverlay == &*it)
                    currentOverlay = nullptr;
                regionOverlays.erase(it);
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
            const bool shown = std::any_of(regionOverlays.begin(), regionOverlays.end(),
                                           [&region](const RegionOverlay& o) { return o.id == region.id; });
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
