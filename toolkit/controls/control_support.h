#pragma once

// Shared steps of the control creation functions: lookup by id with a class
// check, adding to the window view, backing-pixel alignment.

#include "core/formats/rounding.h"
#include "platform/ui/controls.h"
#include "platform/ui/view.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cmath>
#include <cstdint>

namespace controls_detail {

// The control with the id under the view (or the window's view), when it is
// of class T; found anew on every call.
template <class T> T* Find(platform::View* view, int32_t id)
{
    return view ? dynamic_cast<T*>(LControl::Find(view, id)) : nullptr;
}

template <class T> T* Find(LWindow* window, int32_t id)
{
    return window ? Find<T>(window->view.get(), id) : nullptr;
}

inline double Scale(const LWindow* window)
{
    return window && window->view ? GetBackingScaleFactor(window->view.get()) : 1.0;
}

// A rectangle in points with every edge on the nearest backing pixel.
inline platform::Rect AlignToBacking(platform::Rect r, double scale)
{
    double x0 = std::round(r.x * scale) / scale, y0 = std::round(r.y * scale) / scale;
    double x1 = std::round((r.x + r.width) * scale) / scale,
           y1 = std::round((r.y + r.height) * scale) / scale;
    return {x0, y0, x1 - x0, y1 - y0};
}

inline void AddToWindow(LWindow* window, platform::View* control)
{
    window->view->AddSubview(control);
    platform::ControlChanged(control);
}

// A new control, once in its window, joins a dark window's appearance.
inline void MakeDark(LWindow* window, platform::View* control)
{
    if (window && window->darkTheme)
        EnableDarkTheme(control, true);
}

// The creation placeholder of controls laid out later.
inline constexpr platform::Rect kPlaceholder{0, -300, 500, 30};

// Copies UTF-8 text into a 260-byte buffer, cut to 259 bytes without
// splitting a character.
void CopyToBuffer260(char* buffer, const std::string& text);

} // namespace controls_detail
