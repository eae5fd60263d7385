/*
 * Draws a time ruler over a shared sample range and turns mouse input into cursor moves, selection
 * changes, zooming and scrolling. The visible range and the cursor live in the shared ViewRange,
 * whose listeners are told of changes, while the selection ends belong to the control and may
 * stand in either order. A press picks a part by testing cached hit areas, moves edit that part
 * and the release settles it. Those areas are derived from the selection, cursor and range, so
 * they have to be updated after a change to one of them.
 */
#include "editor/filewindow/time_axis_control.h"

#include "core/formats/rounding.h"
#include "editor/filewindow/round_div.h"
#include "editor/filewindow/time_format.h"
#include "platform/ui/cursor.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>

// Corners may come in either order. The left and top edges belong to the area and the right and
// bottom ones do not, so an area of no width holds no point.
bool AxisArea::Contains(float x, float y) const
{
    float left = float(std::min(x1, x2)), right = float(std::max(x1, x2));
    float top = float(std::min(y1, y2)), bottom = float(std::max(y1, y2));
    return x >= left && x < right && y >= top && y < bottom;
}

LTimeAxisControl::LTimeAxisControl(ViewRange* shared) : range(shared) {}

LTimeAxisControl::~LTimeAxisControl()
{
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    if (tipWindow && tip.tip)
        LWindow::HideBubbleTip(tipWindow, &tip);
    Detach();
}

float LTimeAxisControl::Dux() const
{
    return window ? window->charWidthPixels : hostDux;
}

float LTimeAxisControl::Duy() const
{
    return window ? window->charHeightPixels : hostDuy;
}

int32_t LTimeAxisControl::MarkerWidth() const
{
    int32_t mw = RoundAddHalfTruncate(1.35 * Dux());
    // An odd width gives the marker a centre column with equal sides: 8 becomes 9, with four
    // columns on either side.
    return mw % 2 == 0 ? mw + 1 : mw;
}

void LTimeAxisControl::Attach(LWindow* owner, int32_t id)
{
    menuWindow = owner;
    LPaintControl::Attach(owner, id);
    tipWindow = owner;
    controlId = id;
    LGuiFont::CreateVariant(&font, view.get(), nullptr, 0, 0, 0, 0, float(0.8 * backingScale));
    cursorArea = {0, 0, MarkerWidth(), height};
    handleWidth = RoundAddHalfTruncate(2 * Dux());
}

// The first pixel stands for range->start and the last, width - 1, for range->end: with 1000 to
// 2000 over 101 pixels, x 50 gives 1500. Positions left of the control give the start, but those
// past the right edge run on beyond the end, so the drag code clamps the result.
int64_t LTimeAxisControl::PixelToSample(int32_t x) const
{
    if (x < 0)
        return range->start;
    if (width <= 1)
        return 0;
    return range->start + RoundDiv(int64_t(x) * (range->end - range->start), width - 1);
}

// The inverse of PixelToSample, without a limit: with the range 1000 to 2000 over 101 pixels,
// sample 500 gives -50 and 3000 gives 200. Callers must expect columns outside the control.
int32_t LTimeAxisControl::SampleToPixel(int64_t p) const
{
    int64_t length = range->end - range->start;
    if (length <= 0)
        return 0;
    return int32_t(RoundDiv((p - range->start) * int64_t(width - 1), length));
}

void LTimeAxisControl::UpdateCursorArea()
{
    int32_t half = (MarkerWidth() - 1) / 2;
    int32_t c = SampleToPixel(range->cursor);
    cursorArea = {c - half, 0, c + half, height};
}

// Both handles lie inside the selection, so the side depends on which end comes first. When a drag
// takes one end past the other, both handles change sides, which is why moving one end updates
// both areas. With an empty selection the start handle lies left of the sample and the end handle
// right of it.
void LTimeAxisControl::UpdateStartHandleArea()
{
    int32_t s = SampleToPixel(selectionStart);
    int32_t y65 = UpperBandBottom();
    if (selectionStart < selectionEnd)
        startHandleArea = {s, 1, s + handleWidth, y65};
    else
        startHandleArea = {s - handleWidth, 1, s, y65};
}

