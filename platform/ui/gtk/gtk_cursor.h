#pragma once

// The pointer shape on X: the model's current cursor (a named shape, or a
// custom picture with its hot spot) set on every top-level GTK window, and
// on each new one as it is mapped.

namespace platform::gtk {

// Called by Start and Stop of the GTK backend.
void StartCursors();
void StopCursors();

} // namespace platform::gtk
