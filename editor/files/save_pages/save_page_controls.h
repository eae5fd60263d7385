#pragma once

// The small builders and readers the save format pages share: a label and
// its list or combo on one row of a page's builder, list fills and reads,
// check states. In their own namespace, beside the pages' sources only.

#include "toolkit/window/base/window.h"

#include <cstdint>

namespace formatpage {

platform::View* ViewOf(const LWindow* page);
void ShowControl(LWindow* page, int32_t id, bool show);
void Label(LWindow* page, int32_t id, const char* text, int x, int y, int width = 250);
// A label at the left and its list at the right, on one row of the builder;
// rows inside a group box (x moved in by 12) end at the box's inner edge.
void ListRow(LWindow* page, int32_t labelId, const char* label, int32_t listId, int x, int y, bool inGroup = false);
void ComboRow(LWindow* page, int32_t labelId, const char* label, int32_t comboId, int x, int y, bool inGroup = false);
void FillList(LWindow* page, int32_t id, const char* const* items, int count);
char* SelectedText(LWindow* page, int32_t id, char text[260]);
bool Checked(LWindow* page, int32_t id);
void Check(LWindow* page, int32_t id, bool on);
// Entry 0 sets the flag; any other entry gives its count.
void ReadChannels(LWindow* page, int32_t id, uint8_t* channels, uint8_t* match);

} // namespace formatpage
