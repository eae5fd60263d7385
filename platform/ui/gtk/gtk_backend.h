#pragma once

// The GTK backend's first windows: visible top-level windows of the model
// appear as GTK windows with their static texts, buttons and progress bars;
// alerts show as GTK message dialogs. The mirror follows the model on a short
// timer; GTK input on a mirrored button clicks the model's button.

namespace plat {
class Button;
class Window;
} // namespace plat

namespace plat::gtk {

// Opens the display and starts mirroring; false without a display.
bool Start();
void Stop();
bool IsRunning();
// Brings the mirror up to date now and lets GTK draw it.
void Sync();
// The whole X screen as a PNG file.
bool SaveScreenshot(const char* path);
// A click through GTK on the button's mirror; false when it has none.
bool ClickButton(plat::Button* button);
// Presses the close box (or Escape) of the window's mirror through GTK;
// false when it has none.
bool CloseWindow(plat::Window* window);
bool PressEscape(plat::Window* window);
// Answers the message dialog on screen with its nth button; false when none shows.
bool RespondToAlert(int buttonIndex);

} // namespace plat::gtk
