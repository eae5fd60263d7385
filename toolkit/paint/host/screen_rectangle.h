#pragma once

// Screen rectangles in backing pixels, origin at the top-left corner of the
// main screen and y growing downwards.

#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

// Index 0: every screen together (the main one alone when it is the only
// one); index i >= 1: screen i - 1. All zero without screens or past the last.
void GetScreenRectangle(int32_t index, LRectangle* out);
