#pragma once

// The headless backend's input: tests (and tools without a display) inject
// events here; they enter through Application::SendEvent exactly as the GTK
// backend's events will.

#include "platform/ui/event_keys.h"
#include "platform/ui/screen.h"

#include <cstdint>

namespace platform {
class View;
class Window;
} // namespace platform

namespace platform::headless {

// Points of a view to its window's base space; a device pixel (c, r) of a
// view arrives as the flipped point (c/s, r/s + 1.0).
Point ViewPoint(const View* view, Point p);
Point PixelPoint(const View* view, int column, int row);

enum class Button
{
    Left,
    Right,
    Other,
};

// A press counts clicks like a desktop: the same button again within the
// double-click time and distance adds one. `time` is in seconds.
void Press(Window* window, Point inWindow, Button button = Button::Left, uint32_t flags = 0, double time = 0);
void Release(Window* window, Point inWindow, Button button = Button::Left, uint32_t flags = 0);
void Drag(Window* window, Point inWindow, Button button = Button::Left, uint32_t flags = 0);
void Move(Window* window, Point inWindow, uint32_t flags = 0);
void Scroll(Window* window, Point inWindow, double dx, double dy, bool precise, uint32_t flags = 0);
// Forgets the last press (a long pause).
void ResetClickCount();

// Keys by virtual key code; the characters come from the current layout.
// They go to the key window.
void KeyDown(uint16_t keyCode, uint32_t flags = 0, bool repeat = false);
void KeyUp(uint16_t keyCode, uint32_t flags = 0);
void FlagsChanged(uint32_t flags, uint16_t keyCode = 0);
Event KeyEvent(EventType type, uint16_t keyCode, uint32_t flags, bool repeat = false);

// Screens: a primary of the given size and scale, and optionally a second
// one right of or below it.
enum class Second
{
    None,
    Right,
    Below,
};
void SetScreens(Size primary, double primaryScale, Second where = Second::None, Size second = {},
                double secondScale = 1.0);

// The double-click limits the counter uses.
constexpr double kDoubleClickTime = 0.5;   // seconds
constexpr double kDoubleClickDistance = 4; // points

} // namespace platform::headless
