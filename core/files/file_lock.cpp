#include "core/files/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

void SleepMs(uint32_t ms)
{
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

} // namespace

int LockFileWithRetry(int fd, int operation, uint32_t timeoutMs)
{
    if (fd < 0)
        return -1;
    uint32_t delay = timeoutMs / 32 + 1;
    for (;;) {
        if (flock(fd, operation) == 0)
            return 0;
        if (errno != EWOULDBLOCK || delay >= timeoutMs)
            return -1;
        SleepMs(delay);
        delay *= 2;
    }
}

int OpenLocked(const char* path, int flags, mode_t mode, int lockOperation, uint32_t timeoutMs)
{
    bool truncate = (flags & O_TRUNC) != 0;
    int fd = open(path, (flags & ~O_TRUNC) | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    int op = lockOperation | LOCK_NB;
    int rc = timeoutMs == 0 ? flock(fd, op) : LockFileWithRetry(fd, op, timeoutMs);
    if (rc != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool IsFileLocked(const char* path)
{
    int fd = OpenLocked(path, O_RDONLY | O_NONBLOCK, 0, LOCK_EX, 0);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void ReplaceExtension(char* out, const char* path, const char* extension)
{
    constexpr size_t kMax = 259;
    size_t n = strnlen(path, kMax);
    memcpy(out, path, n);
    out[n] = '\0';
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

bool LLockFile::Acquire(const char* documentPath)
{
    Release();
    char lockPath[260];
    ReplaceExtension(lockPath, documentPath, ".lck");
    // A path too long for the extension would name the document itself.
    size_t n = strlen(lockPath);
    if (n < 4 || strcmp(lockPath + n - 4, ".lck") != 0 || strcmp(lockPath, documentPath) == 0)
        return true;
    int fd = OpenLocked(lockPath, O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK, 0777, LOCK_EX, 0);
    if (fd < 0)
        return errno != EWOULDBLOCK;
    fd_ = fd;
    memcpy(path_, lockPath, sizeof path_);
    return true;
}

void LLockFile::Release()
{
    if (fd_ < 0)
        return;
    // Delete while still holding it, so no other instance locks a file that is going away.
    unlink(path_);
    close(fd_);
    fd_ = -1;
    path_[0] = '\0';
}
