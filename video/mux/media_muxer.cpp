#include "video/mux/media_muxer.h"

#include "core/files/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

LMediaOutputFile::~LMediaOutputFile()
{
    if (fd_ != -1) {
        ::close(fd_);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
    }
}

bool LMediaOutputFile::Open(const LWriteTarget& target)
{
    if (fd_ != -1)
        Close();
    const char* path = target.path;
    target_ = path;
    written_ = 0;
    error_ = 0;
    abandoned_ = false;
    temporary_.clear();
    if (target.descriptor >= 0) {
        fd_ = OpenHandedTemporary(target);
        if (fd_ == -1) {
            error_ = errno ? errno : EIO;
            return false;
        }
        flock(fd_, LOCK_SH | LOCK_NB);
        return true;
    }
    // The hidden sibling of the one rule: made exclusively and written
    // through the descriptor it was made with, given the target's mode when
    // it is renamed into place.
    temporary_ = MakeSiblingTempFile(path, &fd_);
    if (fd_ == -1) {
        error_ = errno ? errno : EIO;
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    // Where BSD opens with O_SHLOCK: a shared lock, not waited for, so that
    // another writer taking an exclusive lock sees the file is in use.
    flock(fd_, LOCK_SH | LOCK_NB);
    return true;
}

uint64_t LMediaOutputFile::Write(const void* data, uint64_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!error_)
                error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        done += uint64_t(n);
    }
    written_ += done;
    return done;
}

int64_t LMediaOutputFile::Seek(int64_t offset, int whence)
{
    const off_t at = ::lseek(fd_, off_t(offset), whence);
    if (at < 0 && !error_ && fd_ != -1)
        error_ = errno;
    return int64_t(at);
}

bool LMediaOutputFile::Close()
{
    if (fd_ == -1)
        return false;
    if (::close(fd_) != 0 && !error_)
        error_ = errno;
    fd_ = -1;
    if (temporary_.empty())
        return error_ == 0 && !abandoned_;
    bool placed = error_ == 0 && !abandoned_ && CommitSiblingFile(temporary_.c_str(), target_.c_str());
    if (error_ == 0 && !abandoned_ && !placed)
        error_ = errno ? errno : EIO;
    if (!placed)
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return placed;
}

void LMediaMuxer::SetDuration(int64_t ms)
{
    duration_ = ms;
    durationGiven_ = 1;
}
