#pragma once

// A paint control that is the document of a toolkit scroll view: it
// measures its content, sizes the document to it (never below the view)
// and paints the visible part through the scroll offset.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/frames/scroll_view.h"

class LScrollingPaintControl : public LScrollView, public LPaintControlPrePaint
{
public:
    // Places the scroll view, sizes the control to it and the document to
    // the measured content (pixels).
    void SetRect(int x, int y, int width, int height) override;
    // The offsets follow the scroll position and the view is redrawn.
    void OnScroll() override;
    // Binds to the scroll view with the id when its document is a paint
    // control's host; nothing otherwise.
    void Attach(LWindow* window, int32_t id) override;
    // The clip's origin in pixels, truncated; 0 without a window.
    int32_t GetScrollX() const;
    int32_t GetScrollY() const;
    // With measure set: store the content's size into width and height.
    // Without: paint the content for the visible size given.
    virtual void MeasureOrPaint(LPaintContext& context, int32_t* width, int32_t* height, bool measure) = 0;
    // Paints through the scroll offset, leaving out the visible scrollers.
    void PaintContent(LPaintContext& context) override;

    int32_t GetOffsetX() const override { return GetScrollX(); }
    int32_t GetOffsetY() const override { return GetScrollY(); }

private:
    void Measure();
};
