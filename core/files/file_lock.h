#pragma once

// Advisory flock locks shared by instances of the program and by threads:
// writers exclusive, readers shared, always with a time limit.

#include <cstdint>
#include <string>
#include <sys/types.h>

class LTaskContext;

// Time limits used across the system.
constexpr uint32_t kLockTimeoutFile = 3000;      // side files, spectrogram caches, SDF updates
constexpr uint32_t kLockTimeoutSmallFile = 1000; // region lists, INI-style files, exit-time write-back
constexpr uint32_t kLockTimeoutWholeFile = 5000; // whole-file reads, the writability test

// 0 when flock succeeded, -1 otherwise; LOCK_NB is implied. While the lock is
// held elsewhere it sleeps timeout/32 + 1 ms, doubling, while the delay stays below the time-out.
int LockFileWithRetry(int fd, int operation, uint32_t timeoutMs);
// For the calling thread: when on and the thread is an LThread, the waits of
// LockFileWithRetry and OpenLocked end at its stop request (the lock is then
// not taken, errno EINTR). For work that can be redone later, such as
// analyses, so that shutting down never waits out a time-out.
void SetLockWaitsEndOnStop(bool on);
// The same schedule with the sleeps taken through the task context, so the
// wait can be cancelled: 0 locked, 1 cancelled, 2 failed (errno set; EWOULDBLOCK
// when the holder kept the lock for the whole time).
int LockFileWithRetry(LTaskContext* ctx, int fd, int operation, uint32_t timeoutMs);

// open() then flock (LOCK_EX or LOCK_SH, non-blocking unless retried): the
// stand-in for opening with an exclusive or shared lock. O_TRUNC is applied
// only once the lock is held, so a locked file is never cut by a waiting
// opener. timeoutMs 0 tries once. Returns the descriptor, or -1 with errno
// set (EWOULDBLOCK when another holder has the lock).
int OpenLocked(const char* path, int flags, mode_t mode, int lockOperation, uint32_t timeoutMs);

// OpenLocked for a writer's output: a temporary its owner holds
// (LHeldTemporary) is reached through its descriptor, never its name.
int OpenLockedOutput(const char* path, int flags, mode_t mode, int lockOperation, uint32_t timeoutMs);

// True only when another holder has an exclusive or shared lock on the file.
bool IsFileLocked(const char* path);

// Copies path into out (260 bytes) with the extension from the last '.' after
// the last '/' or '\' replaced by extension (appended when there is none).
void ReplaceExtension(char* out, const char* path, const char* extension);

// The lock file that marks a document as open in one instance: the document's
// whole file name followed by ".lck" ("song.wav.lck"), so documents that differ
// only in their extension never share one.
class LLockFile
{
public:
    LLockFile() = default;
    LLockFile(const LLockFile&) = delete;
    LLockFile& operator=(const LLockFile&) = delete;
    ~LLockFile() { Release(); }

    // False only when another holder has the document's lock file; true when
    // held now, and also when no lock can be taken at all (nothing blocks the user).
    bool Acquire(const char* documentPath);
    // Closes and deletes the held lock file.
    void Release();
    bool IsHeld() const { return fd_ >= 0; }
    const char* Path() const { return path_.c_str(); }

private:
    int fd_ = -1;
    std::string path_;
};

// Tests: called with the lock path between opening the lock file and locking it.
void SetLockFileOpenedHookForTesting(void (*hook)(const char* lockPath));