void LTimeAxisControl::UpdateEndHandleArea()
{
    int32_t e = SampleToPixel(selectionEnd);
    int32_t y65 = UpperBandBottom();
    if (selectionStart < selectionEnd)
        endHandleArea = {e - handleWidth, 1, e, y65};
    else
        endHandleArea = {e, 1, e + handleWidth, y65};
}

void LTimeAxisControl::UpdateSelectionBarArea()
{
    int32_t y65 = UpperBandBottom();
    if (range->end <= range->start) {
        selectionBarArea = {handleWidth, 1, 0, y65};
        return;
    }
    int32_t lo = SampleToPixel(std::min(selectionStart, selectionEnd));
    int32_t hi = SampleToPixel(std::max(selectionStart, selectionEnd));
    // The area runs on under the upper handle to hi. In a selection narrower than one handle the
    // left value exceeds the right; Contains swaps them, and the part covered belongs to a handle
    // that HitTest asks first.
    selectionBarArea = {lo + handleWidth, 1, hi, y65};
}

void LTimeAxisControl::UpdateHitAreas()
{
    UpdateCursorArea();
    UpdateStartHandleArea();
    UpdateSelectionBarArea();
    UpdateEndHandleArea();
}

uint32_t LTimeAxisControl::HitTest(int32_t x, int32_t y) const
{
    float fx = float(x), fy = float(y);
    // The order decides overlaps: the cursor marker stays reachable on top of a handle, and the
    // bar comes last because its area reaches under one.
    if (cursorArea.Contains(fx, fy))
        return kAxisCursor;
    if (startHandleArea.Contains(fx, fy))
        return kAxisStartHandle;
    if (endHandleArea.Contains(fx, fy))
        return kAxisEndHandle;
    if (selectionBarArea.Contains(fx, fy))
        return kAxisSelectionBar;
    return kAxisNothing;
}

void LTimeAxisControl::Refresh()
{
    Redraw();
    UpdateHitAreas();
}

void LTimeAxisControl::RefreshSelection()
{
    Refresh();
}

void LTimeAxisControl::RefreshRange()
{
    Refresh();
}

void LTimeAxisControl::SetSelection(int64_t start, int64_t end)
{
    selectionStart = start;
    selectionEnd = end;
    RefreshSelection();
}

void LTimeAxisControl::ClearSelection()
{
    selectionStart = selectionEnd = 0;
    UpdateHitAreas();
    Redraw();
    range->ForEachListener([](ViewRangeListener* l) { l->OnSelectionCleared(); });
}

void LTimeAxisControl::InvalidateStrip(int32_t a, int32_t b, int32_t stripHeight)
{
    int32_t left = std::min(a, b), right = std::max(a, b);
    InvalidateRect(left, 0, right - left + 1, stripHeight);
}

void LTimeAxisControl::OnCursorMoved()
{
    int32_t mw = MarkerWidth();
    int32_t half = mw / 2 + 1;
    // notifiedCursor still has to hold the previous position here, so that one strip covers the
    // marker's old and new place. The margin is one column more than the marker needs: 5 for a
    // width of 9, which has 4 on either side.
    int32_t before = SampleToPixel(range->notifiedCursor);
    int32_t after = SampleToPixel(range->cursor);
    InvalidateStrip(std::min(before, after) - half, std::max(before, after) + half, height);
    UpdateCursorArea();
}

void LTimeAxisControl::OnLButtonDown(int x, int y)
{
    if (width <= 0)
        return;
    pressX = x;
    buttonDown = true;
    dragging = false;
    // The part is fixed for the whole gesture; crossing another handle during the drag does not
    // change what is dragged.
    pressedPart = HitTest(x, y);
    hadSelection = selectionStart != selectionEnd;
    switch (pressedPart) {
    case kAxisStartHandle:
        range->ForEachListener([](ViewRangeListener* l) { l->OnStartHandlePressed(); });
        break;
    case kAxisEndHandle:
        range->ForEachListener([](ViewRangeListener* l) { l->OnEndHandlePressed(); });
        break;
    case kAxisCursor:
        range->ForEachListener([](ViewRangeListener* l) { l->OnCursorMarkerPressed(); });
        break;
    case kAxisSelectionBar:
        dragAnchor = PixelToSample(x);
        break;
    default:
        // With no selection yet, a press on the bare ruler puts both ends at the pressed sample
        // and later moves pull the end. If there is one, it stays and the press leads to a cursor
        // move.
        if (!hadSelection && range->selectionEnabled) {
            selectionStart = selectionEnd = PixelToSample(x);
            UpdateStartHandleArea();
            UpdateSelectionBarArea();
            UpdateEndHandleArea();
        }
        break;
    }
    Redraw();
    SetCapture();
}

