#pragma once

// Screen grabs from the X11 root window; called by Start and Stop of the GTK backend.

namespace platform::gtk {

void StartScreenCapture();
void StopScreenCapture();

} // namespace platform::gtk
