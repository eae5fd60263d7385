/*
 * Builds mouse and key events from plain arguments and sends them synchronously through the shared
 * Application, and sets up made-up screen layouts. Mouse events go to the window passed in, key
 * events to whichever window is key when the event is built. The last press is the one piece of
 * state kept between calls: Press compares against it to count clicks, Release repeats its count,
 * and ResetClickCount clears it.
 */
#include "platform/ui/headless/inject.h"

#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <cmath>

namespace platform::headless {
namespace {

struct ClickState
{
    bool valid = false;
    Button button = Button::Left;
    Point location;
    Window* window = nullptr;
    double time = 0;
    int count = 0;
};

ClickState gClick;

Event MouseEvent(EventType type, Window* window, Point p, uint32_t flags)
{
    Event e;
    e.type = type;
    e.window = window;
    e.location = p;
    e.modifierFlags = flags;
    return e;
}

// Only Shift, Caps Lock and Option reach the layout; other modifiers stay in the event's flags and
// do not change its characters.
uint32_t StateFor(uint32_t flags)
{
    uint32_t s = 0;
    if (flags & kFlagShift)
        s |= KeyboardLayout::kStateShift;
    if (flags & kFlagCapsLock)
        s |= KeyboardLayout::kStateCapsLock;
    if (flags & kFlagOption)
        s |= KeyboardLayout::kStateOption;
    return s;
}

} // namespace

Point ViewPoint(const View* view, Point p)
{
    return view->ConvertPointToWindow(p);
}

Point PixelPoint(const View* view, int column, int row)
{
    double s = view->BackingScale();
    // At scale 2, column 10 and row 6 give the view point (5, 4): 10/2 across and 6/2 + 1 down.
    return view->ConvertPointToWindow({column / s, row / s + 1.0});
}

void Press(Window* window, Point p, Button button, uint32_t flags, double time)
{
    ClickState& c = gClick;
    // The comparison is with the previous press, not the first of the series: presses at 0, 0.4
    // and 0.8 seconds count 1, 2, 3, and one at 1.4 starts again at 1. Presses sent without a time
    // all carry 0, so repeats at one spot keep counting until ResetClickCount.
    bool again = c.valid && c.button == button && c.window == window && time - c.time <= kDoubleClickTime &&
                 std::fabs(p.x - c.location.x) <= kDoubleClickDistance &&
                 std::fabs(p.y - c.location.y) <= kDoubleClickDistance;
    // Stored before the event is sent, since a handler may inject further input while SendEvent
    // runs.
    c = ClickState{true, button, p, window, time, again ? c.count + 1 : 1};
    EventType type = button == Button::Left    ? EventType::LeftMouseDown
                     : button == Button::Right ? EventType::RightMouseDown
                                               : EventType::OtherMouseDown;
    Event e = MouseEvent(type, window, p, flags);
    e.clickCount = c.count;
    e.timestamp = time;
    Application::Shared().SendEvent(e);
}

void Release(Window* window, Point p, Button button, uint32_t flags)
{
    EventType type = button == Button::Left    ? EventType::LeftMouseUp
                     : button == Button::Right ? EventType::RightMouseUp
                                               : EventType::OtherMouseUp;
    Event e = MouseEvent(type, window, p, flags);
    // A release carries the count of the latest press, so the up event of a double click also says
    // 2.
    e.clickCount = gClick.count;
    Application::Shared().SendEvent(e);
}

void Drag(Window* window, Point p, Button button, uint32_t flags)
{
    EventType type = button == Button::Left    ? EventType::LeftMouseDragged
                     : button == Button::Right ? EventType::RightMouseDragged
                                               : EventType::OtherMouseDragged;
    Application::Shared().SendEvent(MouseEvent(type, window, p, flags));
}

void Move(Window* window, Point p, uint32_t flags)
{
    Application::Shared().SendEvent(MouseEvent(EventType::MouseMoved, window, p, flags));
}

void Scroll(Window* window, Point p, double dx, double dy, bool precise, uint32_t flags)
{
    Event e = MouseEvent(EventType::ScrollWheel, window, p, flags);
    e.scrollingDeltaX = dx;
    e.scrollingDeltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    Application::Shared().SendEvent(e);
}

void ResetClickCount()
{
    gClick = ClickState{};
}

Event KeyEvent(EventType type, uint16_t keyCode, uint32_t flags, bool repeat)
{
    Event e;
    e.type = type;
    e.window = Application::Shared().KeyWindow();
    e.modifierFlags = flags;
    e.keyCode = keyCode;
    e.isRepeat = repeat;
    if (type != EventType::FlagsChanged) {
        char16_t with = KeyboardLayout::Translate(keyCode, StateFor(flags));
        // This second translation keeps Shift but drops Option and Caps Lock. A zero result from
        // either translation leaves its string empty, so readers must check before taking the
        // first character.
        char16_t without = KeyboardLayout::Translate(keyCode, StateFor(flags & kFlagShift));
        if (with)
            e.characters = std::u16string(1, with);
        if (without)
            e.charactersIgnoringModifiers = std::u16string(1, without);
    }
    return e;
}

void KeyDown(uint16_t keyCode, uint32_t flags, bool repeat)
{
    Application::Shared().SendEvent(KeyEvent(EventType::KeyDown, keyCode, flags, repeat));
}

void KeyUp(uint16_t keyCode, uint32_t flags)
{
    Application::Shared().SendEvent(KeyEvent(EventType::KeyUp, keyCode, flags));
}

void FlagsChanged(uint32_t flags, uint16_t keyCode)
{
    Application::Shared().SendEvent(KeyEvent(EventType::FlagsChanged, keyCode, flags));
}

void SetScreens(Size primary, double primaryScale, Second where, Size second, double secondScale)
{
    constexpr double kMenuBar = 25;
    std::vector<Screen> screens;
    Rect f0{0, 0, primary.width, primary.height};
    // Y grows upwards, so the shorter second rectangle loses its strip at the top: a 900 point
    // high primary keeps 0 to 875.
    screens.emplace_back(f0, Rect{0, 0, primary.width, primary.height - kMenuBar}, primaryScale, 1);
    if (where == Second::Right) {
        // Aligns the top edges: beside a 900 point high primary, a 600 point high second screen
        // starts at y 300.
        Rect f1{primary.width, primary.height - second.height, second.width, second.height};
        screens.emplace_back(f1, f1, secondScale, 2);
    } else if (where == Second::Below) {
        // The negative origin makes the second screen's top edge meet the primary's bottom edge at
        // y 0.
        Rect f1{0, -second.height, second.width, second.height};
        screens.emplace_back(f1, f1, secondScale, 2);
    }
    Screen::SetScreens(std::move(screens));
}

} // namespace platform::headless
