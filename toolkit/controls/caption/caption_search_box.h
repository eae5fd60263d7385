#pragma once

// What the caption tool bar needs of the search box it draws at its right
// end (implemented by the search bar). Points are pixels of the tool bar's view.

#include "toolkit/window/paint/paint_types.h"

class LPaintContext;

class LCaptionSearchBox
{
public:
    virtual ~LCaptionSearchBox() = default;
    // Busy: running a search; the box takes neither keys nor clicks then.
    virtual bool IsBusy() const = 0;
    virtual bool IsResultListShown() const = 0;
    // The box has the keyboard focus (it is being edited).
    virtual bool IsEditing() const = 0;
    // Its rectangle in pixels of the tool bar's view.
    virtual LRectangle BoxRect() const = 0;
    virtual bool HitTest(int x, int y) const = 0;
    // Closes the result list, puts back the placeholder and stops editing.
    virtual void EndSearch() = 0;
    // Closes the result list only.
    virtual void CloseResultList() = 0;

    // Places the box in a view of width x height pixels at scale s, stores
    // the place and draws it; false when it is not drawn (disabled).
    virtual bool PaintInCaption(LPaintContext&, int /*width*/, int /*height*/, double /*s*/) { return false; }
    // The mouse over the tool bar where no button is.
    virtual void OnMouseDown(int /*x*/, int /*y*/, bool /*shift*/) {}
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseUp(int /*x*/, int /*y*/) {}
};
