/*
 * Empties marker lists together with what their items own, and invalidates the part of a view that
 * one item covers.
 */
#include "editor/filewindow/marker_list.h"

#include "editor/filewindow/waveform_view.h"

#include <algorithm>

void FreeMarkerList(KRMarkerList* list)
{
    if (!list)
        return;
    for (KRMarkerItem& item : *list) {
        item.picture.Release();
        item.object.reset();
    }
    list->clear();
}

void RedrawMarkerItem(KRWaveformView& view, const KRMarkerItem& item)
{
    if (view.width <= 0 || view.height <= 0)
        return;
    const int32_t column = view.SampleToColumn(item.position);
    const int32_t width = std::max<int32_t>(3, item.picture.IsUsable() ? item.picture.format.width : 0);
    // A 20-pixel picture at column 5 starts at -5 and still counts as visible, since it ends at
    // 15.
    const int32_t left = column - width / 2;
    if (left >= view.width || left + width <= 0)
        return;
    view.InvalidatePixels(left, 0, width, view.height);
}
