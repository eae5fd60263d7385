#pragma once

// The pastes the main window's keys reach: Command-V's Paste Mix and
// Shift-V's Paste Cycle. The clipboard facet answers them.

class MainDialogPasteKeyTargets
{
public:
    virtual ~MainDialogPasteKeyTargets() = default;

    virtual void PasteMixCommand() = 0;
    virtual void PasteCycleCommand() = 0;
};
