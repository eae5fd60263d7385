/*
 * Closes the held descriptor on Reset, except when handed the same one again.
 */
#include "core/files/file_handle.h"

#include <unistd.h>

LFileHandle::~LFileHandle()
{
    Reset();
}

void LFileHandle::Reset(int fd)
{
    if (fd_ >= 0 && fd_ != fd)
        close(fd_);
    fd_ = fd;
}

int LFileHandle::Release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}
