#include "editor/filewindow/time_axis_control.h"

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

namespace {

int32_t Round(double v)
{
    return int32_t(v + 0.5);
}


} // namespace

bool AxisArea::Contains(float x, float y) const
{
    float left = float(std::min(x1, x2)), right = float(std::max(x1, x2));
    float top = float(std::min(y1, y2)), bottom = float(std::max(y1, y2));
    return x >= left && x < right && y >= top && y < bottom;
}

LTimeAxisControl::LTimeAxisControl(ViewRange* shared) : range(shared) {}

LTimeAxisControl::~LTimeAxisControl()
{
    plat::Cursor::Set(plat::Cursor::Kind::Arrow);
    if (tipWindow && tip.tip)
        LWindow::HideBubbleTip(tipWindow, &tip);
    Detach();
}

float LTimeAxisControl::Dux() const
{
    return window ? window->charWidthPixels : 0.0f;
}

int32_t LTimeAxisControl::MarkerWidth() const
{
    int32_t mw = Round(1.35 * Dux());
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
    handleWidth = Round(2 * Dux());
}

int64_t LTimeAxisControl::PixelToSample(int32_t x) const
{
    if (x < 0)
        return range->start;
    if (width <= 1)
        return 0;
    return range->start + RoundDiv(int64_t(x) * (range->end - range->start), width - 1);
}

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

