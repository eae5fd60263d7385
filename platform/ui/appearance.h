#pragma once

// A view's own appearance, when it sets one: the window system's parts it
// shows for the view (the list a pop-up button or a combo box opens, tab
// labels) follow it.

#include <cstdint>

namespace platform {

class View;

enum class Appearance : uint64_t
{
    System = 0,
    Light = 1,
    Dark = 2,
    VibrantDark = 3,
};

void SetAppearance(View* view, Appearance appearance);
Appearance GetAppearance(const View* view);
inline bool IsDarkAppearance(Appearance a)
{
    return a == Appearance::Dark || a == Appearance::VibrantDark;
}

} // namespace platform
