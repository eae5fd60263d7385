#include "platform/ui/screen.h"

#include "platform/ui/application.h"
#include "platform/ui/object.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

std::vector<Screen>& Screens()
{
    // Headless default: one 1920 x 1080 screen at scale 1 with a 25 pt menu bar.
    static std::vector<Screen>* screens =
        new std::vector<Screen>{Screen({0, 0, 1920, 1080}, {0, 0, 1920, 1055}, 1.0, 1)};
    return *screens;
}

} // namespace

Rect Screen::ConvertRectToBacking(const Rect& r) const
{
    return {r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_};
}

Rect Screen::ConvertRectFromBacking(const Rect& r) const
{
    return {r.x / scale_, r.y / scale_, r.width / scale_, r.height / scale_};
}

Rect Screen::BackingAlignedRect(const Rect& r, Align align) const
{
    Rect b = ConvertRectToBacking(r);
    double l = b.x, bo = b.y, ri = b.MaxX(), t = b.MaxY();
    switch (align) {
    case Align::Nearest:
        l = std::round(l), bo = std::round(bo), ri = std::round(ri), t = std::round(t);
        break;
    case Align::Inward:
        l = std::ceil(l), bo = std::ceil(bo), ri = std::floor(ri), t = std::floor(t);
        break;
    case Align::Outward:
        l = std::floor(l), bo = std::floor(bo), ri = std::ceil(ri), t = std::ceil(t);
        break;
    }
    return ConvertRectFromBacking({l, bo, std::max(0.0, ri - l), std::max(0.0, t - bo)});
}

const std::vector<Screen>& Screen::All()
{
    return Screens();
}

const Screen* Screen::Main()
{
    if (Screens().empty())
        return nullptr;
    if (Window* key = Application::Shared().KeyWindow())
        if (const Screen* s = key->GetScreen())
            return s;
    return &Screens()[0];
}

const Screen* Screen::ForRect(const Rect& r)
{
    const Screen* best = nullptr;
    double bestArea = 0;
    for (const Screen& s : Screens()) {
        Rect o = s.Frame().Intersection(r);
        double area = o.width * o.height;
        if (area > bestArea)
            best = &s, bestArea = area;
    }
    return best;
}

void Screen::SetScreens(std::vector<Screen> screens)
{
    Screens() = std::move(screens);
    NotificationCenter::Default().Post({notify::kScreensChanged, nullptr, 0});
    Application::Shared().ScreensChanged();
}

} // namespace platform
