#pragma once

// Hiding and showing the side bar's topics by their index (creation order)
// and several items at once.

#include "toolkit/controls/explorer_bar.h"

#include <cstdint>

// Hides or shows topic i; a change asks for a layout. An index past the
// last topic does nothing.
void SetTopicHidden(LExplorerBar& bar, int topic, bool hidden);
// False for an index past the last topic.
bool IsTopicVisible(const LExplorerBar& bar, int topic);
// SetItemHidden for each id of a list ending in 0 (the first item of each
// command), with one layout at the end when any item changed.
void SetItemsHidden(LExplorerBar& bar, const int32_t* commands, bool hidden);
