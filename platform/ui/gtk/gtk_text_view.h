#pragma once

// Private to the GTK backend: the model's text views as a GtkTextView in a
// GtkScrolledWindow. The model edits: keys reach it through the window (a
// text view is no entry), and what GTK would change on its own (a drop, its
// context menu's Paste or Delete) is stopped and handed to the model as the
// person's edit. The buffer shows the model's text, styles and selection; a
// click or drag in GTK is the person's selection.

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsTextView(View* view);
GtkWidget* MakeTextViewWidget(View* view);
// Brings the buffer up to date; never calls back into the model.
void UpdateTextViewWidget(View* view, GtkWidget* widget);
// The GtkTextView inside the widget.
GtkWidget* TextViewOf(GtkWidget* widget);

} // namespace platform::gtk
