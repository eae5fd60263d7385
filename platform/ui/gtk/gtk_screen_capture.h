#pragma once

// Screen grabs from the X11 root window; called by Start and Stop of the GTK backend.

namespace plat::gtk {

void StartScreenCapture();
void StopScreenCapture();

} // namespace plat::gtk
