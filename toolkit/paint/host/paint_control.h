#pragma once

// Custom-drawn controls: a paint control draws itself into one native view
// of a window and receives that view's mouse and key input. This is the part
// the window layer's own custom controls need (binding, sizing, the mouse
// forwarder, the host view); meters, scroll hosting, layers and the view's
// paint pass belong with the custom-control layer.

#include "toolkit/window/paint/paint_types.h"
#include "toolkit/window/base/view_base.h"

#include <cstdint>
#include <memory>

class LPaintContext;
class LPaintControl;
class LBackingScaleObserver;
class LCocoaPaintControlImpl;
class LListviewMouseHoverHandler;

// The mouse handler record of a paint control; its own operations do nothing.
class LPaintControlMouseHandler : public LMouseHandler
{
public:
    explicit LPaintControlMouseHandler(LPaintControl* owner) : owner(owner) {}
    LPaintControl* owner;
};

// Turns every mouse operation into the owning control's operation of the same
// name and answers handled. A move outside 0 <= x < width, 0 <= y < height is
// passed on only while this handler holds the mouse capture.
class LPaintControlMouseForwarder : public LPaintControlMouseHandler
{
public:
    using LPaintControlMouseHandler::LPaintControlMouseHandler;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnLButtonDown(int x, int y) override;
    bool OnLButtonDblClk(int x, int y) override;
    bool OnLButtonUp(int x, int y) override;
    bool OnRButtonUp(int x, int y) override;
    bool OnRButtonDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseHover(int x, int y) override;
    bool OnMouseWheel(int x, int y, int delta) override;
    bool OnMouseHWheel(int x, int y, int delta) override;
    bool OnAuxButtonDown(int x, int y) override;
    bool OnAuxButtonUp(int x, int y) override;
};

class LPaintControl : public LPaintControlInput
{
public:
    LPaintControl();
    ~LPaintControl() override;
    LPaintControl(const LPaintControl&) = delete;
    LPaintControl& operator=(const LPaintControl&) = delete;

    virtual int32_t GetOffsetX() const { return offsetX; }
    virtual int32_t GetOffsetY() const { return offsetY; }
    // Logical coordinates for painting. Both give the device position of the logical
    // point (1, 1) before the change through x and y. Modes 0 and 2 restart from the
    // device space with y mirrored at the top pixel row; modes 2 and 3 scale both axes
    // alike. SetUnitScale makes a unit 1/w by 1/h (uniformly 1/min); SetLogicalScale
    // spreads w by h units over the control (uniformly min(width, height) / max(w, h)).
    // Nothing happens when either size is 0.
    virtual void SetUnitScale(float w, float h, LPaintContext& context, float* x, float* y, int32_t mode);
    virtual void SetLogicalScale(LPaintContext& context, int32_t w, int32_t h, float* x, float* y,
                                 int32_t mode);
    // Device pixels per logical unit inverted, from the current transform: 1 / (a + c), 1 / (b + d).
    virtual void GetDeviceScale(LPaintContext& context, float* x, float* y);
    // Binds to the window's host view with the id: keeps the view, installs the
    // mouse forwarder (unless the view ignores the mouse), takes the view's size
    // and watches the backing scale. Nothing is bound when no view has the id.
    virtual void Attach(LWindow* window, int32_t id);
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseMove(int, int) {}
    virtual void OnMouseHover(int, int) {}
    virtual void OnLButtonDown(int, int) {}
    virtual void OnLButtonUp(int, int) {}
    virtual void OnRButtonUp(int, int) {}
    virtual void OnRButtonDown(int, int) {}
    virtual void OnMouseWheel(int, int, int) {}
    virtual void OnMouseHWheel(int, int, int) {}
    virtual void OnLButtonDblClk(int, int) {}
    virtual void OnSize() {}
    virtual void OnShow(bool) {}
    virtual void OnBackingScaleChanged(double) {}
    // A paint pass found no graphics context to draw into.
    virtual void OnPaintWithoutContext() {}
    virtual void Paint(LPaintContext& context) = 0;

    // Unbinds: the backing watch, the capture, the mouse forwarder and the view.
    void Detach() override;
    // Width and height in pixels from the view's bounds and the window's scale.
    void UpdateSizeFromView();
    // Marks the pixel rectangle of the view for redrawing (nothing without a window).
    void InvalidateRect(int x, int y, int width, int height);
    // Marks the whole view for redrawing when the control has a window.
    void Redraw();
    void SetCapture();
    bool HasCapture() const;

    // paint_control_ops.cpp; pixels of the control, nothing without a window.
    // Redraws the strip (x, 0, width, height) of the view.
    void RedrawStrip(int x, int stripWidth, int stripHeight);
    void InvalidateRectangle(const LRectangle& rect);
    // Sends the view's tag with extra 0 to the window bound to the window's view.
    void SendTagCommand();

    // The aux pair: the middle button's press and release (the base's do nothing).
    virtual void OnAuxButtonUp(int, int) {}
    virtual void OnAuxButtonDown(int, int) {}

    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    platform::Ref<platform::View> view;
    LWindow* window = nullptr;
    LPaintControlMouseForwarder mouseHandler{this};
    // Told when the pointer leaves the control (LListviewMouseHoverHandler::Attach).
    LListviewMouseHoverHandler* hoverHandler = nullptr;
    bool dimWhenDisabled = true;
    int32_t cornerRadius = 0;
    double backingScale = 1.0;
    // The document of a toolkit scroll view: its size is the visible
    // area's, not the document's.
    bool scrollHosted = false;

protected:
    // Attach's binding to a host view found by other means (a scroll
    // view's document).
    void AttachToHost(LWindow* target, LCocoaPaintControlImpl* host);

private:
    std::unique_ptr<LBackingScaleObserver> backingObserver_;
};

// The native view hosting one paint control (not owned).
class LCocoaPaintControlImpl : public LCocoaViewBase
{
public:
    LCocoaPaintControlImpl(platform::Rect frame, int32_t id, LWindow* window);
    ~LCocoaPaintControlImpl() override;

    bool IsPaintControlView() const override { return true; }
    bool DrawsItself() const override { return true; }
    LPaintControlInput* PaintControl() const override { return pPaintControl; }
    LPaintControl* GetPaintControl() const { return pPaintControl; }
    void SetPaintControl(LPaintControl* control) { pPaintControl = control; }
    bool IsEnabled() const override { return enabled != 0; }
    void SetEnabled(bool on) override { enabled = on ? 1 : 0; }
    bool IgnoresMouseEvents() const { return ignoresMouseEvents_; }
    void SetIgnoresMouseEvents(bool ignore) { ignoresMouseEvents_ = ignore; }
    void SetFrame(const platform::Rect& frame) override;
    void DidHide() override;
    void DidUnhide() override;
    // The paint pass: one unit becomes one device pixel, then the control paints.
    void DrawRect(const platform::Rect& dirty, platform::Canvas* canvas) override;
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;

protected:
    LPaintControl* pPaintControl = nullptr;
    signed char enabled = 1;
    bool ignoresMouseEvents_ = false;
};

// Paints Paint's content only (no fill, no clip).
class LPaintControlPrePaint : public LPaintControl
{
public:
    void Paint(LPaintContext& context) override { PaintContent(context); }
    virtual void PaintContent(LPaintContext& context) = 0;
};

// The fill of an opaque host view in a dark window.
constexpr uint8_t kDarkViewBackground[3] = {55, 56, 64};

// Adds a host view with the id and a zero frame to the window's view.
void AddPaintControlHost(LWindow* window, int32_t id);
