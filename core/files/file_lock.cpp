/*
 * Takes advisory flock locks with a bounded wait, opens files under them, and keeps the ".lck"
 * file that marks a document as in use. Both LockFileWithRetry forms poll with a non-blocking
 * flock and doubling sleeps; one can be ended through its context, the other only on a thread that
 * turned on SetLockWaitsEndOnStop. Closing the descriptor gives up the lock, so it must stay open
 * for as long as the lock is needed.
 */
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"

#include "core/threads/task_context.h"
#include "core/threads/thread.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

void SleepMs(uint32_t ms)
{
    // 1500 ms becomes 1 s and 500,000,000 ns, as nanosleep rejects a nanosecond part of a whole
    // second or more.
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

thread_local bool tWaitsEndOnStop = false;

} // namespace

void SetLockWaitsEndOnStop(bool on)
{
    tWaitsEndOnStop = on;
}

int LockFileWithRetry(int fd, int operation, uint32_t timeoutMs)
{
    if (fd < 0)
        return -1;
    // The added 1 keeps the delay above zero for short time-outs. 5000 ms gives sleeps of 157,
    // 314, 628, 1256 and 2512, 4867 in all; the next would be 5024, so the sixth failed try is the
    // last.
    uint32_t delay = timeoutMs / 32 + 1;
    for (;;) {
        // Never a blocking flock: the time-out is the whole point.
        if (flock(fd, operation | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK || delay >= timeoutMs)
            return -1;
        LThread* self = tWaitsEndOnStop ? LThread::Current() : nullptr;
        if (self) {
            if (self->LThread::Sleep(delay) != kWaitReady) {
                // Lets the caller tell a stopped wait from a lock still held, which leaves
                // EWOULDBLOCK.
                errno = EINTR;
                return -1;
            }
        } else {
            SleepMs(delay);
        }
        delay *= 2;
    }
}

// Answers 0 when locked, 1 when the context ended the wait and 2 when the lock could not be had.
int LockFileWithRetry(LTaskContext* ctx, int fd, int operation, uint32_t timeoutMs)
{
    LNullTaskContext none;
    if (!ctx)
        ctx = &none;
    if (fd < 0) {
        errno = EBADF;
        return 2;
    }
    uint32_t delay = timeoutMs / 32 + 1;
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK || delay >= timeoutMs)
            return 2;
        if (ctx->Sleep(delay) != 0)
            return 1;
        delay *= 2;
    }
}

int OpenLocked(const char* path, int flags, mode_t mode, int lockOperation, uint32_t timeoutMs)
{
    // Truncation waits until the lock is held; done by open, it would empty the file under another
    // holder.
    bool truncate = (flags & O_TRUNC) != 0;
    int fd = open(path, (flags & ~O_TRUNC) | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    int op = lockOperation | LOCK_NB;
    int rc = timeoutMs == 0 ? flock(fd, op) : LockFileWithRetry(fd, op, timeoutMs);
    if (rc != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        // close may change errno, which IsFileLocked reads to learn why the open failed.
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int OpenLockedOutput(const char* path, int flags, mode_t mode, int lockOperation, uint32_t timeoutMs)
{
    const int held = TakeHeldTemporary(path);
    // Only ENOENT leads on to opening the path; another error fails the call. A held descriptor
    // gets a single lock attempt, whatever timeoutMs is.
    if (held < 0)
        return errno == ENOENT ? OpenLocked(path, flags, mode, lockOperation, timeoutMs) : -1;
    if (flock(held, lockOperation | LOCK_NB) != 0) {
        const int saved = errno;
        close(held);
        errno = saved;
        return -1;
    }
    return held;
}

bool IsFileLocked(const char* path)
{
    int fd = OpenLocked(path, O_RDONLY | O_NONBLOCK, 0, LOCK_EX, 0);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    // Only a lock conflict counts: a missing file fails with ENOENT and answers false.
    return errno == EWOULDBLOCK;
}

void ReplaceExtension(char* out, const char* path, const char* extension)
{
    constexpr size_t kMax = 259;
    size_t n = strnlen(path, kMax);
    memcpy(out, path, n);
    out[n] = '\0';
    // Without a dot in the last component the extension is appended: ".lck" turns "a.b/song" into
    // "a.b/song.lck", but "song.mp3" into "song.lck".
    size_t dot = n;
    for (size_t i = n; i > 0; --i) {
        char c = out[i - 1];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            dot = i - 1;
            break;
        }
    }
    size_t ext = strlen(extension);
    if (dot + ext > kMax)
        ext = kMax - dot;
    memcpy(out + dot, extension, ext);
    out[dot + ext] = '\0';
}

namespace {

void (*gLockFileOpenedHook)(const char*) = nullptr;

// Several rounds only when the holder keeps releasing under our feet.
constexpr int kLockFileAttempts = 8;

} // namespace

void SetLockFileOpenedHookForTesting(void (*hook)(const char* lockPath))
{
    gLockFileOpenedHook = hook;
}

// False means only that flock found the lock taken. True does not promise a lock: fd_ stays -1
// when there is no path, the file cannot be opened or all attempts are used up.
bool LLockFile::Acquire(const char* documentPath)
{
    Release();
    if (!documentPath || !*documentPath)
        return true;
    std::string lockPath = std::string(documentPath) + ".lck";
    for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return true; // no lock can be taken, so none blocks the user
        if (gLockFileOpenedHook)
            gLockFileOpenedHook(lockPath.c_str());
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            bool busy = errno == EWOULDBLOCK;
            close(fd);
            return !busy;
        }
        // A holder that released (unlink, then close) between our open and
        // our flock leaves us locking a file no longer in the folder: only the
        // file the path still names counts.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = std::move(lockPath);
            return true;
        }
        close(fd);
    }
    return true;
}

void LLockFile::Release()
{
    // Without a lock of our own nothing is deleted, as the file may be another holder's.
    if (fd_ < 0)
        return;
    // Delete while still holding it, so no other instance locks a file that is going away.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
    path_.clear();
}
