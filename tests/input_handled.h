#pragma once

// Waiting, in GUI tests that drive real X input, until what was sent has
// reached the program: beside tests/xtest_input.h, for drags and presses
// whose next step needs the one before handled.

#include "platform/ui/gtk/gtk_backend.h"
#include "tests/run_loop_wait.h"

#include <gdk/gdk.h>

namespace xtest {

// Waits until the X server has taken the input sent so far and the events
// it made are handled, with no mirror update pending (a drag's motion
// reached the program before the next one goes).
inline bool AwaitInputHandled(unsigned guardMs = 10000)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return false;
    gdk_display_sync(display);
    return Await([] { return !gdk_events_pending() && !platform::gtk::SyncPending(); }, guardMs);
}

} // namespace xtest
