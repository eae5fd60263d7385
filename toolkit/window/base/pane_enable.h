#pragma once

// Controls inside a disabled pane (an embedded window's content view) wait
// for it: enabling one only marks it to come back with the pane, disabling
// one keeps it off then too.

namespace platform {
class View;
}

// True when the control is inside a disabled pane and is to stay as it is.
bool DeferToDisabledPane(platform::View* control, bool enable);
