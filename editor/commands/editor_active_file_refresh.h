#pragma once

// The refresh of what shows the active file after an edit: its status items
// and the command bar's states.

class KRFileWindow;

class KREditorActiveFileRefresh
{
public:
    virtual ~KREditorActiveFileRefresh() = default;

    // The window (null: the active one) and its status items, after a change.
    virtual void RefreshActiveFileState(KRFileWindow* window) = 0;
    // The same for a file just opened (it syncs with its document first).
    virtual void RefreshActiveFileState(bool isNewFile, KRFileWindow* window) = 0;
    virtual void UpdateCommandBarStates() = 0;
};
