#pragma once

// The silence suggestions of a file window kept in step with the project's
// region list: the waveform view's suggestion overlays, longest first, at most
// one leading (kind 1) and one trailing (kind 2), middle silences (kind 0)
// only while they are enabled.

#include "editor/filewindow/edit_document.h"

class KRFileWindow;

// The colour id that marks a region record as a silence suggestion; its
// value1 is -1, value2 its kind (0 middle, 1 leading, 2 trailing) and its
// name empty. Regions the user adds carry the same id and value1, and a name.
constexpr int32_t kSilenceSuggestionType = 137;
bool IsSilenceSuggestion(const RegionNode& region);

// Brings the window's main view overlays in line with the list; true when
// something changed (the view is redrawn then).
bool SyncSuggestionOverlays(KRFileWindow* window, const RegionList& list, bool middleEnabled);
