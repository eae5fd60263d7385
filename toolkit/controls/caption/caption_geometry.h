#pragma once

// Where the caption view's pixels lie on the screen, for the windows placed
// beside it (tool tips, the search box's drop-down), and the tip windows the
// bar and its box hold.

#include <string>

namespace platform {
class View;
class Window;
} // namespace platform
class LCocoaTooltipImpl;

// The view's top edge in screen points (y up). Without a title bar drawn
// inside the window the view spans the title bar from the frame's top; a
// header bar inside the window sits below the frame's title-bar room, the
// view centred in it.
double CaptionViewScreenTop(const platform::View* view, const platform::Window* window);
// The screen point (y up) of a point in the view's pixels at scale s.
void CaptionViewPixelToScreen(const platform::View* view, const platform::Window* window, double s, double x, double y,
                              double* screenX, double* screenY);

// Shows the tip (made on first use, held by the pointer) with the text, its
// top left at the screen point (y up), as a child of the window.
void ShowCaptionTip(LCocoaTooltipImpl** tip, platform::Window* parent, const std::string& text, double x, double y);
void HideCaptionTip(LCocoaTooltipImpl* tip);
// Hides, detaches and lets go of the tip; the pointer becomes null.
void ReleaseCaptionTip(LCocoaTooltipImpl** tip);
