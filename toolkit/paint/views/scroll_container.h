#pragma once

// Scrolling view containers: content larger than the container is shown
// shifted by a content offset (0 or negative) and scrolled with two drawn
// bars and the wheel. The bars and their corner are special children kept
// outside the children list: hit tests, content bounds and the children's
// painting never see them.

#include "toolkit/paint/views/scroll_bar.h"
#include "toolkit/paint/views/view_container.h"

template <class P>
class LViewContainerScrollableTemplate;
using LViewContainerScrollable = LViewContainerScrollableTemplate<LPaintControlPrePaint>;

namespace viewmsg {
constexpr uint32_t kGetContentOffsetY = 0x0C000102;
constexpr uint32_t kGetContentOffsetX = 0x0C000103;
constexpr uint32_t kSetContentOffsetY = 0x0E000102;
constexpr uint32_t kSetContentOffsetX = 0x0E000103;
constexpr uint32_t kGetCommandInfo = 0x10000401;
constexpr uint32_t kSetWheelToChildrenFirst = 0x1A000102;
} // namespace viewmsg

struct LViewContainerScrollableCommandInfo
{
    int32_t lastBar = 0; // 0 none, 1 vertical, 2 horizontal
    int32_t lastChild = 0;
};

template <>
class LViewContainerScrollableTemplate<LPaintControlPrePaint> : public LViewContainer
{
public:
    LViewContainerScrollableTemplate(LViewContainer* parent, int32_t id);
    ~LViewContainerScrollableTemplate() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    void OnDestroy() override;
    // Swallowed here; the view window and the scroll container answer them.
    void Invalidate() override {}
    void InvalidateChildRect(const LViewBox&) override {}
    void OnChildCommand(int32_t, uint64_t) override {}
    LViewBox GetScreenRect() override { return {}; }
    // Bars' requests: their boxes are not shifted by the content offset.
    void InvalidateChildRectUnclipped(const LViewBox& box) override;
    void InvalidateScrolledRect(int32_t axis, int32_t delta, const LViewBox& box) override;
    int32_t GetScrollOffsetX() override { return contentOffsetX; }
    int32_t GetScrollOffsetY() override { return contentOffsetY; }
    void SetScrollable(bool on) override { scrollable = on; }
    void ShowBubbleTipAtChild(int32_t childId, const char* text) override;
    void ShowToolTip(const char* text, int32_t x, int32_t y) override;
    void ShowBubbleTip(const char* text, int32_t x, int32_t y) override;

    // Which bars the content needs in the current size.
    virtual void NeedsScrollBars(bool* vertical, bool* horizontal);
    virtual void ComputeContentBounds();

    // The bar thickness: three character widths.
    int32_t BarThickness() { return UnitsToPixelsX(3.0f); }
    // The client rectangle: the bounds less the shown bars.
    LViewBox ClientRect();
    bool IsBar(LHandle h) const { return h && (h == vBarHandle || h == hBarHandle); }
    // Turns the bar's last action into a new offset (sent to itself).
    void ScrollVertically();
    void ScrollHorizontally();
    void DestroyScrollBars();

    LViewBox contentBounds;
    int32_t bottomMargin = 0;
    bool vBarShown = false;
    bool hBarShown = false;
    LViewScrollBar* vBar = nullptr;
    LViewScrollBar* hBar = nullptr;
    LView* corner = nullptr;
    int32_t contentOffsetX = 0;
    int32_t contentOffsetY = 0;
    LHandle vBarHandle = 0, hBarHandle = 0, cornerHandle = 0;
    LViewContainerScrollableCommandInfo commandInfo;
    bool wheelToChildrenFirst = false;
    bool customPainted = false;
    bool scrollable = false;

protected:
    bool PointInBar(LHandle bar, int32_t x, int32_t y);
    uint32_t DeliverToBar(LHandle bar, LTypedValue& m);
    void UpdateBarHover(LHandle bar, int32_t x, int32_t y);
    uint32_t RouteButton(LTypedValue& m);
    uint32_t RouteScrolledMove(LTypedValue& m);
    uint32_t RouteNotification(LTypedValue& m);
    uint32_t OnWheel(LTypedValue& m, bool vertical);
    void SetOffset(bool vertical, int32_t v);
    void ScrollAlong(bool vertical);
    // Paints children and bars (step 1 of the paint pass).
    void PaintScrolled(LPaintContext& c);
};

// A scrolling container that scrolls: its bars move the content, child
// redraw requests are moved by the offsets and clipped to it.
class LViewScrollContainer : public LViewContainerScrollable
{
public:
    LViewScrollContainer(LViewContainer* parent, int32_t id);

    void Invalidate() override { LView::Invalidate(); }
    void InvalidateChildRect(const LViewBox& box) override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    LViewBox GetScreenRect() override { return LView::GetScreenRect(); }
};

// Works out which bars are needed, shows and places the bars and the
// corner, and keeps the offsets in range.
void LayoutScrollBars(LViewContainerScrollable* container);
