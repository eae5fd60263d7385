#pragma once

// Private to the GTK backend: file panels of the model shown as
// GtkFileChooserDialogs, transient for the owner's mirror. Each file-type
// group becomes one GtkFileFilter, chosen from a labelled pop-up below the
// chooser.

#include <gtk/gtk.h>

namespace platform::gtk {

// Installs and removes the file-panel presenter.
void StartFilePanels();
void StopFilePanels();

} // namespace platform::gtk
