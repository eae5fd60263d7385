#pragma once

// The clipboard on X: the general pasteboard mirrored on the CLIPBOARD
// selection through GtkClipboard. The program's flavours are offered to other
// programs and served from the run loop when they ask (promised ones through
// the promise keeper); another program's content is read on demand; the
// selection's owner-change notice raises the change count.

namespace platform::gtk {

// Called by Start and Stop of the GTK backend.
void StartClipboard();
void StopClipboard();

} // namespace platform::gtk
