#pragma once

// Layout tables for dialogs made of retained views: the table engine's
// control cells address the child views of one container by id through this
// owner. A missing child is ignored by placing and hiding and counts as
// shown, so optional views can stay in a shared table.

#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/layout/layout_table.h"

// A cell placing the child view with its id.
using LControlLayoutViewCell = LControlLayoutControlCell;

class LViewLayoutOwner : public LControlLayoutOwner
{
public:
    explicit LViewLayoutOwner(LViewContainer* container) : container(container) {}
    virtual ~LViewLayoutOwner() = default;

    // The container's character cell: one horizontal and one vertical unit.
    int32_t GetAverageCharWidth(float roundingOffset) override;
    float GetLineHeight() override;
    // Sends the child the box (x, y, x + width, y + height).
    void PlaceControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void ShowControl(int32_t id, bool show) override;
    bool IsControlShown(int32_t id) override;

    // The direct child with the id, or null.
    LView* FindChild(int32_t id) const;

    LViewContainer* container;
};
