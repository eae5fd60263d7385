#pragma once

// Private to the GTK backend: a model tab view shows as a GtkNotebook with
// one empty page per item. The pages' controls are mirrored flat above it,
// like every other control of the window; the notebook draws the tabs and
// the frame, and a tab switched in GTK asks the model, which may refuse.

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsTabView(View* view);
GtkWidget* MakeTabViewWidget(View* view);
// Brings the notebook up to date; never calls back into the model.
void UpdateTabViewWidget(View* view, GtkWidget* widget);

} // namespace platform::gtk
