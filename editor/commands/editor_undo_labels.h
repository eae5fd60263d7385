#pragma once

// The Undo and Redo labels of the menu and the tool bar, refreshed after
// every change of a document's undo ring.

class KREditorUndoLabels
{
public:
    virtual ~KREditorUndoLabels() = default;

    virtual void UpdateUndoRedoLabels() = 0;
};
