#pragma once

// Private to the GTK backend: keys as the model sees them. The model's
// keyboard layout follows the display's XKB keymap (its rule names, read at
// start and again whenever the keymap or those names change) and the group
// of each key event, so shortcuts and characters follow the layout the user
// selected. GTK key events become the model's key, repeat and modifier
// events.

#include "platform/ui/event_keys.h"

#include <gtk/gtk.h>

namespace platform::gtk {

void StartKeyboard();
void StopKeyboard();
// Reads the display's keymap names and group into the model's layout now.
void ReadDisplayLayout();
// The model's key event for a GDK key press or release (keys held down are
// counted, so a press of a key already down is a repeat). A modifier key
// gives the flags-changed event with the flags after the press or release.
Event ModelKeyEvent(Window* window, GdkEventKey* event);
// Forgets the keys held down (the window lost the keyboard).
void ForgetKeysDown();
// A release that reaches no model window still ends its key's press.
void ForgetKeyDown(unsigned hardwareKeycode);
// Modifier flags of a GDK state.
uint32_t ModelFlags(guint state);

} // namespace platform::gtk
