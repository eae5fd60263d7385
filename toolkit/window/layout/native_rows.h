#pragma once

// Rows as tall and columns as wide as the native controls in them: the
// platform is asked how it draws a control in its current font when the
// window is laid out.

#include <cstdint>

class LWindow;
namespace platform {
class View;
}

// The tallest native control at or under the view, rounded up; 0 when the
// platform does not say. A row holding it is at least this tall.
int32_t TallestNativeControl(platform::View* view);
// The same for the owner's control with the id.
int32_t TallestNativeControl(LWindow* owner, int32_t id);
// The least width the platform draws the owner's control with the id at
// (a list with its rows, a label on one line), rounded up; 0 when it does
// not say.
int32_t WidestNativeControl(LWindow* owner, int32_t id);
// Rows that follow their native controls' heights in a page of controls
// placed at fixed points: the owner's controls, top to bottom, make rows
// (those whose tops lie in the upper half of a row's first control share
// it); a row is as tall as its tallest native control in the current font,
// and where it reaches into the next row, that row and all under it move
// down, gap points below it.
void FollowNativeRowHeights(LWindow* owner, int32_t gap = 2);
// Titles as wide as their words on one line: a control narrower than the
// platform draws it on one line widens to the right, as far as the next
// control on its row (the last on its row takes its whole words' width);
// a rule beside it starts after it. Before FollowNativeRowHeights, whose heights
// follow the widths.
void FollowNativeRowWidths(LWindow* owner, int32_t gap = 4);
// The lowest bottom of the owner's controls, in points (0 with none).
int32_t LowestControlBottom(LWindow* owner);
// The rightmost right edge of the owner's controls, in points (0 with none).
int32_t RightmostControlEdge(LWindow* owner);
