#pragma once

// The analyses of the main window an edit calls on: trims, silence and trim
// analysis, and the bookmarks offered at both ends of an inserted file.

#include "audio/storage/cut_list.h"

class KRFileWindow;

class KREditorTools
{
public:
    virtual ~KREditorTools() = default;

    virtual void AutoTrim() = 0;
    virtual void DisableAutoTrimRegions() = 0;
    virtual void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) = 0;
    // Steps the refresh of the active file runs.
    virtual void RunSilenceDetection() = 0;
    virtual void RunTrimAnalysis() = 0;
};
