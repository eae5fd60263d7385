#pragma once

// A row of equal pictures (stars) showing a rating from 0 to count; the mouse
// sets it and hovering previews the rating under the pointer. Every change
// goes to the owner window as a command.

#include "toolkit/paint/bars/status_bar_painter.h"
#include "toolkit/paint/host/paint_control.h"

#include <cstdint>

class LRatingControl : public LPaintControlPrePaint
{
public:
    ~LRatingControl() override;

    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    // The same as a press after the capture ends: one click tells the owner twice.
    void OnLButtonUp(int x, int y) override;
    void PaintContent(LPaintContext& context) override;

    // x / item width + 1, truncated toward zero, within 0..count.
    uint8_t RatingAt(int x) const;
    // How many items show the filled picture right now.
    uint8_t FilledCount() const;

    uint8_t value = 0;
    uint8_t hoverValue = 0;
    LGuiIcon filledImage;
    LGuiIcon emptyImage;
    LGuiIcon hoverImage; // empty: the filled picture
    LWindow* owner = nullptr;
    uint32_t commandId = 0;
    uint8_t count = 0;
    int32_t itemWidth = 0, itemHeight = 0;
    bool hovering = false;

private:
    bool Usable() const;
    void Set(int x);
};
