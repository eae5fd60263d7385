#pragma once

// Steps of the command-list editor that run the edit dialogs over its
// placeholder document instead of an open file.

#include "editor/commands/lists/command_data_item.h"

namespace platform {
class View;
}
class KREditState;

// The "Select Specified Time" step: the stored range (the command's record,
// else "StoredValues"/"SelectSpecifiedTimeStart"/"End") shown over state;
// OK stores {start, end, cursor} in ms in the command and sets changed.
bool EditSelectTimeCommandData(platform::View* editor, CommandDataItem* command, bool* changed,
                               KREditState* state);

// One second of silence (44,100 frames at 44.1 kHz) at the start of the
// placeholder's sound, for dialogs that need a time axis.
void InsertPlaceholderSilence(KREditState* state);
