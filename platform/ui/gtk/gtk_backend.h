#pragma once

// The GTK backend's first windows: visible top-level windows of the model
// appear as GTK windows with their static texts, buttons and progress bars;
// alerts show as GTK message dialogs. The mirror follows the model on a short
// timer; GTK input on a mirrored button clicks the model's button.

namespace plat {
class Button;
class MenuItem;
class View;
class Window;
} // namespace plat

namespace plat::gtk {

// Opens the display and starts mirroring; false without a display.
bool Start();
void Stop();
bool IsRunning();
// Makes the display's monitors the model's screens (the primary first); the
// program calls it, tests keep the screens they set.
void UseDisplayScreens();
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

// Input through the GTK widgets of native controls (GUI tests): key presses
// on a field's entry (text, or a key by its X keysym with Ctrl/Shift), a pick
// of a row in a drop-down list, a click on a stepper's upper or lower half.
// False when the control has no widget.
bool TypeText(plat::View* field, const char* utf8);
bool PressKey(plat::View* field, unsigned keysym, bool ctrl = false, bool shift = false);
bool PickRow(plat::View* list, int row);
bool ClickStepper(plat::View* stepper, bool up);

// Menus (GUI tests): opens the menu bar's menus down to the item and
// chooses it through GTK; false when the item has no mirror. A pop-up menu
// on screen: its nth item chosen; false when none shows.
bool ChooseMenuItem(plat::MenuItem* item);
bool ChoosePopupItem(int index);
bool IsPopupShowing();
// A key press (X keysym, Ctrl, Shift) sent to the window's mirror.
bool PressKeyInWindow(plat::Window* window, unsigned keysym, bool ctrl, bool shift);

} // namespace plat::gtk
