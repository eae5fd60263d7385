#pragma once

// The save format pages lay their rows out as label and value cells.

#include "toolkit/window/base/window.h"

#include <cstdint>

class LGroupBoxTable;

// The page's label-and-control rows (label id, control id) inside the
// margins, 0.59 lines apart, the label column labelColumns average
// characters wide, then the full-width control trailingId (none when 0).
// With a rowWeight each row stands in a weighted nested table (the VOX
// page's 0.3).
void LayoutSaveFormatRows(LLayoutWindow* page, const int32_t (*rows)[2], int32_t count, double labelColumns,
                          int32_t trailingId, double rowWeight = 0);

namespace formatpage {

// The rows of a page's group box, each in a nested table of weight 0.3: a
// label `labelColumns` average character widths wide and its list over the
// rest, as tall as the list draws itself when that is more than a line.
// Answers the group, still open for rows of the caller's.
LGroupBoxTable* AddGroupRows(LLayoutWindow* page, LGUILayoutTable* table, int32_t groupId,
                             const int32_t (*rows)[2], int32_t count, double labelColumns);

} // namespace formatpage
