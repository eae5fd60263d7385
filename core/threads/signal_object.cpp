#include "core/threads/signal_object.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

LSignalObject::LSignalObject() : filedes{-1, -1}, owned_(true)
{
    if (pipe2(filedes, O_NONBLOCK | O_CLOEXEC) != 0) {
        filedes[0] = -1;
        filedes[1] = -1;
    }
}

LSignalObject::LSignalObject(BorrowTag, int readFd) : filedes{readFd, -1}, owned_(false) {}

LSignalObject LSignalObject::Borrow(int readFd)
{
    return LSignalObject(BorrowTag{}, readFd);
}

LSignalObject::LSignalObject(LSignalObject&& other) noexcept
    : filedes{other.filedes[0], other.filedes[1]}, owned_(other.owned_)
{
    other.filedes[0] = -1;
    other.filedes[1] = -1;
    other.owned_ = false;
}

LSignalObject::~LSignalObject()
{
    if (!owned_)
        return;
    if (filedes[0] >= 0)
        close(filedes[0]);
    if (filedes[1] >= 0)
        close(filedes[1]);
}

void LSignalObject::Signal() const
{
    // Read the descriptor once: after the write the owner may already be gone.
    int fd = filedes[1];
    if (fd < 0)
        return;
    const unsigned char one = 1;
    while (write(fd, &one, 1) < 0 && errno == EINTR) {
    }
}

void LSignalObject::Drain() const
{
    DrainPipe(filedes[0]);
}

bool LSignalObject::IsSet() const
{
    if (filedes[0] < 0)
        return false;
    pollfd entry{filedes[0], POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

void DrainPipe(int readFd)
{
    if (readFd < 0)
        return;
    unsigned char byte;
    for (;;) {
        ssize_t got = read(readFd, &byte, 1);
        if (got >= 1)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
}
