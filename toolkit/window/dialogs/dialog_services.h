#pragma once

// Small services dialogs call around their controls: whether a window is
// still there (also after letting pending events run), redraws, the title,
// the floating level and the OK and Cancel pair.

#include <cstddef>

class LWindow;
namespace platform {
class View;
}

// The view has a window object whose view sits in a superview and which is
// not being destroyed.
bool IsViewWindowValid(platform::View* view);
// Dispatches all pending events first, then tells whether the window is gone.
bool PumpAndIsGone(LWindow* window);
// Runs the loop until the window is gone or a second has passed; true when
// it is still there.
bool IsStillValid(LWindow* window);
void RedrawViewWindow(platform::View* view);
// Raises the view's native window to the floating level.
void SetWindowFloating(platform::View* view);
// The title of a titled window with a window object (empty otherwise): the
// stored title when a caption tool bar or a dark title label shows it, else
// the native one; at most 259 bytes.
void GetWindowTitle(platform::View* view, char* buffer, size_t size = 260);
// OK ('ok  ', default, Return) and Cancel ('not!', Escape).
void AddOkCancel(LWindow* window);
void AddOkCancelWithText(LWindow* window, const char* okCaption);
