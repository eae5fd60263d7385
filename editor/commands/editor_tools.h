#pragma once

// The analyses and questions of the main window an edit calls on: trims,
// silence and trim analysis, bookmarks of an inserted file, the region
// picker and speech synthesis.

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
    virtual void RunSilenceDetection() {}
    virtual void RunTrimAnalysis() {}
    // The select-region dialog with the action in its title; false when dismissed.
    virtual bool RunSelectRegionDialog(KRFileWindow* /*window*/, const char* /*action*/) { return false; }
    // Speech synthesis of text into a WAV file; false when cancelled or absent.
    virtual bool SynthesizeSpeechToFile(const char* /*text*/, const char* /*path*/) { return false; }
};
