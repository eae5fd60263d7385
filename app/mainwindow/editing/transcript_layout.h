#pragma once

// Placement helpers of the transcript editor's view: its pop-up menu rows
// with their shortcut texts, a child moved to a point at the standard
// button size, and the place of a button in a bottom-right row. Sizes are
// character units of the view, measured in whole pixels by the view.

#include "toolkit/paint/views/view_container.h"
#include "toolkit/window/base/keys.h"

#include <cstddef>
#include <cstdint>

struct LMenuItemRecord;
struct LMenuRecord;

// Buttons are 13.5 characters wide and 1.8 high, 2 characters apart.
constexpr float kTranscriptButtonWidth = 13.5f;
constexpr float kTranscriptButtonHeight = 1.8f;
constexpr float kTranscriptButtonGap = 2.0f;

// Appends an enabled command row; its right-hand text is the first table
// entry's shortcut for the command (empty when the table has none).
LMenuItemRecord* AddMenuItemWithShortcut(LMenuRecord* menu, const LKeyToCommandMap* keys, size_t keyCount,
                                         int32_t commandId, const char* text);

// Sends the child with the id a button-sized box at the point (view
// coordinates); false when the view has no such child.
bool PlaceChildAtPoint(LViewContainer* view, int32_t childId, int32_t x, int32_t y);

// The top-left corner of the n-th button from the right in the view's
// bottom row.
void GetBottomRightButtonPosition(int32_t* x, int32_t* y, LView* view, int n);
