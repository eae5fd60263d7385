#pragma once

// A thin bar the user drags to share a window between two panes. It keeps its
// offset in pixels and as a fraction of the extent, stays inside a band of that
// extent, shows pointer shapes telling which ways it can still move, and lays
// its window out again while it moves.

#include "toolkit/paint/host/paint_control.h"

#include <cstdint>

class LSplitterBar : public LPaintControl
{
public:
    ~LSplitterBar() override;

    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void Paint(LPaintContext& context) override;

    // Limits the position to the band and raises the bar above its siblings.
    virtual void SetPosition(int32_t pos);
    virtual void SetPositionFromPoint(int32_t x, int32_t y) = 0;
    virtual int32_t GetExtent() = 0;

    // (int)(extent x minFraction) and (int)(extent x maxFraction).
    void GetLimits(int32_t* lo, int32_t* hi);
    // R(character width of the window); 8 without a window.
    int32_t Thickness() const;

    int32_t extentOverride = 0;
    double ratio = 0;
    bool vertical = false;
    int32_t position = 2147483647;
    int32_t x = 0;
    int32_t length = 0;
    double minFraction = 0.15;
    double maxFraction = 0.85;
    bool resizeCursorShown = false;

protected:
    void UpdateRatio();
    // The owner's layout runs again for the bar's new place.
    void RelayoutWindow();
};

// Lies across the window and moves up and down.
class LHorizontalSplitterBar : public LSplitterBar
{
public:
    void SetPosition(int32_t pos) override;
    void SetPositionFromPoint(int32_t x, int32_t y) override;
    // extentOverride when positive; otherwise the window's height less its title
    // bar and, with a status bar, less that.
    int32_t GetExtent() override;
    virtual void Reserved() {}
};
