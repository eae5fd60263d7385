#pragma once

// Top-level windows beyond their creation (LWindow::CreateTopLevelWindow and
// friends in window.h): visibility on screen, redisplay of view trees, the
// modal window of another object, and the application's termination seam.

class LWindow;
class LBackgroundPainter;
namespace platform {
class View;
}

// The content view of the application's modal window when it is not the
// window's own; null otherwise.
platform::View* GetOtherModalView(const LWindow* window);
// A window never yet seen unoccluded counts as visible; once seen, an
// occluded or ordered-out window is not. Miniaturised windows are not.
bool IsWindowVisibleOnScreen(platform::View* view);
// Sets every tool tip of the tree again so it shows after the view was hidden.
void RefreshToolTips(platform::View* view);
// Marks the view and all its descendants as needing display.
void RedisplayViewTree(platform::View* view);

// Binds a background painter to the window's content view (null unbinds).
void AttachBackgroundPainter(LBackgroundPainter* painter, LWindow* window);

// What closing the last window on the application's request asks for (the
// application shell installs it; the request runs on a later turn).
using TerminateRequestHandler = void (*)();
void SetTerminateRequestHandler(TerminateRequestHandler handler);

// The dark theme's window colour components (0..255).
inline constexpr int kDarkThemeRed = 55, kDarkThemeGreen = 56, kDarkThemeBlue = 64;
