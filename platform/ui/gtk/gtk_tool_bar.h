#pragma once

// The GTK mirror of a window's tool bar: one drawn area above the content,
// the height of the model's bar. It paints the laid-out items through their
// own drawing, sends presses, drags and releases to the item under the
// pointer, shows the items' tool tips and pops the overflow menu from the
// chevron. The model stays the only state.

#include "platform/ui/screen.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {
class ToolbarItem;
class Window;
} // namespace platform

namespace platform::gtk {

// For the window mirror: the drawn area of the window's tool bar, and its
// update on every pass (size, visibility, repaint).
GtkWidget* MakeToolbarWidget(Window* window);
void UpdateToolbarWidget(Window* window, GtkWidget* widget);

// GUI tests: a press and release through GTK at a point of the item (its
// own flipped space); false when the window's bar has no mirror or the item
// is not laid out in it.
bool ClickToolbarItem(Window* window, ToolbarItem* item, Point local);

} // namespace platform::gtk
