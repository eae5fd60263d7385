#pragma once

// Opening a whole folder: every project and audio file in it and in its
// sub-folders, in name order, until the open-file limit is reached.

#include <string>

// What the walk asks of the main window.
class LFolderLoadHost
{
public:
    virtual ~LFolderLoadHost() = default;
    // False once no further file may be opened (the host has told the user).
    virtual bool CheckOpenFileLimit() = 0;
    virtual void LoadProject(const std::string& path) = 0;
    virtual void OpenFile(const std::string& path) = 0;
};

// path is a folder, or a file: then only that file of its folder is taken.
// Names starting with '.' or "__MACOSX" are skipped; a folder met again
// (the same device and inode, e.g. through a symbolic link) is not entered
// again. Each folder walked counts "LdFoldRecv", also when the limit ended it.
void LoadFolderOfFiles(LFolderLoadHost& host, const char* path);
