#pragma once

// Mouse pointers from the program's resources, addressed by number
// (resources/cur/<number>.cur). Each is loaded once and kept for the run.

#include "core/files/file_lock.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>

// Makes the numbered cursor the current pointer; without a picture nothing
// changes and nothing is cached.
void SetCursorFromResource(int number);

// The hot spot stored in a cursor file's first directory entry. False (and
// the caller uses the centre rule) when the file is missing, cannot be locked
// within the time limit, is not a cursor file, has no images or is cut short.
bool ReadCursorFileHotSpot(const char* path, LPoint* hotSpot, uint32_t lockTimeoutMs = kLockTimeoutFile);

// One point above and left of the picture's centre.
LPoint CursorCentreHotSpot(double width, double height);
