#pragma once

// Conversions between the toolkit's integer backing pixels (y down, the
// client area starting at the top of the tool bar) and the platform's points.

namespace plat {
class View;
}

// The backing scale of the view's window's screen, else the main screen's;
// never below 1.0.
double GetBackingScaleFactor(const plat::View* view);
// The visible tool bar's height in pixels; 0 unless the view is its window's
// content view and the tool bar shows.
int GetToolbarHeight(const plat::View* view);
