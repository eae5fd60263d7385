#pragma once

// Private to the GTK backend: link texts (a GtkLabel in an event box, its
// presses handed to the model) and image views (a drawing area painting the
// model's image centred and scaled to fit).

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsPassiveControl(View* view);
GtkWidget* MakePassiveControlWidget(View* view);
// Brings the widget up to date; never calls back into the model.
void UpdatePassiveControlWidget(View* view, GtkWidget* widget);

} // namespace platform::gtk
