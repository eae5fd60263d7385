#pragma once

// The question an edit asks before it acts on a typed range: the
// select-region dialog of the main window.

class KRFileWindow;

class KREditorRegionPicker
{
public:
    virtual ~KREditorRegionPicker() = default;

    // The select-region dialog with the action in its title; false when dismissed.
    virtual bool RunSelectRegionDialog(KRFileWindow* window, const char* action) = 0;
};
