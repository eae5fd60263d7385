#pragma once

// Bookmarks and regions after a trim took silences out of a file.

#include "audio/stream/sound_source.h"

#include <vector>

class KREditorFrame;
class KRFileWindow;
struct SilenceRegion;

// The spans in order, at their places before the trim, counted from base:
// for each cut the window's bookmarks after it move back by what went (those
// inside go, one at its start stays) and the frame moves the project's
// regions as DeleteFromStart tells it.
void ShiftMarkersAfterTrim(KREditorFrame* frame, KRFileWindow* window, const std::vector<SilenceRegion>& spans,
                           LSoundTime base = 0);
