#pragma once

// Writing a file whole. The bytes go to a hidden file beside the target,
// are synced and renamed over the target, so a reader sees the old file or
// the new one and a failed write leaves the old one as it was. One rule for
// the mode: a replaced file keeps its own, a new file gets 0666 less the
// umask, cache files are 0600 whatever was there. A target that is a
// symbolic link has what it points at replaced, not the link.

#include <sys/types.h>

#include <cstdint>
#include <string>

enum class LFileModeRule
{
    kUserFile,
    kCacheFile,
};

// The process umask, read without changing it (other threads create files).
mode_t CurrentUmask();

// The mode the rule gives a file written at target now.
mode_t ModeForWriting(const char* target, LFileModeRule rule = LFileModeRule::kUserFile);

// The file a write to target lands in: the end of its links, target itself
// when it is none.
std::string ResolveWriteTarget(const char* target);

// Makes the hidden sibling ".<title>.XXXXXX<ext>" beside the file target
// resolves to (ResolveWriteTarget), <ext> the extension of target as given (the
// extension kept for writers that pick a format by it), empty and 0600.
// Empty when it cannot be made.
std::string MakeSiblingTempFile(const char* target);
// The same, the file left open (read and write, close-on-exec) in
// *descriptor, so that it is written without opening the name again.
std::string MakeSiblingTempFile(const char* target, int* descriptor);

// Syncs temp, gives it the rule's mode for the file target resolves to and
// renames it over that file: a link stays a link. temp itself is never
// followed: a link found at its name fails the commit. On failure temp is
// removed and the target left as it was.
bool CommitSiblingFile(const char* temp, const char* target, LFileModeRule rule = LFileModeRule::kUserFile);
// The same for a temporary written through descriptor, the one
// MakeSiblingTempFile opened it with: it goes into place only while temp
// still names that file (device and inode), and the sync and the mode go
// through the descriptor, never the name. On failure whatever temp names is
// removed (a link there goes, what it points at stays). The descriptor stays
// the caller's to close.
bool CommitSiblingDescriptor(int descriptor, const char* temp, const char* target,
                             LFileModeRule rule = LFileModeRule::kUserFile);
// The commit of CommitSiblingFile without the sync, for a copy of a file the
// program ships (a default preset or sound) and nothing else: such a copy is
// no one's work and can be copied again from the program's folder, and the
// first window must not wait on the disk once per file. A crash soon after
// may leave it empty; a file the user wrote always goes through the sync.
bool CommitShippedCopy(const char* temp, const char* target);

// Where a writer puts its file. A plain path: the writer makes its own
// temporary and commits it by the rule above. With a descriptor: path is a
// temporary its owner made (MakeSiblingTempFile) and commits itself; the
// writer writes through a copy of the descriptor, from the start, and makes
// and renames nothing.
struct LWriteTarget
{
    LWriteTarget(const char* p) : path(p) {}
    LWriteTarget(const char* p, int fd) : path(p), descriptor(fd) {}
    const char* path = nullptr;
    int descriptor = -1;
};
// A descriptor of its own on the owner's temporary, emptied and at offset 0;
// -1 (errno set) when it cannot be had.
int OpenHandedTemporary(const LWriteTarget& target);

// A temporary its owner made with a descriptor (MakeSiblingTempFile) and
// holds while writers fill it: a writer given its name reaches the file
// through that descriptor, never the name, so a link put at the name in the
// meantime leads nowhere. The descriptor stays the owner's.
class LHeldTemporary
{
public:
    LHeldTemporary(const std::string& path, int descriptor);
    ~LHeldTemporary();
    LHeldTemporary(const LHeldTemporary&) = delete;
    LHeldTemporary& operator=(const LHeldTemporary&) = delete;
    // Whether a writer took the file: one that opened the name took nothing.
    bool Taken() const;

private:
    std::string path_;
};
// A copy of the descriptor of the held temporary path names (close-on-exec,
// emptied, at offset 0); -1 with errno ENOENT when path is held by no one.
int TakeHeldTemporary(const char* path);
// The file a writer writes: TakeHeldTemporary's copy when path is held; any
// other path opened by name with flags and O_CLOEXEC.
int OpenWriterOutput(const char* path, int flags, mode_t mode);

// The whole step for bytes in memory.
bool WriteFileReplacing(const char* target, const void* data, uint64_t length,
                        LFileModeRule rule = LFileModeRule::kUserFile);

// Puts a finished file of this process (a temporary the caller wrote) in
// target's place by the same rule: the mode, the link's target. Across
// volumes it is copied (CopyFileReplacing) and removed. On failure from is
// left where it was.
bool MoveFileReplacing(const char* from, const char* target);
