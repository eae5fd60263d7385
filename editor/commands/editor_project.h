#pragma once

// The open project and the saving of its files, as the editing code sees
// them: its regions follow the edits, renames and deletions.

#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>

class KRFileWindow;
class KRProject;
class LMP3LosslessContext;

class KREditorProject
{
public:
    virtual ~KREditorProject() = default;

    virtual KRProject* GetProject() = 0;
    virtual const KRProject* GetProject() const = 0;
    // A file of the project was renamed: its regions follow.
    virtual void RenameProjectFile(const char* newPath, const char* oldPath) = 0;
    // 0 on success, else an error number.
    virtual int AutoSaveProject() = 0;
    virtual bool SaveProject() = 0;
    virtual bool SaveProjectToPath(const char* path) = 0;
    virtual bool SaveProjectAs() = 0;
    virtual void ExportToVideo() = 0;
    virtual void RefreshRegions() = 0;
    virtual void DeleteRegionsInRange(LSoundTime start, LSoundTime end) = 0;
    // The open project's region list (undo states keep a copy), or null.
    virtual RegionList* ProjectRegions() { return nullptr; }
    // Moves the open project's regions of the active file after at by delta.
    virtual void ShiftProjectRegions(LSoundTime /*at*/, int64_t /*delta*/) {}
    virtual void PreviewSavedFile() = 0;
    // Converts the active file to what the save path's format takes; false
    // when nothing was converted.
    virtual bool ConformToSaveFormat(const char* path, LCutListAudio* sound) = 0;
    // 0 done, 1 cancelled, 2 failed (or not done).
    virtual int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                                       LMP3LosslessContext* context) = 0;
};
