#pragma once

// Private to the GTK backend: the model's outline and list views as a
// GtkTreeView over a GtkTreeStore in a GtkScrolledWindow. The store is
// rebuilt from the model's rows when they change; GTK's selection, header
// clicks, check-box toggles, expansion, column resizes and row drags go back
// into the model as the person's actions.

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsOutlineView(View* view);
GtkWidget* MakeOutlineViewWidget(View* view);
// Brings the tree up to date; never calls back into the model.
void UpdateOutlineViewWidget(View* view, GtkWidget* widget);
// The GtkTreeView inside the widget.
GtkWidget* TreeViewOf(GtkWidget* widget);

} // namespace platform::gtk
