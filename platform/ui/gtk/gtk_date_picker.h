#pragma once

// Private to the GTK backend: the model's date pickers, composed of spin
// buttons (year, month, day, then hour, minute and second when the picker
// shows the time); a spin the person moves is the person's new moment.

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsDatePicker(View* view);
GtkWidget* MakeDatePickerWidget(View* view);
// Brings the spins up to date; never calls back into the model.
void UpdateDatePickerWidget(View* view, GtkWidget* widget);

} // namespace platform::gtk
