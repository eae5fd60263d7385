#pragma once

// The whole first screen as an image.

class LImageBuffer;

// Fills out (set up afresh in pixel format 0 at the first screen's size in
// backing pixels) with the screen's current content. False without a screen,
// with a zero-sized one, or where the screen cannot be read (no X11 display):
// then out is left empty rather than holding a picture that was never taken.
// May run on any thread that the caller keeps from changing the screens.
bool CaptureMainScreen(LImageBuffer* out);
