#pragma once

// Scroll bars drawn by the program for scrolling view containers, and the
// filled corner view between them. A bar keeps its own geometry and scroll
// state, tracks the mouse (arrow repeats, paging, thumb drags) and reports
// every user action with SendCommand; the container reads the state with
// 0x10000103, moves its content and answers with the new position.

#include "toolkit/paint/views/view.h"
#include "toolkit/window/base/event_timer_owner.h"

// A rectangle of the bar in its local coordinates.
struct LViewBarRect
{
    float left = 0, top = 0, right = 0, bottom = 0;

    bool Contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool IsEmpty() const { return right - left <= 0 || bottom - top <= 0; }
};

class LViewScrollBar : public LView
{
public:
    enum Part : int32_t
    {
        kPartThumb = 0,
        kPartBack = 1,
        kPartForward = 2,
        kPartNone = 3,
    };
    enum Action : int32_t
    {
        kActionNone = 0,
        kActionDrag = 1,
        kActionBack = 2,
        kActionForward = 4,
        kActionPageBack = 6,
        kActionPageForward = 8,
    };
    static constexpr double kRepeatDelay = 0.5;
    static constexpr double kRepeatInterval = 0.04;

    LViewScrollBar(LViewContainer* parent, int32_t id);
    ~LViewScrollBar() override;

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;

    virtual void OnRepeatTimer();
    // The vertical form; the horizontal bar replaces it.
    virtual void OnButtonDown(float x, float y);
    virtual void OnPointerMove(float x, float y) = 0;
    virtual void Layout() = 0;
    virtual void SetPosition(int32_t position) = 0;

    float extent = 0;
    float proportion = 1.0f;
    float arrowLength = 0;
    float position = 0;
    float trackLength = 0;
    float fraction = 0;
    float extentRatio = 1.0f;
    bool canGoBack = false;
    bool canGoForward = true;
    int32_t hoverPart = kPartNone;
    LViewBarRect backArrow, forwardArrow, thumb, dragStartThumb;
    float dragStartX = 0, dragStartY = 0;
    int32_t action = kActionNone;

protected:
    static void RepeatTimerFired(LViewScrollBar* bar) { bar->OnRepeatTimer(); }
    void OnButtonUp();
    void OnPointerLeft();
    LViewBarRect PartRect(int32_t part) const;
    // Redraws the rectangle (local) without clipping at the parent.
    void RedrawLocal(const LViewBarRect& r);
    void Redraw(const LViewBarRect& a, const LViewBarRect& b);
    // The steps both orientations share; `along` picks the axis.
    void LayoutAlong(bool horizontal);
    void SetPositionAlong(bool horizontal, int32_t p);
    void PointerMoveAlong(bool horizontal, float x, float y);
    void PaintBar(LPaintContext& c, bool horizontal);

    LTimerCallBack<LViewScrollBar> repeatTimer{this, &LViewScrollBar::RepeatTimerFired};
};

class LViewVerticalScrollBar : public LViewScrollBar
{
public:
    using LViewScrollBar::LViewScrollBar;
    void Paint(LPaintContext& c) override { PaintBar(c, false); }
    void OnPointerMove(float x, float y) override { PointerMoveAlong(false, x, y); }
    void Layout() override { LayoutAlong(false); }
    void SetPosition(int32_t p) override { SetPositionAlong(false, p); }
};

class LViewHorizontalScrollBar : public LViewScrollBar
{
public:
    using LViewScrollBar::LViewScrollBar;
    void Paint(LPaintContext& c) override { PaintBar(c, true); }
    void OnButtonDown(float x, float y) override;
    void OnPointerMove(float x, float y) override { PointerMoveAlong(true, x, y); }
    void Layout() override { LayoutAlong(true); }
    void SetPosition(int32_t p) override { SetPositionAlong(true, p); }
};

// The corner between two scroll bars: its bounds in its background colour.
class LViewFilledRect : public LView
{
public:
    using LView::LView;
    void Paint(LPaintContext& c) override;
};
