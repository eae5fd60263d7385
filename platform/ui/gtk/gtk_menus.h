#pragma once

// Private to the GTK backend: GTK mirrors of the model's menus. The menu bar
// window's mirror shows a GtkMenuBar of the main menu; pop-up menus show as
// GtkMenus. GTK never handles a shortcut itself: accelerator labels are only
// drawn, and key presses reach the model, whose menus match them.

#include <gtk/gtk.h>

namespace platform {
class Window;
} // namespace platform

namespace platform::gtk {

// Puts the menu bar above the mirror's content when the window is the menu
// bar window (and takes it away otherwise); brings it up to date.
void SyncMenuBar(Window* window, GtkWidget* gtkWindow);
// The mirror of the window is going.
void ForgetMenuBar(GtkWidget* gtkWindow);
// The height the menu bar takes in the window's mirror (0 without one).
int MenuBarHeight(GtkWidget* gtkWindow);
// The GTK window mirroring the model window, or null (gtk_backend.cpp).
GtkWidget* MirrorWidget(Window* window);
// Installs and removes the pop-up presenter.
void StartMenus();
void StopMenus();

} // namespace platform::gtk
