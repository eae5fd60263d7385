#pragma once

// The time displays read again from the active file window, after a cursor
// move, an activation or a refresh of the active file. The events facet owns
// the displays.

class MainDialogSelectionStatus
{
public:
    virtual ~MainDialogSelectionStatus() = default;

    // Both time displays (and the speech window's fields) from the active
    // file window; the command bar too when refreshCommandBar.
    virtual void UpdateSelectionStatus(bool refreshCommandBar) = 0;
};
