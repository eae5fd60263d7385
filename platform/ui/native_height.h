#pragma once

// How tall the backend draws a native control in its current font, asked
// while a window is laid out so rows can fit the control at any font size.

namespace plat {

class View;

// The least height the backend shows a control at in its current font, in
// points: a field, a list, a slider, a button or check box. 0 where the
// backend does not say (none, headless) or for other views.
double NativeHeight(View* control);
void SetNativeHeightMeasure(double (*measure)(View* control));

} // namespace plat
