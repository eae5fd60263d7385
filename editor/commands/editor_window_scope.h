#pragma once

// The file windows an edit reaches beyond the active one: every open file
// in all-files mode, and a window made for a new sound.

#include <memory>

class KRFileWindow;

class KREditorWindowScope
{
public:
    virtual ~KREditorWindowScope() = default;

    // An effect applies to every open file.
    virtual bool IsAllFilesSelected() = 0;
    // Shows a window made for a new sound; false when it was not taken.
    virtual bool ShowNewFileWindow(std::unique_ptr<KRFileWindow> window) = 0;
};
