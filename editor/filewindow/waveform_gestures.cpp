// The gestures of the waveform view and the view operations they call:
// moving the cursor with edge scrolling, spanning the selection, drawing
// samples, and moving regions and suggestion edges.

#include "editor/filewindow/waveform_gestures.h"

#include "core/formats/rounding.h"
#include "core/text/time_text.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/paint/picture_ids.h"
#include "toolkit/window/transfer/cursors.h"

#include <cmath>
#include <cstring>

namespace {

using Kind = platform::Cursor::Kind;

// F: lossless MP3 editing on and not editing samples.
bool FrameSnap(const KRWaveformView& v)
{
    return v.IsLosslessOn() && !v.sampleEditCopy;
}

// Turns a view column into a sample position and snaps it. The gestures take positions from here
// where the snap should count and call ColumnToSample directly where the raw column is wanted.
LSoundTime SnappedX(KRWaveformView& v, int32_t x)
{
    return v.SnapPosition(v.ColumnToSample(x), FrameSnap(v), false);
}

void ReleaseCapture(KRWaveformView& v)
{
    // The test lets gestures call this even when the capture was not taken or has gone already.
    if (v.HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
}

// Several gesture destructors ask this first: once the native view is gone they skip the messages,
// the commit and the pointer change.
bool HasNativeView(const KRWaveformView& v)
{
    return bool(v.view);
}

} // namespace

InsertionDragState& SharedInsertionDrag()
{
    // One state serves all views, so a drag begun in one view can be seen from another. It is
    // built on the first call.
    static InsertionDragState state;
    return state;
}

// Delayed gestures ------------------------------------------------------------------

DelayedGesture::DelayedGesture(KRWaveformView* v, int32_t k) : WaveformGesture(v, k)
{
    // The lock is held until the id is stored. A callback on another thread thus cannot clear
    // timer first and have the spent id written over the zero.
    std::lock_guard<std::recursive_mutex> hold(timerLock);
    timer = platform::RunLoop::AddTimer(kDelayMs, [this] {
        {
            std::lock_guard<std::recursive_mutex> inner(timerLock);
            // A zero id tells the destructor that the timer has fired and there is nothing to
            // cancel. The inner scope gives the lock back before OnDelayElapsed runs.
            timer = 0;
        }
        OnDelayElapsed();
    });
}

DelayedGesture::~DelayedGesture()
{
    std::lock_guard<std::recursive_mutex> hold(timerLock);
    // A gesture that ends within the delay still has its timer pending. The callback holds this,
    // so it has to be cancelled before the object goes.
    if (timer)
        platform::RunLoop::Cancel(timer);
    timer = 0;
}

// Bookmarks ---------------------------------------------------------------------------

BookmarkDragGesture::BookmarkDragGesture(KRWaveformView* v, int32_t i, int32_t x)
    : DelayedGesture(v, 1), index(i), pressX(x), pressPosition(GetBookmarkPosition(v->Bookmarks(), i))
{
    if (v->view)
        v->SetCapture();
    v->SendViewMessage(10, 0, 0, true);
    v->SetPointer(Kind::PointingHand);
}

BookmarkDragGesture::~BookmarkDragGesture()
{
    ReleaseCapture(*view);
    view->SetPointer(Kind::Arrow);
}

void BookmarkDragGesture::OnMouseMove(int32_t x, int32_t)
{
    if (waiting)
        return;
    KRWaveformView& v = *view;
    const LSoundTime p = SnappedX(v, x);
    const LSoundTime p0 = v.ColumnToSample(pressX);
    const LSoundTime length = v.SoundLength();
    // Adds the pointer's travel to the position at the press, so the mark keeps its distance from
    // the pointer. With the mark at 1000, a press at 1010 and the pointer now at 1510, q is 1500.
    // The result is kept within 0 and length - 1, or is -1 without a sound.
    LSoundTime q = std::max<LSoundTime>(p - p0 + pressPosition, 0);
    if (!v.HasSound())
        q = -1;
    else if (q >= length)
        q = length - 1;
    BookmarkList* list = v.Bookmarks();
    if (!list)
        return;
    // The index was taken at the press and the list is fetched again on each move, so it is
    // checked before std::next walks to it.
    if (index < 0 || size_t(index) >= list->size()) {
        v.Redraw();
        return;
    }
    BookmarkNode& mark = *std::next(list->begin(), index);
    const double dux = v.DialogUnitX(), duy = v.DialogUnitY();
    const int32_t W = v.width, H = v.height;
    // Both columns are needed before mark.position is overwritten: n is where the mark goes, o
    // where it is still painted. The calls below invalidate the top, the bottom box and the line
    // at each place.
    const int32_t n = v.SampleToColumn(q), o = v.SampleToColumn(mark.position);
    const int32_t fw = RoundHalfAwayFromZero(2.13 * dux), fh = RoundHalfAwayFromZero(0.82 * duy);
    v.InvalidatePixels(n - 10, 0, 20, 10);
    // The box is held inside the right edge. With W = 800 and fw = 60 its left side is at most
    // 739, however far right the mark is.
    v.InvalidatePixels(std::min(n, W - fw - 1), H - fh - 1, fw, fh + 2);
    v.InvalidatePixels(n - 1, fh, 2, H - fh);
    v.InvalidatePixels(o - fh - 1, 0, 2 * fh + 2, fh + 1);
    v.InvalidatePixels(std::min(o, W - fw - 1), H - fh - 1, fw, fh + 2);
    v.InvalidatePixels(o - 1, fh, 2, H - fh);
    LSoundTime old = mark.position;
    const int64_t rate = v.SoundRate();
    mark.rate = uint32_t(rate);
    mark.position = q;
    // Whole milliseconds, rounded down: 66150 samples at a rate of 44100 give 1500. A rate of zero
    // gives 0 instead of a division by zero.
    mark.milliseconds = rate > 0 ? q * 1000 / rate : 0;
    // The flag follows the pointer in both views.
    if (v.owner && v.owner->Document() && list == &v.owner->Document()->bookmarks)
        v.owner->RefreshBookmarks();
    else
        v.ShowBookmarks(*list, int32_t(rate));
    // The message carries the addresses of two locals, the new and the old position, which are
    // valid only until this method returns.
    v.SendViewMessage(11, int64_t(intptr_t(&q)), int64_t(intptr_t(&old)), false);
    v.Redraw();
}

// Cursor marker ------------------------------------------------------------------------

CursorDragGesture::CursorDragGesture(KRWaveformView* v) : WaveformGesture(v, 2)
{
    if (v->view)
        v->SetCapture();
    v->SetPointer(Kind::PointingHand);
    // The selection anchor follows the cursor from the press on, before the message below is sent.
    v->selectionAnchor = v->cursor;
    v->SendViewMessage(27, 0, v->cursor, false);
}

CursorDragGesture::~CursorDragGesture()
{
    KRWaveformView& v = *view;
    if (!HasNativeView(v))
        return;
    ReleaseCapture(v);
    v.SendViewMessage(28, 0, 0, false);
    // Reports the final cursor position once more after the drag, with the message that fits the
    // kind of view.
    v.SendViewMessage(v.overview ? 35 : 25, 0, v.cursor, false);
}

void CursorDragGesture::OnMouseMove(int32_t x, int32_t)
{
    view->MoveCursorWithEdgeScroll(x, SnappedX(*view, x));
}

// Overview window edges -------------------------------------------------------------------

OverviewEdgeGesture::OverviewEdgeGesture(KRWaveformView* v, int32_t k) : WaveformGesture(v, k)
{
    if (v->view)
        v->SetCapture();
    v->SetPointer(Kind::ResizeLeftRight);
}

OverviewEdgeGesture::~OverviewEdgeGesture()
{
    ReleaseCapture(*view);
}

void OverviewEdgeGesture::OnMouseMove(int32_t x, int32_t)
{
    KRWaveformView& v = *view;
    const LSoundTime p = SnappedX(v, x);
    // Kind 3 moves the start and the other kind the end, with the opposite end passed back
    // unchanged. The message carries the value the view holds after the call, not p.
    if (kind == 3) {
        v.SetOverviewWindow(p, v.overviewEnd);
        v.SendViewMessage(30, 0, v.overviewStart, true);
    } else {
        v.SetOverviewWindow(v.overviewStart, p);
        v.SendViewMessage(37, 0, v.overviewEnd, true);
    }
}

// Selection ---------------------------------------------------------------------------------

SelectionDragGesture::SelectionDragGesture(KRWaveformView* v, int32_t x, LSoundTime p, LSoundTime anchor,
                                           bool pending)
    : WaveformGesture(v, 5), pressX(x), dragging(!pending)
{
    // The anchor must be set first, because ApplySelectionDrag below spans the selection from it.
    v->selectionAnchor = anchor;
    if (!v->overview)
        SetCursorFromResource(pictures::kSelectPointer);
    else if (IsOverviewPointerVariantOn())
        v->SetPointer(Kind::ClosedHand);
    if (v->view)
        v->SetCapture();
    // A pending press only moves the cursor and waits for the pointer to travel. Otherwise the
    // drag starts at once, and message 29 goes out before the first ApplySelectionDrag, as it does
    // in OnMouseMove.
    if (pending) {
        v->MoveCursorTo(p);
    } else {
        v->SendViewMessage(29, 0, 0, false);
        v->ApplySelectionDrag(x, p);
    }
}

SelectionDragGesture::~SelectionDragGesture()
{
    KRWaveformView& v = *view;
    if (!HasNativeView(v))
        return;
    v.SendViewMessage(45, 0, 0, false);
    // A press that never became a drag skips this message. ApplySelectionDrag sends the same ids
    // with false at each step; the true here marks the last one.
    if (dragging)
        v.SendViewMessage(v.overview ? 36 : 16, 0, 0, true);
    ReleaseCapture(v);
}

void SelectionDragGesture::OnMouseMove(int32_t x, int32_t)
{
    KRWaveformView& v = *view;
    bool started = false;
    if (!dragging) {
        // The drag starts at more than five columns from the press: pressed at 100, the pointer at
        // 105 still counts as a click and at 106 as a drag. Once set, dragging stays set even if
        // the pointer returns.
        dragging = std::abs(pressX - x) > 5;
        started = dragging;
        if (!dragging && v.overview)
            return;
    }
    const LSoundTime p = v.ColumnToSample(x);
    // Outside the overview, leaving the anchor is reported once per gesture, even while the travel
    // is still too short to start the drag.
    if (!v.overview && !dragReported && p != v.selectionAnchor) {
        v.SendViewMessage(44, 0, 0, false);
        dragReported = true;
    }
    if (started)
        v.SendViewMessage(29, 0, 0, false);
    if (dragging)
        v.ApplySelectionDrag(x, p);
}

void KRWaveformView::ApplySelectionDrag(int32_t x, LSoundTime p)
{
    const LSoundTime a = selectionAnchor;
    if (!overview)
        SetPointer(Kind::PointingHand);
    // EdgeScroll may change moved, while p stays the position under the pointer and decides below
    // on which side of the anchor the selection lies.
    LSoundTime moved = p;
    EdgeScroll(x, moved);
    MoveCursorTo(moved);
    if (!overview) {
        // Starting from a copy keeps the other fields of the selection. With the anchor at 500, a
        // pointer at 800 gives 500 to 800 and one at 300 gives 300 to 500, so the ends stay in
        // order.
        SelectionRange next = selection;
        next.start = a < p ? a : moved;
        next.end = a < p ? moved : a;
        SetSelection(next);
    }
    SendViewMessage(overview ? 35 : 25, 0, moved, false);
    SendViewMessage(overview ? 36 : 16, 0, 0, false);
}

// Changes p only when the pointer is on or past an edge. On the right it goes one sample on; on
// the left it goes back at least one sample, or to the sample 20 columns further left if that is
// earlier. Clamping stops both at the ends of the sound. The caller gets the new p through the
// reference and moves the cursor there.
void KRWaveformView::EdgeScroll(int32_t x, LSoundTime& p)
{
    const LSoundTime T = SoundLength();
    if (x >= width) {
        p = std::clamp<LSoundTime>(p + 1, 0, T);
        SendViewMessage(4, 0, p, true);
    } else if (x <= 0) {
        p = std::clamp<LSoundTime>(std::min(p - 1, ColumnToSample(x - 20)), 0, T);
        SendViewMessage(6, 0, p, true);
    }
}

void KRWaveformView::MoveCursorWithEdgeScroll(int32_t x, LSoundTime p)
{
    EdgeScroll(x, p);
    // Clamped here as well, because EdgeScroll leaves p as it came when the pointer is between the
    // edges.
    MoveCursorTo(std::clamp<LSoundTime>(p, 0, SoundLength()));
}

// In the main view this commits the cursor, shifts the cached cursor pair and reports the move.
// The overview does not commit it here; it only reports a position outside its window. Both window
// ends count as inside: with a window from 100 to 200, p = 200 sends nothing.
void KRWaveformView::MoveCursorTo(LSoundTime p)
{
    if (p == cursor)
        return;
    if (!overview) {
        CommitCursor(p);
        // The pending cursor has to move to previousCursor before the next line replaces it.
        cache.previousCursor = cache.pendingCursor;
        cache.pendingCursor = p;
        // A refill still owed stays owed: only the change flags go.
        cache.startChanged = cache.lengthChanged = cache.columnsChanged = cache.cursorChanged = false;
        SendViewMessage(25, 0, p, false);
    } else if (!(overviewStart <= p && p <= overviewEnd)) {
        SendViewMessage(35, 0, p, false);
    }
}

// Sample drawing ---------------------------------------------------------------------------

SampleDrawGesture::SampleDrawGesture(KRWaveformView* v, int32_t x, int32_t y) : WaveformGesture(v, 6)
{
    if (v->view)
        v->SetCapture();
    v->drawing = true;
    // Both point sets are emptied so that the first point of this stroke is not joined to the last
    // stroke.
    v->previousPoints.Reset();
    v->drawnPoints.Reset();
    v->SendViewMessage(40, 0, 0, false);
    v->DrawSamplePoint(v->ColumnToSample(x), y);
}

SampleDrawGesture::~SampleDrawGesture()
{
    KRWaveformView& v = *view;
    ReleaseCapture(v);
    v.drawing = false;
    v.SendViewMessage(39, 0, 0, true);
    // If the last step left no points, for example after a press outside the sound, the column of
    // position -1 is used.
    const int32_t c = v.drawnPoints.points.empty() ? v.SampleToColumn(-1)
                                                   : v.SampleToColumn(v.drawnPoints.points.front().position);
    v.InvalidatePixels(c - 1, 0, 2, v.height);
    v.drawnPoints.Reset();
}

void SampleDrawGesture::OnMouseMove(int32_t x, int32_t y)
{
    const LSoundTime p = SnappedX(*view, x);
    SetCursorFromResource(pictures::kDrawSamplesPointer);
    view->DrawSamplePoint(p, y);
}

// Turns the pointer height into a sample value, fills the gap since the previous step and sends
// the points as one stretch. Positions outside the sound are ignored and leave the previous step
// in place, so the next valid point joins up with it.
void KRWaveformView::DrawSamplePoint(LSoundTime p, int32_t y)
{
    if (p < 0 || p >= SoundLength())
        return;
    drawnPoints.Reset();
    const int32_t H = height;
    const int32_t y1 = std::clamp(y, 0, H);
    const int32_t paintedHeight = geometry.H > 0 ? geometry.H : H;
    const float scale = float(paintedHeight) * zoom;
    // The middle line is zero and up is positive. With H and the painted height 200, no offset,
    // one lane, zoom 1 and headroom 1, y = 50 gives (100 - 50) * 2 / 200 = 0.5 and y = 200 gives
    // -1. A zero scale gives 0 rather than a division by zero.
    const float v = scale != 0
                        ? float((H / 2 + verticalOffset) - y1) * 2.0f * float(LaneCount()) / scale * headroom
                        : 0.0f;
    if (!previousPoints.points.empty()) {
        const WaveformDrawPoints::Point q = previousPoints.points.front();
        const LSoundTime distance = std::llabs(p - q.position);
        // A fast pointer skips samples, so those between are filled along a straight line. From
        // 100 at 0.0 to 104 at 0.4, delta is 0.1 and 101 to 103 get 0.1, 0.2 and 0.3; p itself is
        // pushed after the loop. Step carries the direction, so this also works leftwards.
        if (distance >= 2) {
            const LSoundTime step = p > q.position ? 1 : -1;
            const float delta = (v - q.value) / float(distance);
            for (LSoundTime i = 1; i < distance; ++i)
                drawnPoints.Push(q.position + i * step, q.value + delta * float(i));
        }
    }
    drawnPoints.Push(p, v);
    DrawnStretch stretch;
    for (const WaveformDrawPoints::Point& point : drawnPoints.points)
        stretch.points.push_back(DrawnPoint{point.position, point.value});
    stretch.first = drawnPoints.lowest;
    stretch.last = drawnPoints.highest;
    // The stretch is a local, so the pointer in this message is good only until this method
    // returns.
    SendViewMessage(38, int64_t(intptr_t(&stretch)), 0, false);
    // One column is added on each side and the strip is cut to the view: columns 10 to 14
    // invalidate 9 to 15.
    const int32_t a = std::max(SampleToColumn(drawnPoints.lowest) - 1, 0);
    const int32_t b = std::min(width, SampleToColumn(drawnPoints.highest) + 1);
    Invalidate(a, 0, b - a + 1, H);
    // Kept until last, since the line above was drawn from the previous step's points.
    previousPoints = drawnPoints;
}

// Insertion drag ------------------------------------------------------------------------------

InsertDragGesture::InsertDragGesture(KRWaveformView* v, int32_t k) : WaveformGesture(v, k)
{
    InsertionDragState& state = SharedInsertionDrag();
    state.active = true;
    // A source that is already set is kept, so a later gesture does not replace the window the
    // drag came from.
    if (!state.source)
        state.source = v->owner;
    hostWindow = v->window;
    controlId = uint32_t(v->controlId);
    v->SetPointer(Kind::PointingHand);
}

// Only the pointer is put back. The shared drag state outlives the gesture and keeps its values.
InsertDragGesture::~InsertDragGesture()
{
    view->SetPointer(Kind::Arrow);
}

void InsertDragGesture::OnMouseMove(int32_t x, int32_t)
{
    view->MoveCursorWithEdgeScroll(x, SnappedX(*view, x));
    view->SetPointer(Kind::PointingHand);
    view->SetViewToolTip("Insert here");
}

// Hand scroll -------------------------------------------------------------------------------------

HandScrollGesture::HandScrollGesture(KRWaveformView* v, int32_t x)
    : WaveformGesture(v, 8), pressX(x), pressStart(v->visibleStart)
{
    if (v->view)
        v->SetCapture();
    v->SetPointer(Kind::PointingHand);
}

HandScrollGesture::~HandScrollGesture()
{
    if (!HasNativeView(*view))
        return;
    ReleaseCapture(*view);
    view->SetPointer(Kind::Arrow);
}

void HandScrollGesture::OnMouseMove(int32_t x, int32_t)
{
    KRWaveformView& v = *view;
    v.SetPointer(Kind::PointingHand);
    // The sound follows the pointer: with the view starting at 1000, a press at sample 1500 and
    // the pointer now at 1700, the new start is 800. Both columns are converted afresh on each
    // move and only their difference counts, so scrolling done by earlier moves does not add up.
    LSoundTime s = v.ColumnToSample(pressX) - SnappedX(v, x) + pressStart;
    s = std::max<LSoundTime>(s, 0);
    // Keeps the end of the visible range from passing the end of the sound.
    s = std::min(s, v.SoundLength() - v.visibleLength);
    if (s == v.visibleStart)
        return;
    v.SendViewMessage(21, 0, 0, false);
    v.SetViewRange(v.cursor, s, v.visibleLength, true);
}

void KRWaveformView::BeginScrollDrag(int32_t x)
{
    StartGesture<HandScrollGesture>(x);
}

// Regions -------------------------------------------------------------------------------------------

RegionDragGesture::RegionDragGesture(KRWaveformView* v, int32_t k, WaveformRegion* r, int32_t x)
    : DelayedGesture(v, k), region(r), pressPosition(SnappedX(*v, x)), startAtPress(r ? r->start : 0),
      endAtPress(r ? r->end : 0)
{
    if (v->view)
        v->SetCapture();
    v->SetPointer(Kind::PointingHand);
    v->hoveredRegion = r;
    if (k == 10)
        v->SendHostEvent(49, int64_t(intptr_t(r)), 0);
}

RegionDragGesture::~RegionDragGesture()
{
    if (!HasNativeView(*view))
        return;
    // The commit comes while the view still has the capture. A null region is turned away by
    // CommitRegion itself.
    view->CommitRegion(region);
    ReleaseCapture(*view);
    view->SetPointer(Kind::Arrow);
}

void RegionDragGesture::OnMouseMove(int32_t x, int32_t)
{
    if (waiting || !region)
        return;
    // The travel is measured from the press and added to the extent at the press, not to the
    // current one, so clamping on one move does not affect the next. With 1000 to 3000 and d =
    // 500, kind 10 gives 1500 to 3500.
    const LSoundTime d = SnappedX(*view, x) - pressPosition;
    if (kind == 10)
        view->SetRegionExtent(region, startAtPress + d, endAtPress + d, true);
    else if (kind == 11)
        view->SetRegionExtent(region, startAtPress + d, region->end, true);
    else
        view->SetRegionExtent(region, region->start, endAtPress + d, true);
}

void KRWaveformView::SetRegionExtent(WaveformRegion* region, LSoundTime s, LSoundTime e, bool redraw)
{
    if (!region)
        return;
    const LSoundTime N = SoundLength();
    // Each end is clamped on its own, so a region pushed past the end of the sound gets shorter:
    // in 10000 samples, 7000 to 9000 moved by 2000 becomes 9000 to 10000. The ends may also cross
    // during a drag; CommitRegion puts them in order.
    region->start = std::clamp<LSoundTime>(s, 0, N);
    region->end = std::clamp<LSoundTime>(e, 0, N);
    UpdateRegionExtent(region);
    if (redraw && window)
        Redraw();
}

void KRWaveformView::CommitRegion(WaveformRegion* region)
{
    if (!region || !owner)
        return;
    // An edge dragged past the other leaves start above end. The swap comes before both events and
    // the new columns, so they all see an ordered region.
    if (region->start > region->end)
        std::swap(region->start, region->end);
    SendHostEvent(56, int64_t(intptr_t(region)), 0);
    UpdateRegionExtent(region);
    SendHostEvent(49, int64_t(intptr_t(region)), 0);
    Redraw();
}

void KRWaveformView::UpdateRegionExtent(WaveformRegion* region)
{
    const int32_t x1 = SampleToColumn(region->start), x2 = SampleToColumn(region->end);
    region->startColumn = x1;
    region->endColumn = x2;
    // The overview needs only the columns; its handle and bar rectangles are left as they were.
    if (overview)
        return;
    // Rounds to the nearest pixel. With x1 = 100, x2 = 300 and h = 16, the handles cover 100 to
    // 116 and 284 to 300, and the bar fills 116 to 284.
    const int32_t h = int32_t(std::trunc(2.7 * DialogUnitX() + 0.5));
    region->startHandle = {x1, 0, x1 + h, h};
    region->endHandle = {x2 - h, 0, x2, h};
    region->bar = {x1 + h, 0, x2 - h, h};
}

// Suggestions ---------------------------------------------------------------------------------------

SuggestionDragGesture::SuggestionDragGesture(KRWaveformView* v, int32_t k, WaveformSuggestion* i, int32_t e,
                                             int32_t x)
    : DelayedGesture(v, k), item(i), pressPosition(SnappedX(*v, x)), edge(e),
      valueAtPress(i ? (e == 1 ? i->start : i->end) : 0)
{
    if (v->view)
        v->SetCapture();
    v->SetPointer(Kind::ResizeLeftRight);
}

SuggestionDragGesture::~SuggestionDragGesture()
{
    if (!HasNativeView(*view))
        return;
    view->CommitSuggestion(item);
    ReleaseCapture(*view);
    view->SetPointer(Kind::Arrow);
    // The tip belongs to the item, which outlives the gesture, so it has to be hidden and emptied
    // here.
    if (item) {
        item->dragTip.shown = false;
        item->dragTip.rect = LRectangle();
        std::memset(item->dragTip.text, 0, 4);
    }
}

void SuggestionDragGesture::OnMouseMove(int32_t x, int32_t y)
{
    if (waiting || !item)
        return;
    const LSoundTime value = valueAtPress + SnappedX(*view, x) - pressPosition;
    if (kind == 15)
        view->SetSuggestionStart(item, value, edge);
    else if (kind == 16)
        view->SetSuggestionEnd(item, value, edge);
    else
        view->SetSuggestionEdge(item, value, edge);
    // Set after the edge has moved, so the tip shows the bounded value and not the one asked for.
    SetSuggestionDragTip(item, *view, x, y);
}

// Finds the nearest suggestion edges on both sides of v, or the ends of the sound, and moves each
// inwards by a tenth of a second. At a rate of 44100, v = 60000 between edges at 50000 and 100000
// gives 54410 and 95590. An edge equal to v is passed over, so the dragged edge does not limit
// itself, but the item's other edge does.
void KRWaveformView::GetSuggestionBounds(LSoundTime v, LSoundTime* low, LSoundTime* high) const
{
    const LSoundTime g = SoundReady() ? LSoundTime(double(rate) * 0.1) : 4410;
    LSoundTime lo = 0, hi = owner ? owner->Length() : SoundLength();
    for (const WaveformSuggestion& s : suggestions)
        for (LSoundTime b : {s.start, s.end}) {
            if (lo < b && b < v)
                lo = b;
            if (v < b && b < hi)
                hi = b;
        }
    *low = lo + g;
    *high = hi - g;
}

namespace {

LSoundTime Bounded(const KRWaveformView& v, LSoundTime edge, LSoundTime value)
{
    LSoundTime lo = 0, hi = 0;
    // The limits are taken around where the edge is now, not around the wanted value, so a fast
    // move cannot jump over a neighbouring edge.
    v.GetSuggestionBounds(edge, &lo, &hi);
    // In a narrow gap lo can be above hi, which std::clamp does not allow; a value at or below lo
    // then gives lo.
    return value <= lo ? lo : std::min(value, hi);
}

} // namespace

void KRWaveformView::SetSuggestionStart(WaveformSuggestion* item, LSoundTime value, int32_t edge)
{
    // A type 1 item has no movable start, just as a type 2 item has no movable end in
    // SetSuggestionEnd. Any other edge number is ignored.
    if (!item || item->type == 1 || edge != 1 || !owner)
        return;
    item->start = Bounded(*this, item->start, value);
    LayoutSuggestion(item);
    Redraw();
}

void KRWaveformView::SetSuggestionEnd(WaveformSuggestion* item, LSoundTime value, int32_t edge)
{
    if (!item || item->type == 2 || edge != 2 || !owner)
        return;
    item->end = Bounded(*this, item->end, value);
    LayoutSuggestion(item);
    Redraw();
}

void KRWaveformView::SetSuggestionEdge(WaveformSuggestion* item, LSoundTime value, int32_t edge)
{
    // Only type 0 lets both edges move; the edge number picks the setter, which does the bounding
    // and redraw.
    if (!item || item->type != 0)
        return;
    if (edge == 1)
        SetSuggestionStart(item, value, edge);
    else if (edge == 2)
        SetSuggestionEnd(item, value, edge);
}

void KRWaveformView::CommitSuggestion(WaveformSuggestion* item)
{
    if (!item || !owner)
        return;
    LayoutSuggestion(item);
    SendHostEvent(129, int64_t(intptr_t(item)), 0);
    Redraw();
}

void KRWaveformView::LayoutSuggestion(WaveformSuggestion* item)
{
    // The label boxes are placed by the paint that draws them; here the
    // edges the pointer tests follow the item.
    item->startColumn = SampleToColumn(item->start);
    item->endColumn = SampleToColumn(item->end);
    item->relayout = 0;
}

void SetSuggestionDragTip(WaveformSuggestion* item, const KRWaveformView& view, int32_t x, int32_t y)
{
    if (!item)
        return;
    // Type 2 shows its start and the other types their end, whichever edge is being dragged.
    const LSoundTime t = item->type == 2 ? item->start : item->end;
    const int64_t rate = view.SoundRate();
    char text[260];
    FormatTimeMsLong(rate > 0 ? t * 1000 / rate : 0, text);
    item->dragTip.shown = true;
    // The formatted time is cut to the size of the tip's own buffer and is always terminated.
    std::snprintf(item->dragTip.text, sizeof item->dragTip.text, "%s", text);
    item->dragTip.rect = {x, y, x + 1, y + 1};
}
