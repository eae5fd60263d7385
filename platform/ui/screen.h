#pragma once

// Geometry in points and the screens. Screen space has y up from the
// bottom-left of screen 0 (the primary); pixels = points x backing scale.

#include "platform/graphics/geometry.h"

#include <vector>

namespace platform {

enum class Align
{
    Nearest,
    Inward,
    Outward,
};

class Screen
{
public:
    Screen(Rect frame, Rect visibleFrame, double scale, int number)
        : frame_(frame), visible_(visibleFrame), scale_(scale), number_(number)
    {
    }

    Rect Frame() const { return frame_; }
    Rect VisibleFrame() const { return visible_; } // the work area
    double BackingScale() const { return scale_; }
    int DisplayNumber() const { return number_; }

    // Points <-> this screen's backing pixels (a plain scale; y stays up).
    Rect ConvertRectToBacking(const Rect& r) const;
    Rect ConvertRectFromBacking(const Rect& r) const;
    Rect BackingAlignedRect(const Rect& r, Align align) const;

    // [0] is the primary. Empty when no screen is attached.
    static const std::vector<Screen>& All();
    // The key window's screen, else the primary; null without screens.
    static const Screen* Main();
    // The screen holding most of the rectangle, else null.
    static const Screen* ForRect(const Rect& r);

    // Backend entry: replaces the screen list and posts the screens-changed notice.
    static void SetScreens(std::vector<Screen> screens);

private:
    Rect frame_, visible_;
    double scale_;
    int number_;
};

} // namespace platform
