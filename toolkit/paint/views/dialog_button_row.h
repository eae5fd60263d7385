#pragma once

// The standard buttons of a dialog drawn as retained views: Help, Cancel and
// OK in a row at the bottom right of the container, in that order from the
// right, without gaps for missing ones.

#include <cstdint>

template <class P>
class LViewContainerTemplate;
class LPaintControlPrePaint;

struct LViewPoint
{
    float x = 0, y = 0;
};

// The top left of the n-th button slot counted from the right (n from 1),
// in the container's own coordinates; negative when the container is narrower
// than the row.
LViewPoint GetButtonRowOrigin(LViewContainerTemplate<LPaintControlPrePaint>* container, int n);
// Moves the first child with the id to a button-sized box at p; nothing when
// there is none.
void PlaceButtonView(LViewContainerTemplate<LPaintControlPrePaint>* container, uint32_t id, LViewPoint p);
// Places the Help, Cancel and OK children that exist.
void LayoutDialogButtonRow(LViewContainerTemplate<LPaintControlPrePaint>* container);
