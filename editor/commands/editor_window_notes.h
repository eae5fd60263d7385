#pragma once

// What an edit tells the window around it: the assistant bar's record of
// the actions done, the play-speed checks of the menu and the low-disk
// message.

#include <cstdint>

class KREditorWindowNotes
{
public:
    virtual ~KREditorWindowNotes() = default;

    virtual void NoteAction(uint32_t action) = 0;
    virtual void UpdatePlaySpeedChecks() = 0;
    virtual void ShowLowDiskSpaceMessage() = 0;
};
