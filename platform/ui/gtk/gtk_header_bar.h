#pragma once

// The GTK form of a window's title-bar accessory: the window gets a
// GtkHeaderBar (gtk_window_set_titlebar) with the window's title and close
// button, and the accessory as a drawn area at its start. The area paints
// through the view's own drawing and hands presses, releases, moves and the
// pointer leaving to the view. The model stays the only state.

#include "platform/ui/screen.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {
class Window;
} // namespace platform

namespace platform::gtk {

// For the window mirror: installs the header bar on a window that is not yet
// realized and returns the drawn area (null when the window has no
// accessory). The update brings size, visibility and drawing up to date.
GtkWidget* InstallHeaderBar(Window* window, GtkWidget* gtkWindow);
void UpdateHeaderBar(Window* window, GtkWidget* area);

// GUI tests: the drawn area of the window's accessory (real X input is aimed
// at it), null when none.
GtkWidget* TitlebarAccessoryWidget(Window* window);

} // namespace platform::gtk
