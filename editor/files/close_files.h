#pragma once

// The questions a close asks: whether to save a modified file (with one
// answer shared by a close of several files), whether to save the project
// before regions are lost, and whether to save the project itself.

#include "editor/files/save_commands.h"

#include <cstdint>

namespace platform {
class View;
}

// Shared by the files of one close.
struct CloseAnswers
{
    uint32_t toAsk = 0; // files still to be asked about
    uint32_t last = 0;  // 1 save, 2 cancel, 3 do not save
    uint8_t repeat = 0; // "Repeat this action for all open files"
};

// True to go on closing, false when the user cancelled or the save failed.
// The repeat box is offered while two or more files are still to be asked
// about.
bool PromptSaveChanges(LSaveCommandHost* host, KRSaveState* state, KRFileWindow* window,
                       CloseAnswers* answers);

// The regions question; 1 "Save Project", 2 "Don't Close File", 3 "Don't
// Save Project". Not asked (answer 3) while "RegionsWarnUserWhenClosing" is
// "0"; writes the setting from the "Do not show this again" box.
int AskRegionsWarning(platform::View* owner);

// "Save changes to current project?": 1 "Save", 2 "Cancel", 3 "No".
int AskSaveProject(platform::View* owner);
