// Window placement in the settings store and the window <-> screen pixel
// conversions its values use.

#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStatusBarId = 800;
constexpr double kStatusBarPoints = 30;
constexpr int kDefaultPosition = 200;

// A screen rectangle to screen pixels on the first screen holding its
// origin, else the primary; zero without screens.
LRectangle ScreenRectToPixels(const platform::Rect& rect, const platform::Screen* screen)
{
    const auto& screens = platform::Screen::All();
    if (screens.empty())
        return {};
    if (!screen) {
        screen = &screens[0];
        for (const auto& s : screens)
            if (s.Frame().Contains(platform::Point{rect.x, rect.y})) {
                screen = &s;
                break;
            }
    }
    return ConvertScreenRectToScreenPixels(rect, *screen);
}

// The stored size limited to the work area and kept at least the minimum
// (which itself never exceeds the work area).
int Limit(int value, int minimum, int maximum)
{
    return value > minimum ? std::min(value, maximum) : minimum;
}

} // namespace

int LWindow::GetStatusBarHeight() const
{
    if (!view || !LControl::Find(view.get(), kStatusBarId))
        return 0;
    return int(kStatusBarPoints * GetBackingScaleFactor(view.get()));
}

void LWindow::SavePlacement(const char* section)
{
    // A run nobody watches keeps the person's window where they left it.
    if (!view || !section || IsUnattendedRun())
        return;
    bool zoomed = nsWindow && (nsWindow->Style() & platform::kStyleResizable) && nsWindow->IsZoomed();
    WriteSettingString(kSettingsCurrentUser, section, "Maximized", zoomed ? "1" : "0");
    int x, y, w, h;
    GetScreenPosition(&x, &y);
    GetFrameSize(&w, &h);
    WriteSettingInt(section, "X", x);
    WriteSettingInt(section, "Y", y);
    WriteSettingInt(section, "Width", w);
    // The restore adds the tool bar and the status bar to the stored height,
    // so both leave it here; adding the tool bar on both sides made every
    // save and restore grow the window by twice its height.
    int toolbar = isTopLevel ? GetToolbarHeight(view.get()) : 0;
    WriteSettingInt(section, "Height", h - toolbar - GetStatusBarHeight());
}

void LWindow::RestorePlacement(const char* section, int defaultWidth, int defaultHeight, int minWidth,
                               int minHeight)
{
    if (!IsAlive() || !section)
        return;
    LRectangle area;
    GetScreenWorkArea(view.get(), &area);
    int maxW = area.right - area.left, maxH = area.bottom - area.top;
    int minW = std::min(minWidth, maxW), minH = std::min(minHeight, maxH);

    int w = Limit(ReadSettingInt(section, "Width", defaultWidth), minW, maxW);
    int h = Limit(ReadSettingInt(section, "Height", defaultHeight), minH, maxH);
    int toolbar = isTopLevel ? GetToolbarHeight(view.get()) : 0;
    h = Limit(h + toolbar + GetStatusBarHeight(), minH, maxH);

    char zoomed[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, "Maximized", "", zoomed);
    if (zoomed[0] && zoomed[0] != '0') {
        if (nsWindow && !nsWindow->IsZoomed())
            nsWindow->PerformZoom();
        return;
    }

    int x = ReadSettingInt(section, "X", kDefaultPosition);
    int y = ReadSettingInt(section, "Y", kDefaultPosition);
    x = x > area.left ? std::min(x, area.right - w) : area.left;
    y = y > area.top ? std::min(y, area.bottom - h) : area.top;
    SetRect(x, y, w, h, false);
    if (isOpen)
        Show(this, true);
}

void LWindow::SetMinimumSize(int width, int height)
{
    if (!nsWindow || !view)
        return;
    double s = GetBackingScaleFactor(view.get());
    nsWindow->SetMinSize({width / s, height / s});
}

void LWindow::ClientToScreen(int x, int y, int* screenX, int* screenY) const
{
    *screenX = *screenY = 0;
    if (!IsAlive())
        return;
    platform::Window* native = view->GetWindow();
    if (!native)
        return;
    // Window pixels start at the top of the tool bar, the content view below it.
    if (isTopLevel)
        y -= GetToolbarHeight(view.get());
    double s = GetBackingScaleFactor(view.get());
    platform::Rect r = view->ConvertRectToWindow({x / s, y / s, 1, 1});
    LRectangle px = ScreenRectToPixels(native->ConvertRectToScreen(r), nullptr);
    *screenX = px.left;
    *screenY = px.top;
}

void LWindow::GetViewScreenPosition(platform::View* subview, int* x, int* y) const
{
    *x = *y = 0;
    if (!subview || !view)
        return;
    platform::Point p = subview->ConvertPointTo({0, 0}, view.get());
    double s = GetBackingScaleFactor(view.get());
    int px = int(std::lround(p.x * s)), py = int(std::lround(p.y * s));
    if (isTopLevel)
        py += GetToolbarHeight(view.get());
    ClientToScreen(px, py, x, y);
}

void LWindow::GetScreenPosition(int* x, int* y) const
{
    *x = *y = 0;
    if (!view)
        return;
    if (!isTopLevel) {
        // A pane: its view's corner inside the host window.
        LWindow* host = HostWindow();
        if (host && host != this && host->view)
            host->GetViewScreenPosition(view.get(), x, y);
        return;
    }
    const auto& screens = platform::Screen::All();
    if (screens.empty() || !nsWindow)
        return;
    const platform::Screen* screen = screens.size() == 1 ? &screens[0] : nsWindow->GetScreen();
    if (!screen)
        screen = platform::Screen::Main();
    LRectangle px = ConvertScreenRectToScreenPixels(nsWindow->Frame(), *screen);
    *x = px.left;
    *y = px.top;
}