// Limits a shift so that the whole selection stays within 0 and range->max, with its length
// unchanged. For 200 to 500 and a maximum of 600, low is -200 and high 100, so a shift of 250
// becomes 100.
int64_t LTimeAxisControl::ClampSelectionDelta(int64_t delta) const
{
    int64_t low = -std::min(selectionStart, selectionEnd);
    int64_t high = range->max - std::max(selectionStart, selectionEnd);
    // std::clamp needs ordered bounds; high falls below low when the selection is longer than
    // range->max.
    return std::clamp(delta, low, std::max(low, high));
}

void LTimeAxisControl::DragEndHandle(int32_t x)
{
    hot = true;
    int32_t before = SampleToPixel(selectionEnd);
    selectionEnd = std::clamp<int64_t>(PixelToSample(x), 0, std::max<int64_t>(0, range->max));
    UpdateEndHandleArea();
    UpdateStartHandleArea();
    UpdateSelectionBarArea();
    range->ForEachListener([](ViewRangeListener* l) { l->OnSelectionEndDragging(); });
    dragMode = kAxisEndHandle;
    int32_t after = SampleToPixel(selectionEnd);
    InvalidateStrip(before - handleWidth, after + handleWidth, UpperBandBottom());
    ShowEndReadout();
}

void LTimeAxisControl::DragCursor(int32_t x)
{
    if (!cursorDragEnabled)
        return;
    int32_t before = SampleToPixel(range->cursor);
    range->cursor = std::clamp(PixelToSample(x), range->min, std::max(range->min, range->max));
    range->NotifyCursorIfChanged(nullptr);
    UpdateCursorArea();
    // The release acts on dragMode, not on the pressed part, so a drag that began on the bare
    // ruler ends as a cursor drag.
    dragMode = kAxisCursor;
    range->ForEachListener([](ViewRangeListener* l) { l->OnCursorDragging(); });
    int32_t half = MarkerWidth() / 2 + 1;
    int32_t after = SampleToPixel(range->cursor);
    int32_t left = std::min(before, after) - half;
    RedrawStrip(left, std::max(before, after) + half - left + 1, UpperBandBottom());
    ShowCursorReadout();
}

