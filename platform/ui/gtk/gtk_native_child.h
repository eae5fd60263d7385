#pragma once

// X windows inside a GDK window, kept apart so that the X headers (and their
// macros) stay out of the backend's own file.

#include <gtk/gtk.h>

#include <cstdint>

namespace platform::gtk {

bool DisplayIsX11();
// A native child of parent at x, y (its pixels), shown; its X id, 0 on failure.
uint64_t MakeX11ChildWindow(GdkWindow* parent, int x, int y, int width, int height);
// Destroys the child of that id when it still exists.
void DestroyX11ChildWindow(uint64_t id);

} // namespace platform::gtk
