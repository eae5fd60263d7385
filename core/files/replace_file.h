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
// renames it over that file: a link stays a link. On failure temp is removed
// and the target left as it was.
bool CommitSiblingFile(const char* temp, const char* target, LFileModeRule rule = LFileModeRule::kUserFile);

// The whole step for bytes in memory.
bool WriteFileReplacing(const char* target, const void* data, uint64_t length,
                        LFileModeRule rule = LFileModeRule::kUserFile);

// Puts a finished file of this process (a temporary the caller wrote) in
// target's place by the same rule: the mode, the link's target. Across
// volumes it is copied (CopyFileReplacing) and removed. On failure from is
// left where it was.
bool MoveFileReplacing(const char* from, const char* target);