void LTimeAxisControl::OnMouseMove(int x, int y)
{
    if (width <= 0)
        return;
    if (buttonDown) {
        // Less than 3 pixels from the press counts as no drag: after a press at 100, x 98 to 102
        // do nothing and 97 or 103 start it. A move back into that span during a drag is passed
        // over too.
        if (std::abs(x - pressX) < 3)
            return;
        dragging = true;
        switch (pressedPart) {
        case kAxisStartHandle: {
            hot = true;
            int32_t before = SampleToPixel(selectionStart);
            selectionStart = std::clamp<int64_t>(PixelToSample(x), 0, std::max<int64_t>(0, range->max));
            UpdateStartHandleArea();
            UpdateEndHandleArea();
            UpdateSelectionBarArea();
            range->NotifySelectionStartDragging();
            dragMode = kAxisStartHandle;
            int32_t after = SampleToPixel(selectionStart);
            InvalidateStrip(before - handleWidth, after + handleWidth, UpperBandBottom());
            ShowStartReadout();
            break;
        }
        case kAxisEndHandle:
            DragEndHandle(x);
            break;
        case kAxisCursor:
            DragCursor(x);
            break;
        case kAxisSelectionBar: {
            hot = true;
            int32_t beforeLo = SampleToPixel(std::min(selectionStart, selectionEnd));
            int32_t beforeHi = SampleToPixel(std::max(selectionStart, selectionEnd));
            int64_t p = PixelToSample(x);
            // The shift is taken from the previous move, and the anchor follows the pointer even
            // where the shift was cut short. After stopping at a bound, the selection therefore
            // moves as soon as the pointer turns back.
            int64_t delta = ClampSelectionDelta(p - dragAnchor);
            dragAnchor = p;
            selectionStart += delta;
            selectionEnd += delta;
            UpdateStartHandleArea();
            UpdateSelectionBarArea();
            UpdateEndHandleArea();
            range->NotifySelectionStartDragging();
            dragMode = kAxisSelectionBar;
            int32_t afterLo = SampleToPixel(std::min(selectionStart, selectionEnd));
            int32_t afterHi = SampleToPixel(std::max(selectionStart, selectionEnd));
            InvalidateStrip(std::min(beforeLo, afterLo) - handleWidth, std::max(beforeHi, afterHi) + handleWidth,
                            UpperBandBottom());
            break;
        }
        case kAxisNothing:
            platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
            // hadSelection is the state at the press, so the new selection growing under the
            // pointer does not switch this drag over to the cursor. DragEndHandle sets dragMode to
            // the end handle, and the release finishes there.
            if (range->selectionEnabled && !hadSelection)
                DragEndHandle(x);
            else
                DragCursor(x);
            break;
        default:
            dragMode = kAxisNothing;
            break;
        }
    } else {
        hoverPart = HitTest(x, y);
        hot = false;
        // Handle areas keep their width with an empty selection, so HitTest can still report them;
        // this flag holds back the pointer shape and readout.
        bool empty = selectionStart == selectionEnd;
        switch (hoverPart) {
        case kAxisStartHandle:
            if (!empty) {
                platform::Cursor::Set(platform::Cursor::Kind::ResizeLeftRight);
                ShowStartReadout();
            }
            hot = true;
            break;
        case kAxisEndHandle:
            if (!empty) {
                platform::Cursor::Set(platform::Cursor::Kind::ResizeLeftRight);
                ShowEndReadout();
            }
            hot = true;
            break;
        case kAxisCursor:
            platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
            ShowCursorReadout();
            break;
        case kAxisSelectionBar:
            if (!empty) {
                platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
                hot = true;
            }
            HideReadout();
            break;
        default:
            platform::Cursor::Set(platform::Cursor::Kind::Arrow);
            HideReadout();
            break;
        }
    }
    Redraw();
}

void LTimeAxisControl::OnLButtonUp(int x, int)
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
    int64_t p = PixelToSample(x);
    int64_t top = std::max<int64_t>(0, range->max);
    if (buttonDown && dragging) {
        range->NotifyDragEnded();
        switch (dragMode) {
        case kAxisStartHandle:
            selectionStart = std::clamp<int64_t>(p, 0, top);
            UpdateStartHandleArea();
            UpdateSelectionBarArea();
            UpdateEndHandleArea();
            hot = false;
            range->NotifySelectionStartDropped();
            break;
        case kAxisEndHandle:
            selectionEnd = std::clamp<int64_t>(p, 0, top);
            UpdateStartHandleArea();
            UpdateSelectionBarArea();
            UpdateEndHandleArea();
            hot = false;
            range->NotifySelectionEndDropped();
            break;
        case kAxisCursor:
            if (cursorDragEnabled) {
                range->cursor = std::clamp(p, range->min, std::max(range->min, range->max));
                range->NotifyCursorIfChanged(nullptr);
                range->ForEachListener([](ViewRangeListener* l) { l->OnCursorDropped(); });
            }
            break;
        case kAxisSelectionBar: {
            int64_t delta = ClampSelectionDelta(p - dragAnchor);
            dragAnchor = p;
            selectionStart += delta;
            selectionEnd += delta;
            UpdateStartHandleArea();
            UpdateSelectionBarArea();
            UpdateEndHandleArea();
            hot = false;
            range->NotifySelectionStartDropped();
            range->NotifySelectionEndDropped();
            break;
        }
        default:
            break;
        }
    } else if (buttonDown) {
        // A press without a drag: on the marker it is only reported, on the bare ruler it moves
        // the cursor, and on a handle or the bar it changes nothing.
        if (pressedPart == kAxisCursor) {
            range->ForEachListener([](ViewRangeListener* l) { l->OnCursorMarkerClicked(); });
        } else if (pressedPart == kAxisNothing) {
            range->cursor = std::clamp(p, range->min, std::max(range->min, range->max));
            range->NotifyCursorIfChanged(nullptr);
            UpdateCursorArea();
        }
    }
    buttonDown = false;
    dragging = false;
    Redraw();
}

