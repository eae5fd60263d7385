#pragma once

// The open project as the editing code sees it, and its region list that
// undo states copy.

#include "editor/filewindow/edit_document.h"

class KRProject;

class KREditorProject
{
public:
    virtual ~KREditorProject() = default;

    virtual KRProject* GetProject() = 0;
    virtual const KRProject* GetProject() const = 0;
    // The open project's region list (undo states keep a copy), or null.
    virtual RegionList* ProjectRegions() = 0;
};
