#pragma once

// The open project as the editing code sees it: its regions follow the
// edits and deletions.

#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>

class KRProject;

class KREditorProject
{
public:
    virtual ~KREditorProject() = default;

    virtual KRProject* GetProject() = 0;
    virtual const KRProject* GetProject() const = 0;
    virtual void RefreshRegions() = 0;
    virtual void DeleteRegionsInRange(LSoundTime start, LSoundTime end) = 0;
    // The open project's region list (undo states keep a copy), or null.
    virtual RegionList* ProjectRegions() { return nullptr; }
    // Moves the open project's regions of the active file after at by delta.
    virtual void ShiftProjectRegions(LSoundTime /*at*/, int64_t /*delta*/) {}
};
