#pragma once

// A view container owns child views, routes input to them in its local
// coordinates, tracks the hovered child, keeps the mouse capture and the
// keyboard focus of its subtree, shows delayed tool tips for its children,
// clips invalidation and painting to itself and defers deleting children
// while an input message is being delivered.

#include "toolkit/paint/views/view.h"
#include "toolkit/window/base/event_timer_owner.h"

#include <memory>
#include <utility>
#include <vector>

class LViewLabel;
class LViewLink;
class LViewButton;
class LViewSeparator;
class LViewTextEdit;

template <>
class LViewContainerTemplate<LPaintControlPrePaint> : public LView, public LEventTimerOwner
{
public:
    static constexpr uint32_t kToolTipTimer = 1000;
    static constexpr uint32_t kToolTipHideTimer = 1001;
    static constexpr uint32_t kToolTipDelayMs = 500;
    static constexpr uint32_t kChildToolTipShowMs = 5000;

    LViewContainerTemplate(LViewContainer* parent, int32_t id);
    ~LViewContainerTemplate() override;

    void Paint(LPaintContext& context) override;
    bool SetCapture(LHandle handle) override;
    bool ReleaseCapture() override;
    bool HasCapture(LHandle handle) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnDestroy() override;
    void InvalidateChildRect(const LViewBox& box) override;
    void InvalidateChildRectUnclipped(const LViewBox& box) override;

    virtual void OnChildCommand(int32_t id, uint64_t extra);
    // After the content moved by delta pixels along axis (0 vertical, 1 horizontal).
    virtual void InvalidateScrolledRect(int32_t axis, int32_t delta, const LViewBox& box);
    virtual int32_t GetScrollOffsetX();
    virtual int32_t GetScrollOffsetY();
    virtual void SetScrollable(bool) {}
    virtual void ShowBubbleTipAtChild(int32_t childId, const char* text);
    virtual void ShowToolTip(const char* text, int32_t x, int32_t y);
    virtual void HideToolTip();
    virtual void ShowBubbleTip(const char* text, int32_t x, int32_t y);
    virtual void HideBubbleTip();
    // After a set-bounds message changed the size; subclasses lay out here.
    virtual void OnResized() {}
    virtual uint32_t DispatchToFocus(LTypedValue& m);
    // Stored here and passed up, so the whole ancestor chain takes it.
    virtual void SetClipChildren(bool clip);

    // Builds a child: constructed with this container as parent, appended,
    // registered and given OnCreate.
    template <class V, class... Args>
    V* AddChild(Args&&... args)
    {
        V* view = new V(this, std::forward<Args>(args)...);
        Adopt(view);
        return view;
    }
    // The control-view builders (toolkit/paint/widgets): the view at the
    // rectangle (local coordinates), appended, registered and created.
    LViewLabel* AddLabelView(int32_t viewId, const LViewBox& rect);
    LViewLink* AddLinkView(int32_t viewId, const LViewBox& rect);
    LViewButton* AddButtonView(int32_t viewId, const LViewBox& rect);
    LViewSeparator* AddSeparatorView(int32_t viewId, const LViewBox& rect);
    LViewTextEdit* AddTextEditView(int32_t viewId, const LViewBox& rect);
    // The child's tool tip 1.5 units right of and below (x1 + dx, y1 + dy)
    // of the child, hidden again after five seconds; nothing when the child
    // has no tip.
    void ShowChildToolTip(int32_t childId, int32_t dx, int32_t dy);
    // Takes an already constructed view (its parent must be this container).
    LHandle Adopt(LView* view);
    void RemoveAllChildren();
    // Takes one child off the list, deferred while input is being delivered.
    void RemoveChild(LHandle child);
    void ProcessPendingDeletions();
    // The child at the point (local coordinates), or the nearest within half a unit; 0 for none.
    LHandle HitTest(int32_t x, int32_t y);
    // Delivers a message to a child: moves its position into the child's
    // coordinates and counts the delivery; 6 for a handle that reaches no view.
    uint32_t Deliver(LHandle child, LTypedValue& m);
    // The context's dirty rectangle moved into local coordinates, written back to
    // the context and returned both as integers and as floats.
    void DirtyRectToLocal(LPaintContext& context, LRectangle* out, LViewBox* outFloat);
    // Paints the children (the loop of Paint, without the translation).
    void PaintChildren(LPaintContext& context, const LRectangle& dirty);

    const std::vector<LView*>& Children() const { return children; }

    std::vector<LView*> children;      // painting order; owned
    std::vector<LView*> pendingDeletion; // owned
    int32_t dispatchDepth = 0;
    LHandle captureChild = 0;
    bool capturing = false;
    LHandle focusChild = 0;
    bool keyboardCues = false;
    int32_t lineStep = 20;
    bool clipChildren = true;
    int32_t toolTipChildId = -1;
    LHandle topChild = 0;
    int32_t lastMouseX = 0, lastMouseY = 0;
    char toolTipText[260] = {};
    bool containerFlag = false; // set by 0x1A000403

protected:
    void OnTimer(uint32_t timerId) override;
    // Frees the handle, calls OnDestroy and deletes the view.
    void DestroyChild(LView* child);
    uint32_t RouteMove(LTypedValue& m);
    uint32_t SetBoundsMessage(LTypedValue& m);
    void ChildLeft(LView* child);
};

// The dirty rectangle r (in the parent's coordinates of a scrolling container
// at `bounds` whose content is shifted by the offsets) moved into content
// coordinates; written to the context and returned as floats.
LViewBox DirtyRectToContent(const LRectangle& r, int32_t contentOffsetX, int32_t contentOffsetY,
                            const LViewBox& bounds, LPaintContext& context);
