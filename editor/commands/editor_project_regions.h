#pragma once

// The open project's regions as an edit moves them: the regions of the
// edited range go, those after it follow the audio, and every overlay and
// the region list show the result.

#include "audio/storage/cut_list.h"

#include <cstdint>

class KREditorProjectRegions
{
public:
    virtual ~KREditorProjectRegions() = default;

    // The overlays of every window and the region list, after an undo or redo.
    virtual void RefreshRegions() = 0;
    virtual void DeleteRegionsInRange(LSoundTime start, LSoundTime end) = 0;
    // Moves the open project's regions of the active file after at by delta.
    virtual void ShiftProjectRegions(LSoundTime at, int64_t delta) = 0;
};
