#pragma once

// The open project's own file as an edit keeps it current: the auto-save
// and the regions that follow a renamed file.

class KREditorProjectFile
{
public:
    virtual ~KREditorProjectFile() = default;

    // A file of the project was renamed: its regions follow.
    virtual void RenameProjectFile(const char* newPath, const char* oldPath) = 0;
    // 0 on success, else an error number.
    virtual int AutoSaveProject() = 0;
};
