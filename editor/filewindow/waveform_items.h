#pragma once

// Things the waveform view's pointer handling keeps beside the paint's state:
// trim and delete suggestions with their hover parts, the points of a sample
// drawing, the hooks through which menus and overlays join in, and the
// insertion drag that may end in another file window.

#include "audio/storage/bookmark_node.h"
#include "toolkit/window/paint/paint_types.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <list>
#include <vector>

using LSoundTime = int64_t;
using BookmarkList = std::list<BookmarkNode>;

class KRWaveformView;
class KRFileWindow;

// A suggested cut: 0 deletes a quiet part, 1 trims the start, 2 the end.
struct WaveformSuggestion
{
    int32_t id = 0;
    int32_t type = 0;
    LSoundTime start = 0, end = 0;
    bool visible = false; // the label is shown
    LRectangle label, labelPart, closePart, corner;
    uint8_t labelHovered = 0, labelPartHovered = 0, closeHovered = 0, cornerHovered = 0;
    uint8_t nearStart = 0, nearEnd = 0, relayout = 0;
    bool tipPending = false;
    int32_t startColumn = 0, endColumn = 0;
    // The time shown beside the pointer while an edge is dragged.
    struct DragTip
    {
        LRectangle rect;
        char text[260] = {};
        bool shown = false;
    } dragTip;
};

// The n-th bookmark's position (from 0); 0 without the list or that bookmark.
int64_t GetBookmarkPosition(const BookmarkList* list, int32_t n);
// Feature variants of the pointer shapes, decided once per process.
bool IsOverviewPointerVariantOn();
bool IsCrosshairVariantOn();

// Sets the drag tip to the time of the item's moving edge at (x, y).
void SetSuggestionDragTip(WaveformSuggestion* item, const KRWaveformView& view, int32_t x, int32_t y);

// Drawn sample values, newest first, and the range they cover.
struct WaveformDrawPoints
{
    struct Point
    {
        LSoundTime position = 0;
        float value = 0;
    };
    std::vector<Point> points; // [0] is the newest
    LSoundTime lowest = INT64_MAX, highest = -1;
    void Reset()
    {
        points.clear();
        lowest = INT64_MAX;
        highest = -1;
    }
    void Push(LSoundTime p, float v)
    {
        points.insert(points.begin(), Point{p, v});
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
};

// Menus and overlays over a waveform view. Until they exist every answer is
// "nothing here", so the mouse code goes on as if they were hidden.
class WaveformOverlayHooks
{
public:
    virtual ~WaveformOverlayHooks() = default;
    // The right button (or a Control-click) pressed or released.
    virtual void OnContextMenu(KRWaveformView&, int32_t, int32_t, bool /*press*/) {}
    // Transcript strip, quick menus and buttons: true when they took the event.
    virtual bool OnMove(KRWaveformView&, int32_t, int32_t) { return false; }
    virtual bool OnPress(KRWaveformView&, int32_t, int32_t) { return false; }
    virtual bool OnRelease(KRWaveformView&, int32_t, int32_t) { return false; }
    virtual bool OnDoubleClick(KRWaveformView&, int32_t, int32_t) { return false; }
    virtual void OnLeave(KRWaveformView&) {}
    // Whether the pointer is over a quick-action button or a badge.
    virtual bool IsOverButton(const KRWaveformView&, int32_t, int32_t) { return false; }
};

// A selection dragged with Caps Lock held, until some view's release drops it.
struct InsertionDragState
{
    bool active = false;
    KRFileWindow* source = nullptr;
};
InsertionDragState& SharedInsertionDrag();
