#pragma once

// The GTK backend: visible top-level windows of the model appear as GTK
// windows with their native controls; alerts show as GTK message dialogs.
// The mirror follows the model when the model reports a change, and only
// what changed reaches GTK. Real input flows into the model: keys (a text
// entry first takes what it edits with), presses and releases on controls,
// text edits and selections of entries, window moves, resizes and state
// changes by the window manager.

#include "platform/ui/screen.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace platform {
class Button;
class MenuItem;
class View;
class Window;
} // namespace platform

namespace platform::gtk {

// Opens the display and starts mirroring; false without a display.
bool Start();
void Stop();
bool IsRunning();
// Makes the display's monitors the model's screens (the primary first); the
// program calls it, tests keep the screens they set.
void UseDisplayScreens();
// Brings the mirror up to date now and lets GTK draw it.
void Sync();
// Whether a mirror update is waiting for its turn (a model change came in).
bool SyncPending();

// The model's screen space has y up from the primary monitor's bottom-left
// corner; X root space has y down from the display's top-left corner, where
// the primary monitor need not start. UseDisplayScreens records the
// primary's root rectangle; without it (or after an empty one) the model's
// first screen is taken at the root origin.
void SetPrimaryRootRect(const Rect& root);
// A screen rectangle as the root rectangle with its top-left corner, and back.
Rect ScreenRectToRoot(const Rect& screen);
Rect RootRectToScreen(const Rect& root);
// How far the window's content shows from where the model has it on the
// root (the window's own title bar differs from the model's): add it to a
// root point the model worked out from the window's views.
Point ContentRootShift(Window* window);

// The GTK widget mirroring a control, and the GTK window mirroring a model
// window (GUI tests aim real X input with them); null when none.
GtkWidget* ControlWidget(platform::View* control);
GtkWidget* WindowWidget(platform::Window* window);
// The whole X screen as a PNG file.
bool SaveScreenshot(const char* path);
// A click through GTK on the button's mirror; false when it has none.
bool ClickButton(platform::Button* button);
// Presses the close box (or Escape) of the window's mirror through GTK;
// false when it has none.
bool CloseWindow(platform::Window* window);
bool PressEscape(platform::Window* window);
// Answers the message dialog on screen with its nth button; false when none shows.
bool RespondToAlert(int buttonIndex);
// The file chooser dialog on screen (GUI tests aim real input at it); null when none.
GtkWidget* FilePanelDialog();

// Input through the GTK widgets of native controls (GUI tests): key presses
// on a field's entry (text, or a key by its X keysym with Ctrl/Shift), a pick
// of a row in a drop-down list, a click on a stepper's upper or lower half.
// False when the control has no widget.
bool TypeText(platform::View* field, const char* utf8);
bool PressKey(platform::View* field, unsigned keysym, bool ctrl = false, bool shift = false);
bool PickRow(platform::View* list, int row);
bool ClickStepper(platform::View* stepper, bool up);

// The last pointer press GTK saw (borrowed; null before the first). A menu
// popped from a command posted by a click takes it as its trigger: GTK grabs
// the pointer with its device and time.
GdkEvent* LastPointerPress();
// Switches the notebook of a tab view to the page, as a click on its tab
// does; false when the tab view has no notebook.
bool SwitchTab(platform::View* tabView, int index);

// Menus (GUI tests): opens the menu bar's menus down to the item and
// chooses it through GTK; false when the item has no mirror. A pop-up menu
// on screen: its nth item chosen; false when none shows.
bool ChooseMenuItem(platform::MenuItem* item);
bool ChoosePopupItem(int index);
bool IsPopupShowing();
// The GtkMenu of the pop-up menu on screen (tests read its items); null when none shows.
GtkWidget* PopupMenuWidget();
// A key press (X keysym, Ctrl, Shift) sent to the window's mirror.
bool PressKeyInWindow(platform::Window* window, unsigned keysym, bool ctrl, bool shift);

} // namespace platform::gtk
