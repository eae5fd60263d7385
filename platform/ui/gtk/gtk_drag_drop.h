#pragma once

// Private to the GTK backend: window mirrors take drops through GTK's drag
// and drop. Files arrive as text/uri-list (one file URL per item); the model's
// drag session picks the destination view and answers GTK.

#include <gtk/gtk.h>

namespace platform {
class Window;
}

namespace platform::gtk {

void AttachDropSite(GtkWidget* mirror, Window* window);
void DetachDropSite(GtkWidget* mirror);

} // namespace platform::gtk
