/*
 * Keeps the shown range and the cursor inside the bounds and passes changes on to the listeners.
 * SetRange only stores, and the change notifiers compare the stored values with the copies last
 * announced, so a value set twice is announced once. SetRangeAndCursor and the zoom methods store
 * and announce in one call. The drag and drop calls go straight through with no comparison.
 */
#include "editor/filewindow/view_range.h"

#include <algorithm>

void ViewRange::SetRange(int64_t a, int64_t b)
{
    if (a > b)
        std::swap(a, b);
    a = std::clamp(a, min, std::max(min, max));
    b = std::clamp(b, min, std::max(min, max));
    // Two ends beyond the same bound also meet here: with bounds 0 and 100, SetRange(150, 200)
    // clamps to 100 and 100 and so shows 0 to 100.
    if (a == b) {
        a = min;
        b = max;
    }
    start = a;
    end = b;
}

void ViewRange::NotifyIfChanged()
{
    if (start == notifiedStart && end == notifiedEnd)
        return;
    ForEachListener([](ViewRangeListener* l) { l->OnRangeChanged(); });
    notifiedStart = start;
    notifiedEnd = end;
}

void ViewRange::NotifyRangeAndCursorIfChanged()
{
    if (start == notifiedStart && end == notifiedEnd)
        return;
    ForEachListener([](ViewRangeListener* l) { l->OnRangeAndCursorChanged(); });
    notifiedStart = start;
    notifiedEnd = end;
}

void ViewRange::NotifyCursorIfChanged(ViewRangeListener* except)
{
    if (cursor == notifiedCursor)
        return;
    ForEachListener([except](ViewRangeListener* l) {
        if (l != except)
            l->OnCursorChanged();
    });
    notifiedCursor = cursor;
}

void ViewRange::SetRangeAndCursor(int64_t newCursor, int64_t a, int64_t b, ViewRangeListener* except)
{
    cursor = std::clamp(newCursor, min, std::max(min, max));
    SetRange(a, b);
    if (start == notifiedStart && end == notifiedEnd) {
        NotifyCursorIfChanged(except);
    } else {
        NotifyRangeAndCursorIfChanged();
        // The combined call has told the listeners about the cursor too, so a later
        // NotifyCursorIfChanged must not repeat it.
        notifiedCursor = cursor;
    }
}

void ViewRange::ZoomToLength(int64_t length, int64_t centre)
{
    if (end - start == length)
        return;
    int64_t a, b;
    if (length == 1) {
        a = centre;
        b = centre + 1;
    } else {
        int64_t l = std::clamp<int64_t>(length, 2, std::max<int64_t>(2, max));
        // The half is rounded up, so length 5 around 50 gives 47 to 53.
        a = centre - (l + 1) / 2;
        b = centre + (l + 1) / 2;
    }
    // Shifts rather than cuts, so the length survives near a bound.
    if (a < min) {
        b += min - a;
        a = min;
    }
    if (b > max) {
        a = std::max(min, a - (b - max));
        b = max;
    }
    SetRange(a, b);
    NotifyIfChanged();
}

void ViewRange::ZoomToLengthAroundCursor(int64_t length)
{
    int64_t centre = cursor >= start && cursor <= end ? cursor : start + (end - start) / 2;
    ZoomToLength(length, centre);
}

void ViewRange::SetDisplayMode(int32_t mode)
{
    displayMode = mode;
    ForEachListener([mode](ViewRangeListener* l) { l->OnDisplayModeChanged(mode); });
}

void ViewRange::NotifyDragEnded()
{
    ForEachListener([](ViewRangeListener* l) { l->OnDragEnded(); });
}

void ViewRange::NotifySelectionStartDragging()
{
    ForEachListener([](ViewRangeListener* l) { l->OnSelectionStartDragging(); });
}

void ViewRange::NotifySelectionStartDropped()
{
    ForEachListener([](ViewRangeListener* l) { l->OnSelectionStartDropped(); });
}

void ViewRange::NotifySelectionEndDropped()
{
    ForEachListener([](ViewRangeListener* l) { l->OnSelectionEndDropped(); });
}
