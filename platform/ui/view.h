#pragma once

// The view tree. Every view is flipped: y grows down from the top-left of its
// bounds. A content view's frame is in its window's base space (y up).

#include "platform/ui/event_keys.h"
#include "platform/ui/object.h"
#include "platform/ui/screen.h"

namespace platform {
class Canvas;
}

#include <string>
#include <vector>

namespace platform {

class View;
class Window;

// Tracking options.
enum : uint32_t
{
    kTrackEnterExit = 0x1,
    kTrackMoved = 0x2,
    kTrackCursorUpdate = 0x4,
    kTrackActiveInKeyWindow = 0x20,
    kTrackActiveInActiveApp = 0x40,
    kTrackActiveAlways = 0x80,
    kTrackAssumeInside = 0x100,
    kTrackInVisibleRect = 0x200,
    kTrackEnabledDuringDrag = 0x400,
};

class TrackingArea : public Object
{
public:
    TrackingArea(Rect rect, uint32_t options, View* owner) : rect_(rect), options_(options), owner_(owner) {}
    Rect GetRect() const { return rect_; } // in the owner's coordinates
    uint32_t Options() const { return options_; }
    View* Owner() const { return owner_; }

private:
    friend class View;
    Rect rect_;
    uint32_t options_;
    View* owner_; // the owner holds the area
};

class View : public Object
{
public:
    explicit View(Rect frame = {});
    ~View() override;

    // Tree. Subviews are held back to front.
    enum class Place
    {
        Above,
        Below,
    };
    void AddSubview(View* view, Place place = Place::Above, View* relativeTo = nullptr);
    void RemoveFromSuperview();
    View* Superview() const { return superview_; }
    const std::vector<Ref<View>>& Subviews() const { return subviews_; }
    Window* GetWindow() const { return window_; }
    bool IsDescendantOf(const View* view) const;
    virtual void WillMoveToWindow(Window*) {}

    // Geometry.
    Rect Frame() const { return frame_; }
    virtual void SetFrame(const Rect& frame);
    void SetFrameOrigin(Point p) { SetFrame({p.x, p.y, frame_.width, frame_.height}); }
    void SetFrameSize(Size s) { SetFrame({frame_.x, frame_.y, s.width, s.height}); }
    Rect Bounds() const { return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height}; }
    void SetBoundsOrigin(Point p);
    Rect VisibleRect() const; // bounds clipped by the ancestors; empty when hidden
    Point ConvertPointToWindow(Point p) const;
    Point ConvertPointFromWindow(Point p) const;
    Point ConvertPointTo(Point p, const View* other) const; // null: the window
    Point ConvertPointFrom(Point p, const View* other) const;
    Rect ConvertRectToWindow(const Rect& r) const;
    Rect ConvertRectFromWindow(const Rect& r) const;
    double BackingScale() const; // window's screen, else the main screen, else 1

    // State.
    bool IsHidden() const { return hidden_; }
    void SetHidden(bool hidden);
    bool IsHiddenOrHasHiddenAncestor() const;
    virtual void DidHide() {}
    virtual void DidUnhide() {}
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    virtual bool IsOpaque() const { return false; }
    // Views that answer the enabled query override both.
    virtual bool AnswersEnabled() const { return false; }
    virtual bool IsEnabled() const { return true; }
    // Views that answer the enabled query take the new state here.
    virtual void SetEnabled(bool) {}
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(const std::string& tip)
    {
        toolTip_ = tip;
        ModelChanged();
    }

    // Drawing: the dirty state; the draw pass comes with the paint layer.
    void SetNeedsDisplay(bool needs = true);
    bool NeedsDisplay() const { return needsDisplay_; }
    // Marks a part (in the view's own coordinates); the dirty rectangle grows to
    // cover every part marked since the view last needed no display.
    void SetNeedsDisplayInRect(const Rect& rect);
    Rect DirtyRect() const { return dirtyRect_; }
    // The draw pass over the dirty rectangle: the canvas is in the view's points,
    // origin top left; null when there is no graphics context to draw into.
    virtual void DrawRect(const Rect&, platform::Canvas*) {}
    // A view that draws all of itself in DrawRect and takes the pointer: a window
    // system backend gives it a surface of its own.
    virtual bool DrawsItself() const { return false; }
    // A native control the toolkit paints itself for now (its dark look): a
    // backend that mirrors it with a widget hands the widget's painting to
    // DrawRect in place of the widget's own, and reports the pointer's
    // crossings and moves over the widget as the model's moves.
    virtual bool DrawsOverWidget() const { return false; }
    // While drawn over: the widget's inner editor (a combo box's entry being
    // edited) still draws itself on top.
    virtual bool ShowsWidgetEditor() const { return false; }

    // Responder hooks.
    virtual bool AcceptsFirstResponder() const { return false; }
    virtual bool AcceptsFirstMouse(const Event*) const { return false; }
    virtual bool CanBecomeKeyView() const { return false; }
    virtual bool BecomeFirstResponder() { return true; }
    virtual bool ResignFirstResponder() { return true; }

    // Input. Each default passes the event on to the superview, then the
    // window, which drops it.
    virtual void MouseDown(const Event& e);
    virtual void MouseUp(const Event& e);
    virtual void MouseDragged(const Event& e);
    virtual void RightMouseDown(const Event& e);
    virtual void RightMouseUp(const Event& e);
    virtual void RightMouseDragged(const Event& e);
    virtual void OtherMouseDown(const Event& e);
    virtual void OtherMouseUp(const Event& e);
    virtual void MouseMoved(const Event& e);
    virtual void MouseEntered(const Event& e);
    virtual void MouseExited(const Event& e);
    virtual void ScrollWheel(const Event& e);
    virtual void KeyDown(const Event& e);
    virtual void KeyUp(const Event& e);
    virtual void FlagsChanged(const Event& e);
    virtual void CursorUpdate(const Event&) {}
    // Offered to the key window's views before the responder chain.
    virtual bool PerformKeyEquivalent(const Event& e);
    // Deepest visible view containing the point (in this view's coordinates).
    virtual View* HitTest(Point p);

    // Tracking areas, recreated by UpdateTrackingAreas after frame,
    // visibility and window changes.
    void AddTrackingArea(TrackingArea* area);
    void RemoveTrackingArea(TrackingArea* area);
    const std::vector<Ref<TrackingArea>>& TrackingAreas() const { return tracking_; }
    virtual void UpdateTrackingAreas() {}

private:
    friend class Window;
    void SetWindow(Window* window);
    Point ToSuper(Point p) const;
    Point FromSuper(Point p) const;

    Rect frame_;
    Point boundsOrigin_;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    std::vector<Ref<View>> subviews_;
    std::vector<Ref<TrackingArea>> tracking_;
    bool hidden_ = false;
    bool needsDisplay_ = false;
    Rect dirtyRect_;
    int tag_ = 0;
    std::string toolTip_;
};

} // namespace platform
