#pragma once

// Folder work of the core: listing with a name pattern, creating and resolving
// paths, copying and deleting trees, the program's own support folders.
// Paths are 260-byte buffers; a path is reachable when it exists.

#include <dirent.h>

#include <cstdint>
#include <string>

class LTaskContext;

// Lists a folder; subclasses decide which entries to take.
class LDirectoryEnumerator
{
public:
    LDirectoryEnumerator() = default;
    LDirectoryEnumerator(const LDirectoryEnumerator&) = delete;
    LDirectoryEnumerator& operator=(const LDirectoryEnumerator&) = delete;
    virtual ~LDirectoryEnumerator() { Close(); }

    // Moves to the first accepted entry; false when nothing is accepted.
    bool Open(const char* folder, const char* pattern);
    // A regular file lists its folder with its name as the pattern; anything
    // else is listed with "*".
    bool OpenPath(const char* path);
    // The next accepted entry; false (stream closed) at the end.
    bool Next();
    void Close();

    // "." and "..", names starting with "__MACOSX" and names the pattern does
    // not match (case-insensitively) are refused.
    virtual bool Accept(const char* name);

    const char* Name() const { return entry_ ? entry_->d_name : ""; }
    const char* Folder() const { return folder_.c_str(); }
    const char* Pattern() const { return pattern_.c_str(); }

protected:
    bool ReadEntry();

    DIR* dir_ = nullptr;
    dirent* entry_ = nullptr;
    std::string folder_;
    std::string pattern_;
};

// Takes every entry, "." and ".." included.
class LDirectoryIterator : public LDirectoryEnumerator
{
public:
    bool Accept(const char*) override { return true; }
};

// "?" one character, "*" any run (also none); everything else itself.
bool WildcardMatch(const char* pattern, const char* text);

bool IsReachable(const char* path);
bool IsDirectory(const char* path);

// Creates missing parents first; true when the final mkdir (0777) succeeded.
bool CreateDirectoryPath(const char* path);
// name below the program's support folder, created when missing.
void GetAppSupportSubfolder(const char* name, std::string& out);
// name below the support folder's "Shared" subfolder, created when missing.
void GetSharedFolderPath(const char* name, std::string& out);
// Gives path and everything below it (links not followed) the modes of the
// user's new files: folders 0755, files 0644, less the umask. Data under the
// support folder is the user's own; no one else may write it.
void ChmodTree(const char* path);
// The maker's shared components folder, created when missing.
void GetSharedComponentsFolder(std::string& out);
bool GetSharedComponentFile(const char* name, std::string& out);

// relative against base: absolute paths (and "C:"-style ones) stay, "./" is
// dropped and each "../" climbs one folder of base; then base, rest, suffix.
// The whole path.
std::string MakeAbsolutePath(const char* base, const char* relative, const char* suffix);
// "/Users/name/x" gives "/Users".
void GetFirstPathComponent(char out[260], const char* path);
// True when the file system cannot take path: its name is longer than its
// folder allows, or the whole path longer than the system's limit.
bool IsPathTooLong(const char* path);
// folder/name+suffix, or folder/name_N+suffix for the first N not in use.
std::string MakeUniquePath(const char* folder, const char* name, const char* suffix);
// Drops control characters and DEL, ':', '\' and '/', and leading dots;
// empty when nothing is left.
std::string SanitizeFileName(const char* name);

bool CopyDirectoryTree(const char* source, const char* target);
// As CopyDirectoryTree, but an existing file is replaced only when it is one
// of the program's default presets and sounds.
// Copies without a sync per file: the copies are the program's own, never
// the user's (CopyShippedFile).
bool InstallDefaultFiles(const char* targetRoot, const char* source, const char* target);
// Moves what source holds into target (made when missing), each file by a
// rename: nothing is rewritten, so nothing waits on the disk and a file the
// user wrote is never half in its new place. A file of the same name is
// replaced as by replace_file.h (a link there has the file it names
// replaced); across volumes a file is copied and then removed. source's
// emptied folders stay. True when every entry moved.
bool MoveDirectoryTree(const char* source, const char* target);
bool IsReplaceableDefaultFile(const char* relativePath);
// Deletes path and everything below it; symbolic links are removed, never
// followed.
bool DeleteDirectoryTree(const char* path);
bool DeleteDirectoryContents(const char* path);
// Unlinks the files of path, then removes it (fails while subfolders remain).
bool RemoveDirectoryFiles(const char* path);

constexpr int64_t kOldFileAgeSeconds = 2592000; // 30 days
// Deletes files last modified 30 days ago or earlier, below folder, and the
// folders that become empty. 0 done, 1 cancelled, 2 folder not reachable.
int DeleteOldFilesWithProgress(LTaskContext* task, const char* folder);
