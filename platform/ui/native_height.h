#pragma once

// How tall and how wide the backend draws a native control in its current
// font, asked while a window is laid out so rows and columns can fit the
// control at any font size.

namespace platform {

class View;

// The least height the backend shows a control at in its current font, in
// points: a field, a list, a slider, a button or check box. 0 where the
// backend does not say (none, headless) or for other views.
double NativeHeight(View* control);
void SetNativeHeightMeasure(double (*measure)(View* control));
// The least width, in points, of a list or combo box with its rows, a label
// on one line, a button or check box with its title; 0 where the backend
// does not say.
double NativeWidth(View* control);
void SetNativeWidthMeasure(double (*measure)(View* control));

} // namespace platform
