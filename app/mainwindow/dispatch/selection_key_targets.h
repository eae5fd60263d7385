#pragma once

// The selections the main window's keys reach: Select None and the ranges
// from the cursor to the file's ends. The edit commands facet answers them.

class MainDialogSelectionKeyTargets
{
public:
    virtual ~MainDialogSelectionKeyTargets() = default;

    virtual void SelectNone() = 0;
    // False when there is no audio file to select in.
    virtual bool SelectToStart() = 0;
    virtual bool SelectToEnd() = 0;
};
