#pragma once

// The strip above the waveforms that shows the visible range as a time axis:
// the user moves the cursor, draws and adjusts a selection, zooms with the
// wheel and from a context menu. Every change goes to the shared ViewRange
// and its listeners; the selection shown here is the owner's to apply.

#include "editor/filewindow/view_range.h"
#include "editor/filewindow/waveform_theme.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>
#include <vector>

// Hit parts of the axis.
constexpr uint32_t kAxisStartHandle = 0;
constexpr uint32_t kAxisEndHandle = 1;
constexpr uint32_t kAxisCursor = 2;
constexpr uint32_t kAxisSelectionBar = 5;
constexpr uint32_t kAxisNothing = 256;

// Context menu commands, sent to the menu window.
constexpr int32_t kAxisZoomIn = 20;
constexpr int32_t kAxisZoomOut = 30;
constexpr int32_t kAxisZoomFull = 40;
constexpr int32_t kAxisZoomToSelection = 50;
constexpr int32_t kAxisClearSelection = 51;

// The smallest visible length the wheel zooms to.
constexpr int64_t kAxisMinimumZoom = 30;

// A rectangle given by two corners in either order.
struct AxisArea
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Contains(float x, float y) const;
};

class LTimeAxisControl : public LPaintControlPrePaint, public ViewRangeListener
{
public:
    explicit LTimeAxisControl(ViewRange* range);
    ~LTimeAxisControl() override;

    // Binds to the window's paint view with the id; the window also gets the
    // context menu's commands and owns the read-out tip.
    void Attach(LWindow* window, int32_t id) override;

    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnMouseHWheel(int x, int y, int delta) override;
    void OnLButtonDblClk(int, int) override {}
    void OnSize() override { Redraw(); }
    void PaintContent(LPaintContext& context) override;

    void Refresh();
    void RefreshSelection();
    void RefreshRange();
    void OnCursorMoved();

    // ViewRangeListener.
    void OnRangeChanged() override { Refresh(); }
    void OnRangeAndCursorChanged() override { Refresh(); }
    void OnRangeReset() override { Refresh(); }
    void OnCursorChanged() override { OnCursorMoved(); }
    void OnDisplayModeChanged(int32_t) override { Redraw(); }

    int64_t PixelToSample(int32_t x) const;
    int32_t SampleToPixel(int64_t position) const;
    uint32_t HitTest(int32_t x, int32_t y) const;
    void UpdateHitAreas();
    void UpdateCursorArea();
    void UpdateStartHandleArea();
    void UpdateSelectionBarArea();
    void UpdateEndHandleArea();

    // The selection shown (start may exceed end while dragging).
    void SetSelection(int64_t start, int64_t end);
    // Both ends 0, areas rebuilt, listeners told.
    void ClearSelection();

    void ShowReadout(const char* text, int32_t x);
    void ShowCursorReadout();
    void ShowStartReadout();
    void ShowEndReadout();
    void HideReadout();
    // Builds the context menu with its states (the caller owns it).
    platform::Ref<platform::Menu> BuildContextMenu() const;

    int32_t MarkerWidth() const;
    int32_t UpperBandBottom() const { return height * 65 / 100; }

    int32_t controlId = 0;
    LWindow* tipWindow = nullptr;
    BubbleTip tip;
    int32_t pressX = 0;
    int32_t handleWidth = 0;
    uint32_t pressedPart = kAxisNothing;
    uint32_t hoverPart = kAxisNothing;
    uint32_t dragMode = kAxisNothing;
    bool buttonDown = false;
    bool dragging = false;
    bool hadSelection = false;
    bool cursorDragEnabled = true;
    bool zoomAtMouse = false;
    bool hot = false;
    int64_t wheelStart = 0, wheelEnd = 0;
    ViewRange* range;
    AxisArea cursorArea;
    LGuiColor markerColour{LRGBColor::FromBytes(255, 130, 0)};
    LGuiFont font;
    LGuiColor textColour{LRGBColor::FromBytes(160, 160, 160)};
    LGuiColor background{LRGBColor::FromBytes(33, 34, 36)};
    LGuiColor bandTop{LRGBColor::FromBytes(33, 34, 36)};
    LGuiColor bandBottom{LRGBColor::FromBytes(33, 34, 36)};
    // Lower and upper tick parts; band line and labels.
    WaveformPen penA{0, WaveColour(160, 160, 160), 1};
    WaveformPen penB{0, WaveColour(148, 148, 148), 1};
    WaveformPen penC{0, WaveColour(180, 180, 180), 1};
    // Dialog units without a window.
    float hostDux = 0, hostDuy = 0;
    // Left edges of the labels of the last paint, left to right.
    std::vector<int32_t> labelsDrawn;
    // The major and minor tick steps in samples for a visible range.
    static void TickSteps(int64_t start, int64_t end, double rate, int64_t* major, int64_t* minor);
    int64_t selectionStart = 0, selectionEnd = 0;
    AxisArea startHandleArea, endHandleArea, selectionBarArea;
    int64_t dragAnchor = 0;
    LWindow* menuWindow = nullptr;
    std::string lastReadout;
    int32_t paintedCursorX = 0;

private:
    void DragEndHandle(int32_t x);
    void DragCursor(int32_t x);
    void ReadoutAt(int64_t position);
    int64_t ClampSelectionDelta(int64_t delta) const;
    float Dux() const;
    float Duy() const;
    void InvalidateStrip(int32_t a, int32_t b, int32_t stripHeight);
};
