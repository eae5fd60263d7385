#pragma once

// Layout cells that give single-line controls a height from the window's
// line height instead of the cell's, so that they line up across rows: one
// control alone (one pixel down), or a control with its companion of the
// next id, which its owner places beside it.

#include "toolkit/paint/dialogs/list_layout_cells.h"

class LSingleLineControlCell : public LControlCell
{
public:
    using LControlCell::LControlCell;
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LGUILayoutCell* Clone() const override { return new LSingleLineControlCell(*this); }
};

class LControlPairCell : public LControlCell
{
public:
    using LControlCell::LControlCell;
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Both controls together.
    void Show(LWindow* window, bool show) override;
    // Only when both exist and are shown.
    bool IsShown(LWindow* window) override;
    LGUILayoutCell* Clone() const override { return new LControlPairCell(*this); }
};