int64_t LTimeAxisControl::ClampSelectionDelta(int64_t delta) const
{
    int64_t low = -std::min(selectionStart, selectionEnd);
    int64_t high = range->max - std::max(selectionStart, selectionEnd);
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
            plat::Cursor::Set(plat::Cursor::Kind::PointingHand);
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
        bool empty = selectionStart == selectionEnd;
        switch (hoverPart) {
        case kAxisStartHandle:
            if (!empty) {
                plat::Cursor::Set(plat::Cursor::Kind::ResizeLeftRight);
                ShowStartReadout();
            }
            hot = true;
            break;
        case kAxisEndHandle:
            if (!empty) {
                plat::Cursor::Set(plat::Cursor::Kind::ResizeLeftRight);
                ShowEndReadout();
            }
            hot = true;
            break;
        case kAxisCursor:
            plat::Cursor::Set(plat::Cursor::Kind::PointingHand);
            ShowCursorReadout();
            break;
        case kAxisSelectionBar:
            if (!empty) {
                plat::Cursor::Set(plat::Cursor::Kind::PointingHand);
                hot = true;
            }
            HideReadout();
            break;
        default:
            plat::Cursor::Set(plat::Cursor::Kind::Arrow);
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
    if (delta > 0 && length < kAxisMinimumZoom + 1)
        return;
    if (delta < 0 && length >= range->max - range->min)
        return;
    wheelStart = range->start;
    wheelEnd = range->end;

    int32_t edge = Round(5 * Dux());
    int64_t a;
    if (zoomAtMouse) {
        a = x < edge ? range->start : x > width - edge ? range->end : PixelToSample(x);
    } else if (range->cursor >= range->start && range->cursor <= range->end) {
        a = SampleToPixel(range->cursor) < edge ? range->start : range->cursor;
    } else {
        int64_t p = PixelToSample(x);
        a = p >= range->start && p <= range->end ? p : range->start + (range->end - range->start) / 2;
    }

    double f = std::exp2(-double(delta) / 8.0);
    double l = length > 0 ? double(length) : double(kAxisMinimumZoom);
    if (std::ceil(f * l) < double(kAxisMinimumZoom))
        f = double(kAxisMinimumZoom) / l;
    int64_t newStart = a - int64_t(std::ceil(double(a - range->start) * f));
    int64_t newEnd = a + int64_t(std::ceil(double(range->end - a) * f));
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
    int64_t shift = int64_t(delta / 8) * length / 16;
    int64_t newStart = std::clamp(range->start + shift, range->min, std::max(range->min, range->max - length));
    range->SetRange(newStart, newStart + length);
    range->NotifyIfChanged();
}

plat::Ref<plat::Menu> LTimeAxisControl::BuildContextMenu() const
{
    plat::Ref<plat::Menu> menu = LCocoaMenuImpl::CreateMenu("");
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
    plat::Ref<plat::Menu> menu = BuildContextMenu();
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
    lastReadout.clear();
    if (tipWindow && tip.tip) {
        LWindow::HideBubbleTip(tipWindow, &tip);
        Redraw();
    }
}

void LTimeAxisControl::PaintContent(LPaintContext& c)
{
    int32_t w = width, h = height;
    if (w <= 0 || h <= 0)
        return;
    auto brush = [](LGuiColor colour) { return LGuiSolidBrush(LGuiColorAlpha{colour.rgb, 255}); };
    int32_t y65 = UpperBandBottom();
    c.FillRect(brush(background), 0, 0, float(w), float(h));
    c.FillGradient({bandTop.rgb, 255}, {bandBottom.rgb, 255}, true, 0, 0, w, y65);

    // The selection as a bar in the upper band with its two handles.
    if (selectionStart != selectionEnd) {
        int32_t lo = SampleToPixel(std::min(selectionStart, selectionEnd));
        int32_t hi = SampleToPixel(std::max(selectionStart, selectionEnd));
        LGuiColor bar{LRGBColor::FromBytes(70, 110, 170)};
        LGuiColor handle{hot ? LRGBColor::FromBytes(150, 200, 255) : LRGBColor::FromBytes(110, 160, 220)};
        c.FillRect(brush(bar), float(lo), 1, float(hi - lo + 1), float(y65 - 1));
        c.FillRect(brush(handle), float(lo), 1, float(handleWidth), float(y65 - 1));
        c.FillRect(brush(handle), float(hi - handleWidth + 1), 1, float(handleWidth), float(y65 - 1));
    }

    // Ticks and labels: a label step that leaves room for the text.
    if (range->displayMode == kDisplayModeTime && range->end > range->start && w > 1) {
        c.font = font;
        int32_t labelWidth = Round(12 * Dux());
        double rate = double(range->sampleRate);
        int64_t length = range->end - range->start;
        LGuiSolidBrush tick = brush(textColour);
        auto drawTick = [&](int64_t p) {
            int32_t x = SampleToPixel(p);
            c.FillRect(tick, float(x), float(y65), 1, float(h - y65));
            char text[260] = {};
            FormatRulerTime(*range, p, text);
            std::array<float, 4> box{float(x + 3), float(y65 - 1), float(x + 3 + labelWidth), float(h)};
            std::array<int, 4> format{0, 1, 0, 0};
            c.DrawTextInRect(text, box.data(), format.data(), tick);
        };
        if (rate > 0 && length >= int64_t(0.02 * rate)) {
            // Whole-millisecond steps, each tick on the sample that starts its millisecond.
            static const int64_t kStepsMs[] = {1,     2,     5,      10,     20,     50,      100,     200,
                                               500,   1000,  2000,   5000,   10000,  15000,   30000,   60000,
                                               120000, 300000, 600000, 900000, 1800000, 3600000, 7200000, 21600000,
                                               43200000, 86400000};
            double pixelsPerMs = double(w - 1) * rate / 1000.0 / double(length);
            int64_t stepMs = 86400000;
            for (int64_t s : kStepsMs)
                if (double(s) * pixelsPerMs >= labelWidth) {
                    stepMs = s;
                    break;
                }
            int64_t startMs = int64_t(double(range->start) * 1000.0 / rate);
            for (int64_t ms = startMs / stepMs * stepMs;; ms += stepMs) {
                int64_t p = int64_t(std::ceil(double(ms) * rate / 1000.0));
                if (p > range->end)
                    break;
                if (p >= range->start)
                    drawTick(p);
            }
        } else {
            int64_t step = 1;
            while (step * (w - 1) / length < labelWidth && step < (int64_t(1) << 40))
                step *= 2;
            for (int64_t p = (range->start + step - 1) / step * step; p <= range->end; p += step)
                drawTick(p);
        }
    }

    // The cursor marker: a downward triangle over a line.
    int32_t cx = SampleToPixel(range->cursor);
    int32_t half = (MarkerWidth() - 1) / 2;
    LGuiSolidBrush marker = brush(markerColour);
    c.FillRect(marker, float(cx), 0, 1, float(h));
    c.FillTriangle(marker, cx - half, 0, cx + half, 0, cx, std::max(half, 1));
    paintedCursorX = cx;
}
