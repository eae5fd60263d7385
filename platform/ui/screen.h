#pragma once

// Geometry in points and the screens. Screen space has y up from the
// bottom-left of screen 0 (the primary); pixels = points x backing scale.

#include <vector>

namespace plat {

struct Point
{
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size
{
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;

    double MaxX() const { return x + width; }
    double MaxY() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= x && p.x < MaxX() && p.y >= y && p.y < MaxY(); }
    bool Contains(const Rect& r) const
    {
        return r.x >= x && r.y >= y && r.MaxX() <= MaxX() && r.MaxY() <= MaxY();
    }
    Rect Intersection(const Rect& r) const;
    bool operator==(const Rect&) const = default;
};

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

} // namespace plat