void LTimeAxisControl::OnMouseLeave()
{
    // Leaving ends a drag without a drop notice, and the selection stays where the last move put
    // it. A button release after that finds buttonDown false and commits nothing.
    if (buttonDown && dragging)
        range->NotifyDragEnded();
    HideReadout();
    buttonDown = false;
    dragging = false;
    hadSelection = false;
    if (hot) {
        hot = false;
        int32_t lo = SampleToPixel(std::min(selectionStart, selectionEnd));
        int32_t hi = SampleToPixel(std::max(selectionStart, selectionEnd));
        InvalidateRect(lo, 0, handleWidth, UpperBandBottom());
        InvalidateRect(hi - handleWidth, 0, handleWidth, UpperBandBottom());
    }
}

void LTimeAxisControl::OnMouseWheel(int x, int, int delta)
{
    int64_t length = range->end - range->start;
    if (width <= 0 || delta == 0)
        return;
    // Zooming in stops at a length of kAxisMinimumZoom or less, zooming out once the whole range
    // is visible.
    if (delta > 0 && length < kAxisMinimumZoom + 1)
        return;
    if (delta < 0 && length >= range->max - range->min)
        return;
    wheelStart = range->start;
    wheelEnd = range->end;

    // Within this margin the anchor snaps to the visible end, which then stays put; for the cursor
    // only the left side is treated so.
    int32_t edge = RoundAddHalfTruncate(5 * Dux());
    int64_t a;
    if (zoomAtMouse) {
        a = x < edge ? range->start : x > width - edge ? range->end : PixelToSample(x);
    } else if (range->cursor >= range->start && range->cursor <= range->end) {
        a = SampleToPixel(range->cursor) < edge ? range->start : range->cursor;
    } else {
        int64_t p = PixelToSample(x);
        a = p >= range->start && p <= range->end ? p : range->start + (range->end - range->start) / 2;
    }

    // A delta of 8 halves the visible length and -8 doubles it.
    double f = std::exp2(-double(delta) / 8.0);
    double l = length > 0 ? double(length) : double(kAxisMinimumZoom);
    if (std::ceil(f * l) < double(kAxisMinimumZoom))
        f = double(kAxisMinimumZoom) / l;
    // Each side of the anchor is scaled by itself, so the anchor keeps its relative place: 0 to
    // 8000 around 2000 with f at 0.5 gives 1000 to 5000.
    int64_t newStart = a - int64_t(std::ceil(double(a - range->start) * f));
    int64_t newEnd = a + int64_t(std::ceil(double(range->end - a) * f));
    // An overshoot at one bound is moved to the other side so the length is kept: -500 to 1500
    // with a minimum of 0 becomes 0 to 2000. At the upper bound the start is held at range->min,
    // which gives at most the whole range.
    if (newStart < range->min) {
        newEnd += range->min - newStart;
        newStart = range->min;
    }
    if (newEnd > range->max) {
        newStart = std::max(range->min, newStart - (newEnd - range->max));
        newEnd = range->max;
    }
    if (newStart < newEnd) {
        range->SetRange(newStart, newEnd);
        range->NotifyIfChanged();
    }
}

void LTimeAxisControl::OnMouseHWheel(int, int, int delta)
{
    int64_t length = range->end - range->start;
    // The shift is in sixteenths of the visible length: a delta of 8 over 1600 samples gives 100.
    // The whole-number division makes a delta of 7 shift nothing.
    int64_t shift = int64_t(delta / 8) * length / 16;
    int64_t newStart = std::clamp(range->start + shift, range->min, std::max(range->min, range->max - length));
    range->SetRange(newStart, newStart + length);
    range->NotifyIfChanged();
}

