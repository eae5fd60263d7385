#pragma once

// The view window: the root of a retained view tree living in one paint
// control of a host window. Its paint adapter (the paint control) turns the
// control's painting and input into messages for the tree; upward chains end
// here: commands reach the host's OnCommand, invalidation becomes pixels on
// the control, the tree's capture is the control's pointer capture, units
// come from the host's character cell and tips show at screen pixels.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/views/scroll_container.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"

template <class P>
class LViewWindowTemplate;
using LViewWindow = LViewWindowTemplate<LPaintControlPrePaint>;

template <class P>
class LViewPaintAdapter;

template <>
class LViewPaintAdapter<LPaintControlPrePaint> : public LPaintControlPrePaint
{
public:
    explicit LViewPaintAdapter(LViewWindow* window) : viewWindow(window) {}

    // Binds, then the host's native window makes the paint view first responder.
    void Attach(LWindow* window, int32_t id) override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnMouseHWheel(int x, int y, int delta) override;
    void OnLButtonDblClk(int x, int y) override;
    bool OnKeyDown(LKey key) override;
    bool OnKeyRepeat(LKey key) override;
    bool OnKeyUp(LKey key) override;
    bool OnChar(signed char c) override;
    void OnKillFocus() override;
    void OnSize() override;
    void PaintContent(LPaintContext& context) override;

    LViewWindow* viewWindow;

private:
    uint32_t Send(LTypedValue& m);
    uint32_t SendKey(uint32_t code, const LKey& key);
};
using LViewPaintAdapterP = LViewPaintAdapter<LPaintControlPrePaint>;

template <>
class LViewWindowTemplate<LPaintControlPrePaint> : public LViewContainerScrollable
{
public:
    explicit LViewWindowTemplate(int32_t id = 0);
    ~LViewWindowTemplate() override;

    // Binds the tree to the host's paint-control view with the id.
    void AttachToHost(LWindow* window, int32_t controlId);
    void DetachFromHost();

    void Paint(LPaintContext& context) override;
    void SendCommand() override;
    void Notify(uint64_t extra) override;
    int32_t UnitsToPixelsX(float units) override;
    int32_t UnitsToPixelsY(float units) override;
    float PointsToPixels(float points) override;
    LViewBox GetScreenRect() override;
    bool SetCapture(LHandle handle) override;
    bool ReleaseCapture() override;
    void SetFocus(LHandle handle, bool take) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnDestroy() override;
    void Invalidate() override;
    void InvalidateChildRect(const LViewBox& box) override;
    void InvalidateChildRectUnclipped(const LViewBox& box) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    void InvalidateScrolledRect(int32_t axis, int32_t delta, const LViewBox& box) override;
    int32_t GetScrollOffsetX() override { return 0; }
    int32_t GetScrollOffsetY() override { return 0; }
    void ShowToolTip(const char* text, int32_t x, int32_t y) override;
    void HideToolTip() override;
    void ShowBubbleTip(const char* text, int32_t x, int32_t y) override;
    void HideBubbleTip() override;
    void SetClipChildren(bool clip) override { clipChildren = clip; }

    // What a modal host asks of the dialog it runs.
    virtual bool ValidateOK() { return true; }
    virtual bool ValidateCancel() { return true; }
    virtual void ShowHelp() {}

    LWindow* host = nullptr;
    LViewPaintAdapterP adapter{this};
    int32_t hostControlId = 0;
    bool inCommand = false;
    BubbleTip toolTip;

private:
    // The screen pixel of the point (x, y) of the paint control.
    bool ScreenPoint(int32_t x, int32_t y, int* sx, int* sy);
};
