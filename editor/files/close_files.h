#pragma once

// The questions a close asks: whether to save a modified file (with one
// answer shared by a close of several files), whether to save the project
// before regions are lost, and whether to save the project itself.

#include <cstdint>

class KRFileWindow;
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

// What a close does with a file after the question about its changes.
enum class SaveChangesStep
{
    kGoOn,   // nothing to save, or "Don't Save"
    kCancel, // the close stops
    kSave,   // "Save" of a file that has a folder
    kSaveAs, // "Save" of a file that has none
};

// "Save changes to ...?" over owner for a modified window (none asked for an
// unmodified one or an untitled empty one). The repeat box is offered while
// two or more files are still to be asked about; its answer stands in for
// the question of the files after it.
SaveChangesStep AskSaveChanges(platform::View* owner, KRFileWindow* window, CloseAnswers* answers);

// The regions question; 1 "Save Project", 2 "Don't Close File", 3 "Don't
// Save Project". Not asked (answer 3) while "RegionsWarnUserWhenClosing" is
// "0"; writes the setting from the "Do not show this again" box.
int AskRegionsWarning(platform::View* owner);

// "Save changes to current project?": 1 "Save", 2 "Cancel", 3 "No".
int AskSaveProject(platform::View* owner);