platform::Ref<platform::Menu> LTimeAxisControl::BuildContextMenu() const
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    int64_t length = range->end - range->start;
    bool notAll = length < range->max - range->min;
    LCocoaMenuImpl::AddItemWithShortcut(menu.get(), kAxisZoomIn, "Zoom in",
                                        LKey::Raw('=' | kLKeyCommand | kLKeyShift));
    LCocoaMenuImpl::EnableItem(menu.get(), kAxisZoomIn, length >= kAxisMinimumZoom + 1);
    LCocoaMenuImpl::AddItemWithShortcut(menu.get(), kAxisZoomOut, "Zoom out", LKey::Raw('-' | kLKeyCommand));
    LCocoaMenuImpl::EnableItem(menu.get(), kAxisZoomOut, notAll);
    LCocoaMenuImpl::AddItem(menu.get(), kAxisZoomFull, "Zoom full");
    LCocoaMenuImpl::EnableItem(menu.get(), kAxisZoomFull, notAll);
    if (range->selectionEnabled) {
        bool any = selectionStart != selectionEnd;
        LCocoaMenuImpl::AddItem(menu.get(), kAxisZoomToSelection, "Zoom to selection");
        LCocoaMenuImpl::EnableItem(menu.get(), kAxisZoomToSelection, any);
        LCocoaMenuImpl::AddItem(menu.get(), kAxisClearSelection, "Clear selection");
        LCocoaMenuImpl::EnableItem(menu.get(), kAxisClearSelection, any);
    }
    return menu;
}

void LTimeAxisControl::OnRButtonUp(int x, int y)
{
    if (!menuWindow || !view)
        return;
    // The local reference keeps the menu alive through TrackPopup; the holder gets only the bare
    // pointer.
    platform::Ref<platform::Menu> menu = BuildContextMenu();
    LMenu holder;
    holder.menu = menu.get();
    LMenu::TrackPopup(&holder, menuWindow, view.get(), false, x, y);
}

void LTimeAxisControl::ReadoutAt(int64_t position)
{
    char text[260] = {};
    FormatRulerTime(*range, position, text);
    int32_t x = range->end <= range->start ? 5 : SampleToPixel(position) + 5;
    ShowReadout(text, x);
}

void LTimeAxisControl::ShowCursorReadout()
{
    ReadoutAt(range->cursor);
}

void LTimeAxisControl::ShowStartReadout()
{
    ReadoutAt(selectionStart);
}

void LTimeAxisControl::ShowEndReadout()
{
    ReadoutAt(selectionEnd);
}

void LTimeAxisControl::ShowReadout(const char* text, int32_t x)
{
    if (!tipWindow || !view)
        return;
    int sx = 0, sy = 0;
    tipWindow->GetViewScreenPosition(view.get(), &sx, &sy);
    if (!text)
        text = "";
    // The same text again: the tip only moves, without a new layout.
    if (!lastReadout.empty() && strcasecmp(text, lastReadout.c_str()) == 0)
        if (LCocoaTooltipImpl* shown = GetTipWindow(&tip); shown && shown->isShown()) {
            shown->moveToScreenPixel(sx + x, sy);
            return;
        }
    lastReadout = text;
    LWindow::ShowToolTipAt(tipWindow, &tip, lastReadout.c_str(), sx + x, sy);
}

void LTimeAxisControl::HideReadout()
{
    // Forgetting the text makes the next readout open the tip anew instead of moving a hidden one.
    lastReadout.clear();
    if (tipWindow && tip.tip) {
        LWindow::HideBubbleTip(tipWindow, &tip);
        Redraw();
    }
}

// Takes the first row whose limit lies above the visible time. At 44100 samples a second, 10 s
// visible is not below 10000 ms, so the next row applies: 5 s and 1 s, or 220500 and 44100
// samples. The last row catches the longest views. The rate must be above 0, and a low rate can
// give a step of 0, which the caller has to test for.
void LTimeAxisControl::TickSteps(int64_t start, int64_t end, double rate, int64_t* major, int64_t* minor)
{
    const int64_t ms = int64_t(double(end - start) / rate * 1000.0);
    struct Row
    {
        int64_t below;
        double major, minor; // seconds; negative: that many samples
    };
    static const Row kRows[] = {
        {5, -1, -1},           {10, -5, -1},        {20, -10, -5},        {100, 0.01, 0.01},
        {500, 0.05, 0.01},     {2000, 0.2, 0.05},   {10000, 1, 0.2},      {60000, 5, 1},
        {120000, 15, 5},       {300000, 30, 5},     {1200000, 60, 10},    {INT64_MAX, 600, 120},
    };
    for (const Row& r : kRows)
        if (ms < r.below) {
            *major = r.major < 0 ? int64_t(-r.major) : int64_t(r.major * rate);
            *minor = r.minor < 0 ? int64_t(-r.minor) : int64_t(r.minor * rate);
            return;
        }
}

