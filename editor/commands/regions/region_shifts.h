#pragma once

// The open project's regions of one file as the audio under them moves: a
// splice shifts them, a delete removes the ones it cut into.

#include "editor/filewindow/edit_document.h"

#include <cstdint>

struct RegionShiftResult
{
    bool firstListVisited = false; // a region of the project's list was looked at
    bool secondListChanged = false;
};

// first: the project's region list (regions of every file, matched by file
// name without case); second: the window's own list of this file. length is
// the document's length after the edit.
RegionShiftResult ShiftRegionLists(RegionList* first, RegionList* second, const char* fileName,
                                   LSoundTime length, LSoundTime at, int64_t delta);

// Removes the regions of the file whose span [s, e] lies within [start, end]
// (equal ends included) or which an end of the range cuts strictly; a region
// only touching start or end stays. The count removed.
int RemoveRegionsInRange(RegionList* list, const char* fileName, LSoundTime start, LSoundTime end);
