#pragma once

// The native view every toolkit view derives from. It turns the platform's
// mouse, wheel and key events into calls on plain handler objects written in
// toolkit pixels (integer backing pixels, y down from the top of the client
// area, which starts at the top of the tool bar).

#include "platform/ui/drag_drop.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/keys.h"

#include <cstdint>
#include <vector>

class LWindow;
class LMouseHandler;
class LDragSource;
class LDropTarget;
class LDragDropHandler;

// What a custom-drawn control offers the view it is bound to; the paint
// control of the custom-control layer implements it.
class LPaintControlInput
{
public:
    virtual ~LPaintControlInput() = default;
    virtual bool OnKeyDown(LKey) { return false; }
    virtual bool OnKeyRepeat(LKey) { return false; }
    virtual bool OnKeyUp(LKey) { return false; }
    virtual bool OnChar(signed char) { return false; }
    virtual void OnCommand(int /*command*/, int /*extraDetail*/) {}
    // Its window became (stopped being) key while it had the focus.
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    // Unbinds the control from its view (timers, capture, mouse handler).
    virtual void Detach() {}
};

class LCocoaViewBase : public platform::View, public platform::DragDestination
{
public:
    LCocoaViewBase(platform::Rect frame, LWindow* window);
    ~LCocoaViewBase() override;

    LWindow* GetLWindow() const { return pWindow; }
    LMouseHandler* MouseHandler() const { return pMouseHandler; }
    LKeyHandler* KeyHandler() const { return pKeyHandler; }
    void SetMouseHandler(LMouseHandler* handler);
    // A non-null handler never replaces a different non-null one.
    void SetKeyHandler(LKeyHandler* handler);
    LDragSource* DragSource() const { return pDragSource; }
    void SetDragSource(LDragSource* source) { pDragSource = source; }
    LDropTarget* DropTarget() const { return pDropTarget; }
    void SetDropTarget(LDropTarget* target) { pDropTarget = target; }
    LDragDropHandler* DragDropHandler() const { return pDragDropHandler; }
    // Null unregisters the view's drag types; a handler registers the file types.
    void SetDragDropHandler(LDragDropHandler* handler);

    // Drags go to the drop target through its gate, else to the drag-and-drop
    // handler (toolkit/window/drag_drop.cpp).
    uint32_t DraggingEntered(platform::DraggingInfo& info) override;
    uint32_t DraggingUpdated(platform::DraggingInfo& info) override;
    void DraggingExited(platform::DraggingInfo& info) override;
    bool PrepareForDragOperation(platform::DraggingInfo& info) override;
    bool PerformDragOperation(platform::DraggingInfo& info) override;
    void DraggingEnded(platform::DraggingInfo& info) override;
    void SetOpaque(bool opaque) { _opaque = opaque; }
    bool IsOpaque() const override { return _opaque != 0; }

    bool AcceptsFirstMouse(const platform::Event*) const override { return true; }
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return true; }
    bool CanBecomeKeyView() const override { return false; }
    bool AcceptsFirstResponder() const override;
    // Views that forward commands for their window answer true.
    virtual bool CanRouteCommands() const { return false; }

    // Container controls (up-down, radio group) whose parts carry tags.
    virtual bool HoldsTaggedParts() const { return false; }

    // Custom-drawn control views answer these.
    virtual bool IsPaintControlView() const { return false; }
    virtual LPaintControlInput* PaintControl() const { return nullptr; }

    // Mouse.
    void MouseDown(const platform::Event& e) override;
    void RightMouseDown(const platform::Event& e) override;
    void MouseUp(const platform::Event& e) override;
    void RightMouseUp(const platform::Event& e) override;
    // The middle button: the handler's aux pair.
    void OtherMouseDown(const platform::Event& e) override;
    void OtherMouseUp(const platform::Event& e) override;
    void MouseDragged(const platform::Event& e) override;
    void RightMouseDragged(const platform::Event& e) override;
    void MouseMoved(const platform::Event& e) override;
    void MouseEntered(const platform::Event& e) override;
    void MouseExited(const platform::Event& e) override;
    void ScrollWheel(const platform::Event& e) override;
    void UpdateTrackingAreas() override;
    void HandleHoverTimer();
    // Editable text views (fields, text views) answer true.
    virtual bool IsEditableText() const { return false; }
    // Whether the view's superview is the toolkit's scroll view (or its clip).
    virtual bool InCustomScrollView() const;

    // Keys.
    bool HandleKeyDown(const platform::Event& e);
    bool HandleKeyUp(const platform::Event& e);
    void KeyDown(const platform::Event& e) override;
    void KeyUp(const platform::Event& e) override;
    void FlagsChanged(const platform::Event& e) override;

    // Application-wide state.
    static platform::View* DraggedView();
    static void InvalidateHoverTimer();

    bool MouseIsDown() const { return bMouseDown; }
    bool MouseIsIn() const { return bMouseIn; }
    bool MouseIsDragging() const { return bMouseDragging; }