void LTimeAxisControl::PaintContent(LPaintContext& c)
{
    const int32_t W = width, H = height;
    // Cleared before the early returns, so the list never tells of labels from an earlier paint.
    labelsDrawn.clear();
    if (W <= 0 || H <= 0)
        return;
    auto brush = [](LGuiColor colour) { return LGuiSolidBrush(LGuiColorAlpha{colour.rgb, 255}); };
    auto line = [&](const WaveformPen& pen, int x1, int y1, int x2, int y2) {
        SetWaveformPen(c, pen);
        c.DrawLine(x1, y1, x2, y2);
    };
    const float dux = Dux(), duy = Duy();
    const int32_t y65 = H * 65 / 100;
    const bool area = c.area.width > 0 && c.area.height > 0;
    const double ax = area ? c.area.x : 0, ay = area ? c.area.y : 0;
    const double aw = area ? c.area.width : W, ah = area ? c.area.height : H;
    const int32_t bottom = int32_t(ay + ah);
    c.FillRect(brush(background), float(ax), float(ay), float(aw), float(ah));
    penC.colour = WaveColour(180, 180, 180);
    if (H - y65 >= 2) {
        line(penC, 1, y65 - 1, W - 1, y65 - 1);
        c.FillGradient({bandTop.rgb, 255}, {bandBottom.rgb, 255}, true, 0, y65, W, H - y65);
    }
    const int64_t start = range->start, end = range->end;
    if (W < 1 || end <= start)
        return;

    // The selection band with its handles.
    if (range->selectionEnabled && selectionStart != selectionEnd) {
        // An end outside the view is held at the nearer edge. A selection wholly outside, or one
        // whose ends share a column, then has x0 equal to x1 and is not drawn.
        auto pixelOf = [&](int64_t p) { return p < start ? 0 : p > end ? W - 1 : SampleToPixel(p); };
        const int64_t lo = std::min(selectionStart, selectionEnd), hi = std::max(selectionStart, selectionEnd);
        const int32_t x0 = pixelOf(lo), x1 = pixelOf(hi);
        if (x0 != x1) {
            const int32_t b = y65 / 2;
            auto fill = [&](uint8_t r, uint8_t g, uint8_t bl, int x, int y, int w, int h) {
                c.FillRect(brush(WaveColour(r, g, bl)), float(x), float(y), float(w), float(h));
            };
            WaveformPen edge;
            fill(25, 101, 46, x0, 0, x1 - x0, b);
            edge.colour = WaveColour(30, 104, 50);
            line(edge, x0, b, x1, b);
            fill(22, 90, 40, x0, b + 1, x1 - x0, b - 2);
            edge.colour = WaveColour(43, 43, 43);
            line(edge, x0 + 1, 1, x1, 1);
            line(edge, x0, 2, x0, y65 - 2);
            line(edge, x1, 2, x1, y65 - 2);
            line(edge, x0 + 1, y65 - 2, x1, y65 - 2);
            int32_t hw = handleWidth;
            // Narrow selections get narrower handles. For a handle width of 15: under 3 pixels it
            // is 1, from 3 to 32 it is half of what remains after a gap of 3, so 23 gives 10, and
            // from 33 on it is the full 15.
            if (x1 - x0 < hw / 5)
                hw = hw / 15;
            else if (x1 - x0 < hw / 5 + 2 * hw)
                hw = (x1 - x0 - hw / 5) / 2;
            const LGuiColor upper = hot ? WaveColour(48, 156, 77) : WaveColour(13, 85, 32);
            const LGuiColor lower = hot ? WaveColour(39, 118, 60) : WaveColour(11, 70, 27);
            // A handle is drawn only if its end is in view; at a clamped edge it would mark an end
            // that is not there.
            if (lo >= start) {
                c.FillRect(brush(upper), float(x0), 2, float(hw), float(b));
                c.FillRect(brush(lower), float(x0), float(b + 1), float(hw), float(b - 2));
            }
            if (hi <= end) {
                c.FillRect(brush(upper), float(x1 - hw), 2, float(hw), float(b));
                c.FillRect(brush(lower), float(x1 - hw), float(b + 1), float(hw), float(b - 2));
            }
        }
    }

    SetWaveformPen(c, penC);
    c.font = font;
    c.textColour = LGuiColorAlpha{textColour.rgb, 255};

    // Ticks and labels.
    if (range->displayMode == kDisplayModeTime && range->sampleRate > 0) {
        const double rate = double(range->sampleRate);
        int64_t M = 1, m = 1;
        TickSteps(start, end, rate, &M, &m);
        if (M < 1)
            return;
        if (m >= 1) {
            // The first multiple of m after start: start 1000 with m 300 gives 1200, and start 900
            // gives 1200 too, so a tick exactly on the start is left out.
            const int64_t first = m * int64_t(double(start) / double(m) + 1.0);
            const int32_t s = RoundAddHalfTruncate(double(m) / (double(end - start) / double(W)));
            const int32_t g = RoundAddHalfTruncate(0.63 * dux);
            bool labelled = false;
            int32_t lastRight = 0;
            const int32_t labelGap = RoundAddHalfTruncate(1.25 * dux);
            for (int64_t t = first; t >= 0 && t <= end; t += m) {
                const int32_t x = SampleToPixel(t);
                const bool major = t % M == 0;
                // Minor ticks are dropped once they stand no further apart than g pixels; major
                // ones are drawn regardless.
                if (!major && g >= s)
                    continue;
                // With Duy() at 20 a major tick rises 13 pixels above the band line and a minor
                // one 7; below it they reach 65 percent of that, 8 and 4.
                const int32_t k = RoundAddHalfTruncate((major ? 0.65 : 0.35) * duy);
                line(penB, x, y65, x, y65 - k);
                line(penA, x, y65, x, y65 + k * 65 / 100);
                if (!major)
                    continue;
                char text[260] = {};
                FormatRulerTime(*range, t, text);
                float twf = 0, thf = 0;
                const float box[4] = {0, 0, 2147483648.0f, 2147483648.0f};
                c.MeasureText(&twf, &thf, text, box, LDrawTextFormat{0, 0, 0, 0, 0, true, 0.0f});
                const int32_t tw = int32_t(std::ceil(twf));
                // Centred on the tick but held at the left edge: a width of 40 at x 12 gives 0
                // rather than -8.
                const int32_t lx = std::max(x - tw / 2, 0);
                // Only a drawn label moves lastRight, so a skipped one does not push out those
                // after it; the tick itself is already drawn.
                if (labelled && lx < lastRight + labelGap)
                    continue;
                c.DrawText(text, 0, 0, 0, 0, true, float(lx), 0, 2147483648.0f, 2147483648.0f);
                labelsDrawn.push_back(lx);
                labelled = true;
                lastRight = lx + tw;
            }
        }
    }

    // The top border and the cursor marker.
    WaveformPen border;
    border.colour = WaveColour(64, 64, 64);
    line(border, 0, 0, W, 0);
    const int32_t cx = SampleToPixel(range->cursor);
    int32_t mw = RoundAddHalfTruncate(1.35 * dux);
    if (mw % 2 == 0)
        ++mw;
    const int32_t half = (mw - 1) / 2;
    // A centre just past the right edge is allowed, because the marker's left columns are still in
    // view there.
    if (cx >= 0 && cx < W + half) {
        WaveformPen marker = penC;
        marker.colour = markerColour;
        SetWaveformPen(c, marker);
        c.DrawLine(cx, 0, cx, bottom);
        for (int32_t d = 1; d <= half; ++d) {
            // Each column further out starts one pixel lower, from 22 next to the centre, so the
            // marker widens downwards beneath its thin stem.
            c.DrawLine(cx - d, 21 + d, cx - d, bottom);
            c.DrawLine(cx + d, 21 + d, cx + d, bottom);
        }
    }
    paintedCursorX = cx;
}
