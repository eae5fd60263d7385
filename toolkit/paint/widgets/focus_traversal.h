#pragma once

// Keyboard focus movement through a retained view tree (Tab, Shift+Tab and
// the arrow keys of some dialogs). The walk uses only handles and messages,
// so it works for every view class. A missing view, the null view and the
// static empty container give no handle (0).

#include "toolkit/paint/views/view_container.h"

namespace viewfocus {

LHandle ParentOf(LHandle h);
LHandle NextSiblingOf(LHandle h);
LHandle PreviousSiblingOf(LHandle h);
// The view itself when it can take the focus; otherwise, when it is visible,
// the same asked of its first (last) child only; otherwise none.
LHandle FirstFocusableIn(LHandle h);
LHandle LastFocusableIn(LHandle h);
// The next (previous) focusable view in child-list order; non-strict walks
// wrap around at the root, strict ones end there.
LHandle NextFocusable(LHandle current, bool strict);
LHandle PreviousFocusable(LHandle current, bool strict);

} // namespace viewfocus

// Moves the focus of the window's tree one step. Strict: the candidate must
// also accept keyboard focus and the walk does not wrap. Turns the window's
// keyboard cues on when the view reached wants a cue; they never turn off.
// True when the focus moved.
bool MoveFocus(LViewContainer* window, bool forward, bool strict);