protected:
    bool MouseDraggedCommon(const platform::Event& e);
    void CreateTrackingArea();
    bool HandlerEnabled() const;
    // A modal window other than ours is key: enter, exit and moves drop.
    bool BlockedByModal() const;

    LWindow* pWindow = nullptr;
    LMouseHandler* pMouseHandler = nullptr;
    LKeyHandler* pKeyHandler = nullptr;
    LDragSource* pDragSource = nullptr;
    LDropTarget* pDropTarget = nullptr;
    LDragDropHandler* pDragDropHandler = nullptr;
    platform::Ref<platform::TrackingArea> trackingArea;
    bool bMouseDown = false;
    bool bMouseIn = false;
    bool bMouseDragging = false;
    signed char _opaque = 0;
};

// The content view of a top-level window or an embedded pane. Disabling it
// disables its direct controls and remembers those already disabled, so
// enabling it again leaves them disabled.
class LCocoaWindowContentView : public LCocoaViewBase
{
public:
    LCocoaWindowContentView(platform::Rect frame, LWindow* window);
    ~LCocoaWindowContentView() override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;

    // A null group is ignored; others join the list and become current.
    void SetCurrentRadioButtonGroup(platform::View* group);
    platform::View* CurrentRadioButtonGroup() const { return _currentRadioButtonGroup.get(); }
    const std::vector<platform::Ref<platform::View>>& RadioButtonGroups() const { return arrRBGroups; }
    bool IsParentEmbeddedWindow() const { return _isParentEmbeddedWindow != 0; }
    void SetIsParentEmbeddedWindow(bool embedded) { _isParentEmbeddedWindow = embedded; }
    bool HasDarkBackground() const { return _hasDarkBackground != 0; }
    void SetHasDarkBackground(bool dark);
    // The view's own frame changed: the background painter follows.
    void HandleFrameChange();

    std::vector<platform::Ref<platform::View>> arrDisabledChildren;

private:
    std::vector<platform::Ref<platform::View>> arrRBGroups;
    signed char enabled = 1;
    signed char _isParentEmbeddedWindow = 0;
    signed char _hasDarkBackground = 0;
    platform::Ref<platform::View> _currentRadioButtonGroup;
    uint64_t frameObserver_ = 0;
};

// The background painter drawn by a content view (the association holds
// its address; the painter is not owned).
extern const char kBackgroundPainterKey;

// Ends text editing in the view's window before a press acts: an editable
// text first responder hands first-responder status to the view (or gives it
// up when the view refuses). Only the first request of a run-loop turn acts.
void LoseEditControlFocus(platform::View* view);
void SetFirstResponderResignDone(platform::Window* window, bool done);
bool FirstResponderResignDone(const platform::Window* window);

// Runs DetachPaintControl on every custom-drawn control view under the view,
// depth first, each after its own subtree.
void DetachPaintControlsInView(platform::View* view);

class LMouseHandler
{
public:
    LMouseHandler() = default;
    LMouseHandler(const LMouseHandler&) = delete;
    LMouseHandler& operator=(const LMouseHandler&) = delete;
    virtual ~LMouseHandler();
    virtual bool OnMouseEnter() { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnLButtonDown(int, int) { return false; }
    virtual bool OnLButtonDblClk(int, int) { return false; }
    virtual bool OnLButtonUp(int, int) { return false; }
    virtual bool OnRButtonUp(int, int) { return false; }
    virtual bool OnRButtonDown(int, int) { return false; }
    virtual bool OnMouseMove(int, int) { return false; }
    virtual bool OnMouseHover(int, int) { return false; }
    virtual bool OnMouseWheel(int, int, int) { return false; }
    virtual bool OnMouseHWheel(int, int, int) { return false; }
    // The middle button's press and release.
    virtual bool OnAuxButtonDown(int, int) { return false; }
    virtual bool OnAuxButtonUp(int, int) { return false; }

    bool GetEventPoint(const platform::Event& e, int* x, int* y) const;
    bool DispatchButtonUp(const platform::Event& e);
    bool DispatchMove(const platform::Event& e);
    bool DispatchRightButtonUp(const platform::Event& e);
    void Attach(LWindow* window);
    void Detach();

    LWindow* window = nullptr;
    LCocoaViewBase* view = nullptr;
    uint64_t eventMonitor = 0; // local monitor token, 0 = none
    bool hoverEnabled = false;
};

// The application-wide mouse capture.
class LCocoaMouseCaptureImpl
{
public:
    static LCocoaMouseCaptureImpl& SharedMouseCapture();
    // Returns the handler that held the capture before, or null.
    LMouseHandler* SetCapture(LMouseHandler* handler, LCocoaViewBase* view);
    LMouseHandler* GetCapture() const { return pMouseHandler; }
    void ReleaseCapture();

private:
    LMouseHandler* pMouseHandler = nullptr;
    platform::Ref<platform::View> view_;
    uint64_t lclEvMonitor = 0;
};

// The wheel delta a handler sees: away from zero to a whole number, times 8
// for a notched wheel.
int WheelDelta(double delta, bool precise);

// The association key the application shell sets on the main window's view
// so handlers attached there work through a local monitor.
extern const char kMonitoringMarkKey;
